// The real ANSI art the tests show: the 36 screen files of the Iniquity BBS
// templates (npm package @iniquitybbs/templates 3.0.86, MIT licence,
// copyright Iniquity BBS), menus and welcome screens drawn by art groups,
// many ending in Ctrl-Z and a SAUCE record, some 132 columns wide.
// tools/fetch_art.sh fetches them, pinned by checksum, into the build tree
// before these tests run (ctest's fixture "art_files").
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "support/test_name.h"

namespace vorn::test {

inline constexpr const char* kArtFiles[] = {
    "4d-iniq1.ans",     "as-ini.ans",      "as-ini.cp437.ans", "ave-cl14.ans",
    "cx-iqwfc.ans",     "drm-col1.ans",    "drm-inq1.ans",     "drm-schm.ans",
    "ep_logoff.ans",    "ep_main_menu.ans", "ep_status.ans",   "ep_welcome.ans",
    "file.ans",         "fseditor.ans",    "fseditor2.ans",    "fshelp.ans",
    "g1-iniq.ans",      "iqascii.ans",     "menupmt.ans",      "menutemp.ans",
    "message.ans",      "newuser.ans",     "newuser.cp437.ans", "nodechat.ans",
    "pm-fhdr.ans",      "pm-iniq.ans",     "sm!iniq2.ans",     "us-iniq.ans",
    "us-wfc.ans",       "userltop.ans",    "userstat.ans",     "we-iniq3.ans",
    "welcome.ans",      "welcome2.ans",    "zv_iniq-132.ans",  "zv_iniq.ans",
};

inline std::string ArtPath(const std::string& name) {
  return std::string(VORN_ART_DIR) + "/" + name;
}

// The file's bytes. A file that is not there fails the test: the art is
// part of the test set-up, and a failed fetch is a failed test.
inline std::string ReadArt(const std::string& name) {
  std::ifstream in(ArtPath(name), std::ios::binary);
  if (!in) {
    ADD_FAILURE() << ArtPath(name) << " is missing: tools/fetch_art.sh " << VORN_ART_DIR
                  << " fetches the art (ctest runs it first)";
    return {};
  }
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The text a display of the file shows: up to its first Ctrl-Z.
inline std::string ArtText(const std::string& bytes) { return bytes.substr(0, bytes.find('\x1a')); }

// A file shown to a caller in one of the two sets.
struct ArtCase {
  const char* file;
  bool utf8;
};

inline void PrintTo(const ArtCase& c, std::ostream* os) {
  *os << c.file << (c.utf8 ? " to a UTF-8 caller" : " to a CP437 caller");
}

// Every file, to a CP437 caller and to a UTF-8 caller.
inline std::vector<ArtCase> AllArtCases() {
  std::vector<ArtCase> cases;
  for (const char* file : kArtFiles) {
    cases.push_back({file, false});
    cases.push_back({file, true});
  }
  return cases;
}

inline std::string ArtCaseName(const ::testing::TestParamInfo<ArtCase>& info) {
  return TestName(info.param.file) + (info.param.utf8 ? "_utf8" : "_cp437");
}

}  // namespace vorn::test
