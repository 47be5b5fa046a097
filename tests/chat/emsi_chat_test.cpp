#include <gtest/gtest.h>

#include "chat/emsi_chat.h"
#include "chat_test_support.h"

namespace vorn::test {
namespace {

constexpr const char* kEnter = "**EMSI_CHTF5D4\r";
constexpr const char* kAck = "**EMSI_ACKA490\r";
constexpr const char* kNak = "**EMSI_NAKEEC3\r";

class EmsiChatTest : public ChatTest {
 protected:
  // The count covers all that was sent so far, so the scripts can also use it as their cue for the
  // next answer.
  int Requests() const {
    int n = 0;
    for (std::size_t p = Sent().find(kEnter); p != std::string::npos; p = Sent().find(kEnter, p + 1)) ++n;
    return n;
  }
  // Answers each request with the next of `answers` (empty: no answer).
  void AnswerRequests(std::vector<std::string> answers) {
    // An answer goes out only when there are more requests than answers. With NAK, NAK, ACK the
    // first wait sees one request and sends the first NAK; later waits send nothing until the
    // second request raises the count to 2.
    fake.clock.on_wait = [this, answers, answered = 0]() mutable {
      if (answered < Requests() && answered < static_cast<int>(answers.size())) {
        fake.line.Send(answers[answered]);
        ++answered;
      }
    };
  }
};

TEST_F(EmsiChatTest, AnAcknowledgementAtOnceNeedsOneRequest) {
  AnswerRequests({kAck});
  EXPECT_TRUE(EmsiChatRequest(true));
  EXPECT_EQ(Requests(), 1);
  // Searching backwards from position 0 can match only at the start, so this checks that the
  // output begins with a colon that is at once rubbed out.
  EXPECT_EQ(Sent().rfind(":\b \b", 0), 0u);
}

// The line holds what the door sends until the door writes it out: the
// request must leave while the door waits for the answer, so that a
// terminal that answers at once is answered at once.
TEST_F(EmsiChatTest, TheRequestReachesTheCallerWhileTheDoorWaitsForTheAnswer) {
  fake.line.buffers_output = true;
  AnswerRequests({kAck});
  EXPECT_TRUE(EmsiChatRequest(true));
  EXPECT_EQ(Requests(), 1);
  EXPECT_EQ(fake.clock.total_waited_ms, 0u) << "answered in the first wait";
}

TEST_F(EmsiChatTest, TheRequestIsOnTheSysopsScreenWhileTheDoorWaits) {
  AnswerRequests({kAck});
  bool shown = false;
  fake.display.on_draw_now = [&] {
    // Once true, the result is kept, because later draws may no longer show the request.
    if (!shown) shown = ScreenShows("**EMSI_CHTF5D4");
  };
  EXPECT_TRUE(EmsiChatRequest(true));
  EXPECT_TRUE(shown);
}

TEST_F(EmsiChatTest, TwoRefusalsThenAnAcknowledgementMakeThreeRequests) {
  AnswerRequests({kNak, kNak, kAck});
  EXPECT_TRUE(EmsiChatRequest(true));
  EXPECT_EQ(Requests(), 3);
}

TEST_F(EmsiChatTest, NoiseBeforeTheAnswerAndLowerCaseAreAccepted) {
  AnswerRequests({std::string("x") + "**emsi_acka490\r"});
  EXPECT_TRUE(EmsiChatRequest(true));
}

TEST_F(EmsiChatTest, NoAnswerGivesUpAfterThreeRequestsAboutTenSecondsApart) {
  // The fake clock may have advanced before the test, so only the difference counts: three waits
  // of ten seconds make about 30000 ms.
  const std::uint64_t start = fake.clock.total_waited_ms;
  EXPECT_FALSE(EmsiChatRequest(true));
  EXPECT_EQ(Requests(), 3);
  const std::uint64_t waited = fake.clock.total_waited_ms - start;
  EXPECT_GT(waited, 29000u);
  EXPECT_LT(waited, 32000u);
}

TEST_F(EmsiChatTest, MidnightCountsAsATimeoutAndTheRequestGoesAgain) {
  fake.clock.SetTime(23, 59, 59);
  // The first request gets no answer; midnight passes within a second.
  fake.clock.on_wait = [this, sent = 0]() mutable {
    // Answering only the second request forces the first to time out.
    if (Requests() == 2 && sent == 0) {
      fake.line.Send(kAck);
      sent = 1;
    }
  };
  EXPECT_TRUE(EmsiChatRequest(true));
  EXPECT_EQ(Requests(), 2);
  // A full ten-second wait from 23:59:59 would end at about 9000 ms after midnight, so a value
  // below 5000 shows that midnight itself cut it short.
  EXPECT_LT(fake.clock.ms_since_midnight, 5000u);
}

TEST_F(EmsiChatTest, RefusedChatReturnsTwoWithoutALeaveRequest) {
  AnswerRequests({kNak, kNak, kNak});
  EXPECT_EQ(EmsiChat(), 2);
  EXPECT_EQ(Sent().find("**EMSI_TCH3C60\r"), std::string::npos);
}

TEST_F(EmsiChatTest, TheCallersKeysShowOnlyLocallyTheSysopsOnBothSides) {
  int step = 0;
  fake.clock.on_wait = [this, &step] {
    // Input still waiting means the door has not taken the previous step yet, so the script holds
    // back and keeps the order fixed.
    if (!fake.keyboard.keys.empty() || !fake.line.to_door.empty()) return;
    switch (step++) {
      case 0: fake.line.Send(kAck); return;
      default: break;
    }
    // The first switch has already raised `step`: the second idle wait finds 1, makes it 2 and so
    // types "sysop" as case 0 here. Case 3 answers the leave request that ESC causes.
    switch (step - 2) {
      case 0: fake.keyboard.Type("sysop"); break;
      case 1: fake.line.Send("caller"); break;
      case 2: fake.keyboard.Type("\x1b"); break;
      case 3: fake.line.Send(kAck); break;
      default: break;
    }
  };
  EXPECT_EQ(EmsiChat(), 0);
  EXPECT_NE(Sent().find("sysop"), std::string::npos);
  EXPECT_EQ(Sent().find("caller"), std::string::npos);
  EXPECT_NE(Sent().find("**EMSI_TCH3C60\r"), std::string::npos);
}

// Runs the EMSI chat: the request is acknowledged, then `sysop` and `caller`
// are typed, the screen is looked at, and `ending` (ESC or Ctrl-S) ends the
// chat, whose leave request is acknowledged too.
class EmsiChatScreenTest : public EmsiChatTest {
 protected:
  int Chat(const std::string& sysop, const std::string& caller, const std::string& ending = "\x1b") {
    door.host_config.set_sysop_title("The Sysop");
    int step = 0;
    // One step at each wait that has nothing to take; a step with nothing
    // to type is skipped, so that no wait passes idle.
    fake.clock.on_wait = [=, this]() mutable {
      if (!fake.keyboard.keys.empty() || !fake.line.to_door.empty()) return;
      // An empty text leaves `typed` false and the loop goes on within the same wait. Chat("", "",
      // "\x13") thus passes steps 1 and 2 and reaches step 3 at once.
      for (bool typed = false; !typed;) {
        typed = true;
        switch (step++) {
          case 0: fake.line.Send(kAck); break;
          case 1: fake.keyboard.Type(sysop); typed = !sysop.empty(); break;
          case 2: fake.line.Send(caller); typed = !caller.empty(); break;
          case 3:
            // The picture is taken before the ending key is typed, because the screen is cleared
            // when the chat ends.
            for (int r = 1; r <= 25; ++r) rows[r] = Row(r);
            for (int r = 0; r < 25; ++r) attrs[r + 1] = Console().screen.Attr(r, 0);
            fake.keyboard.Type(ending);
            break;
          default: fake.line.Send(kAck); break;
        }
      }
    };
    return EmsiChat();
  }
  // Both arrays are indexed by screen row from 1, and entry 0 stays unused; the screen buffer
  // itself counts from 0.
  std::string rows[26];
  std::uint8_t attrs[26] = {};
};

TEST_F(EmsiChatScreenTest, EachSideWritesInItsOwnAreaUnderItsBar) {
  EXPECT_EQ(Chat("hello\rworld", "there"), 0);
  EXPECT_EQ(rows[1].rfind("The Sysop ", 0), 0u) << rows[1];
  EXPECT_EQ(attrs[1], 112);
  EXPECT_EQ(rows[12].rfind("JOHN SMITH ", 0), 0u) << rows[12];
  EXPECT_EQ(attrs[12], 112);
  EXPECT_EQ(rows[2].rfind("hello ", 0), 0u) << rows[2];
  EXPECT_EQ(rows[3].rfind("world ", 0), 0u) << rows[3];
  EXPECT_EQ(attrs[2], 3);
  EXPECT_EQ(rows[13].rfind("there ", 0), 0u) << rows[13];
  EXPECT_NE(Sent().find("hello\r\nworld"), std::string::npos);
  // The leave request follows the end, and both screens are cleared.
  EXPECT_NE(Sent().find("**EMSI_TCH3C60\r"), std::string::npos);
  // Row() reads the screen as it is now, after the chat, while `rows` holds the earlier picture.
  EXPECT_EQ(Row(2).find_first_not_of(' '), std::string::npos);
}

TEST_F(EmsiChatScreenTest, CtrlSAsksForTheOtherForm) {
  EXPECT_EQ(Chat("", "", "\x13"), 1);
  EXPECT_NE(Sent().find("**EMSI_TCH3C60\r"), std::string::npos);
}

TEST_F(EmsiChatScreenTest, BackspaceErasesLocallyAndSendsOnlyTheBackspace) {
  // Four backspaces follow three characters; the fourth finds an empty line and is not sent.
  EXPECT_EQ(Chat("abc\b\b\b\bx", "12\b"), 0);
  EXPECT_EQ(rows[2].rfind("x ", 0), 0u) << rows[2];
  EXPECT_EQ(rows[13].rfind("1 ", 0), 0u) << rows[13];
  // One backspace per character; the blanks that erase are local only.
  EXPECT_NE(Sent().find("abc\b\b\bx"), std::string::npos);
}

TEST_F(EmsiChatScreenTest, AFullLineWrapsItsLastWordOnTheLocalScreenOnly) {
  const std::string first = std::string(75, 'a') + " bcd";  // 79 characters
  // The "e" no longer fits on the first row, so "bcd" is erased there and "bcde" stands on the
  // next. The caller's 79 z's hold no blank to break at, so only the "y" moves down.
  EXPECT_EQ(Chat(first + "e", std::string(79, 'z') + "y"), 0);
  EXPECT_EQ(rows[2], std::string(75, 'a') + std::string(5, ' ')) << rows[2];
  EXPECT_EQ(rows[3].rfind("bcde ", 0), 0u) << rows[3];
  EXPECT_EQ(rows[13], std::string(79, 'z') + " ") << "no blank: the line stays whole";
  EXPECT_EQ(rows[14].rfind("y ", 0), 0u) << rows[14];
  // The caller's terminal wraps its own window: it gets the text unbroken.
  EXPECT_NE(Sent().find(first + "e"), std::string::npos);
}

}  // namespace
}  // namespace vorn::test
