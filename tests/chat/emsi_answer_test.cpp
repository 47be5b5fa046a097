// The scanner of the caller's terminal's answer to an EMSI request.
#include <gtest/gtest.h>

#include <string>

#include "chat/emsi_chat.h"

namespace vorn::test {
namespace {

EmsiAnswer Last(EmsiAnswerScan& scan, const std::string& bytes) {
  EmsiAnswer answer = EmsiAnswer::kNone;
  for (char c : bytes) {
    answer = Feed(scan, static_cast<std::uint8_t>(c));
    EXPECT_TRUE(Valid(scan));
  }
  return answer;
}

TEST(EmsiAnswerScanTest, TheAnswersAmongTheCallersBytes) {
  struct Case {
    std::string in;
    EmsiAnswer answer;
  };
  const Case cases[] = {
      {"**EMSI_ACKA490\r", EmsiAnswer::kAccepted},
      {"**emsi_acka490\r", EmsiAnswer::kAccepted},
      {"noise**EMSI_NAKEEC3\r", EmsiAnswer::kRefused},
      {"**EMSI_ACKA490", EmsiAnswer::kNone},
      // A whole sequence that is no answer takes nothing more: what follows
      // is lost until the scanner is given up.
      {"**EMSI_ACKX490\r**EMSI_ACKA490\r", EmsiAnswer::kNone},
      {"*x**EMSI_ACKA490\r", EmsiAnswer::kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EmsiAnswerScan scan;
    EXPECT_EQ(Last(scan, c.in), c.answer);
  }
}

TEST(EmsiAnswerScanTest, ValidHoldsOnlyForWhatFeedMakes) {
  EmsiAnswerScan noise;
  noise.chars[0] = 'x';
  noise.length = 1;
  EmsiAnswerScan too_long;
  too_long.chars[0] = '*';
  too_long.length = kEmsiSequenceLength + 1;
  EXPECT_FALSE(Valid(noise));
  EXPECT_FALSE(Valid(too_long));
  EXPECT_TRUE(Valid(EmsiAnswerScan{}));
}

}  // namespace
}  // namespace vorn::test
