#include <gtest/gtest.h>

#include "chat/chat.h"
#include "chat_test_support.h"

namespace vorn::test {
namespace {

constexpr const char* kEnter = "**EMSI_CHTF5D4\r";
constexpr const char* kAck = "**EMSI_ACKA490\r";
constexpr const char* kNak = "**EMSI_NAKEEC3\r";

class EmsiChatTest : public ChatTest {
 protected:
  int Requests() const {
    int n = 0;
    for (std::size_t p = Sent().find(kEnter); p != std::string::npos; p = Sent().find(kEnter, p + 1)) ++n;
    return n;
  }
  // Answers each request with the next of `answers` (empty: no answer).
  void AnswerRequests(std::vector<std::string> answers) {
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
  EXPECT_EQ(Sent().rfind(":\b \b", 0), 0u);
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
    if (Requests() == 2 && sent == 0) {
      fake.line.Send(kAck);
      sent = 1;
    }
  };
  EXPECT_TRUE(EmsiChatRequest(true));
  EXPECT_EQ(Requests(), 2);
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
    if (!fake.keyboard.keys.empty() || !fake.line.to_door.empty()) return;
    switch (step++) {
      case 0: fake.line.Send(kAck); return;
      default: break;
    }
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

}  // namespace
}  // namespace vorn::test
