// The streams the display benchmarks show, beside the random one of
// mixed_stream.h: real BBS art (the 36 screen files of the Iniquity BBS
// templates, fetched by tools/fetch_art.sh) one after the other, each up to
// its end-of-file mark (what follows a Ctrl-Z is the SAUCE record, which no
// display shows), repeated to the size asked for; and any one file repeated
// the same way (the sample's own valdorin.ans).
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace vorn::bench {

// A screen file's text: its bytes up to the first Ctrl-Z.
inline std::string UpToEof(std::string text) {
  const std::size_t eof = text.find('\x1a');
  if (eof != std::string::npos) text.resize(eof);
  return text;
}
inline std::string ScreenText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return UpToEof(s.str());
}

// `pieces` one after the other, over and over, cut at `total` bytes.
inline std::string Repeated(const std::vector<std::string>& pieces, std::size_t total) {
  std::string out;
  out.reserve(total);
  while (out.size() < total) {
    for (const std::string& p : pieces) {
      if (out.size() >= total) break;
      out.append(p, 0, std::min(p.size(), total - out.size()));
    }
  }
  return out;
}

// The directory the art is fetched into, next to the build.
inline std::string ArtDir() { return VORN_BINARY_DIR "/art"; }

// The real art's texts in name order; empty (with a message printed) when
// it cannot be had.
inline std::vector<std::string> RealArt() {
  const std::string dir = ArtDir();
  const std::string cmd = VORN_SOURCE_DIR "/tools/fetch_art.sh " + dir;
  if (std::system(cmd.c_str()) != 0) {
    std::printf("cannot fetch the art: %s failed\n", cmd.c_str());
    return {};
  }
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    if (e.path().extension() == ".ans") names.push_back(e.path().string());
  }
  std::sort(names.begin(), names.end());
  std::vector<std::string> texts;
  for (const std::string& n : names) texts.push_back(ScreenText(n));
  return texts;
}

}  // namespace vorn::bench
