// The EMSI chat: the caller's terminal is asked to enter (and to leave) its
// own chat mode, and each side types in an area of its own.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace vorn {

// An EMSI sequence is fifteen characters: "**EMSI_", its name, its check
// value and a carriage return.
inline constexpr std::size_t kEmsiSequenceLength = 15;

// The scanner of the caller's terminal's answer to a request, one byte at a
// time: from a "*" on, up to one sequence's length, upper-cased.
struct EmsiAnswerScan {
  std::array<char, kEmsiSequenceLength> chars{};
  std::uint8_t length = 0;
};

enum class EmsiAnswer : std::uint8_t { kNone, kAccepted, kRefused };

// Takes one byte; answers what the bytes seen so far are.
EmsiAnswer Feed(EmsiAnswerScan& s, std::uint8_t b);
bool Valid(const EmsiAnswerScan& s);

// Sends the request to enter (start) or leave the chat until the caller's
// terminal accepts it or the tries are used up; true when it accepted.
bool EmsiChatRequest(bool start);
int EmsiChat();

}  // namespace vorn
