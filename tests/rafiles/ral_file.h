// Builders for the host's language files in tests: a language text file laid
// out byte by byte, and LANGUAGE.RA records.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "rafiles/language.h"

namespace vorn::test {

struct RalText {
  std::uint8_t colour = 0;
  std::string text;
};

// The word stored for file position p: the stored word minus its own high
// byte gives the position back.
inline std::uint16_t StoredWord(std::uint16_t p) {
  for (unsigned w = p; w <= p + 256u; ++w) {
    if (static_cast<std::uint16_t>(w - (w >> 8)) == p) return static_cast<std::uint16_t>(w);
  }
  return p;
}

inline void PutWord(std::string& bytes, std::size_t at, std::uint16_t w) {
  bytes[at] = static_cast<char>(w & 0xFF);
  bytes[at + 1] = static_cast<char>(w >> 8);
}

// Count, index of stored words, then each text as colour byte and characters.
inline std::string BuildRal(const std::vector<RalText>& texts) {
  const std::size_t n = texts.size();
  std::string bytes(2 + 2 * n, '\0');
  PutWord(bytes, 0, static_cast<std::uint16_t>(n));
  for (std::size_t i = 0; i < n; ++i) {
    PutWord(bytes, 2 + 2 * i, StoredWord(static_cast<std::uint16_t>(bytes.size())));
    bytes.push_back(static_cast<char>(texts[i].colour));
    bytes += texts[i].text;
  }
  return bytes;
}

// A file that holds `texts` under the numbers given, every other number up to
// the highest an empty text.
inline std::string BuildRalNumbered(const std::vector<std::pair<std::uint16_t, RalText>>& texts) {
  std::uint16_t top = 0;
  for (const auto& t : texts) top = std::max(top, t.first);
  std::vector<RalText> all(top);
  for (const auto& t : texts) all[t.first - 1] = t.second;
  return BuildRal(all);
}

inline std::string LanguageRecordBytes(const std::string& name, const std::string& text_file,
                                       const std::string& text_path = {}) {
  LanguageRecord r;
  r.set_name(name);
  r.set_text_file(text_file);
  r.set_text_path(text_path);
  return std::string(reinterpret_cast<const char*>(r.data()), r.size());
}

}  // namespace vorn::test
