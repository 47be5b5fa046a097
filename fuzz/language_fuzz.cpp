// The language text reader on arbitrary file bytes: every text number the
// file can name is fetched; nothing may read outside the file or crash, and
// every result is a short string.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/reset.h"
#include "door/startup.h"
#include "platform/ending.h"
#include "rafiles/language.h"
#include "support/door_state.h"
#include "support/fake_platform.h"
#include "support/temp_dir.h"

using namespace vorn;

namespace {

struct Setup {
  test::TempDir dir;
  test::FakePlatform fake;
  std::string ral = dir.File("FUZZ.RAL");
  std::string language_ra;
  Setup() {
    LanguageRecord r;
    r.set_name("Fuzz");
    r.set_text_file(ral);
    language_ra.assign(reinterpret_cast<const char*>(r.data()), r.size());
    dir.Write("LANGUAGE.RA", language_ra);
  }
};

void Check(bool ok) {
  if (!ok) std::abort();
}

void FetchAll(std::size_t size) {
  const std::uint16_t count = Language().language_text_count;
  // Numbers whose index word lies past the end all fail the same way; every
  // number the file can hold an index word for is fetched, and the edges.
  const std::size_t last = std::min<std::size_t>(count, size / 2 + 1);
  auto fetch = [](std::uint32_t n) {
    const std::string text = GetLanguageText(static_cast<std::uint16_t>(n));
    Check(text.size() <= 255);
    const LanguageTextParts parts = GetLanguageTextParts(static_cast<std::uint16_t>(n));
    Check(parts.colour_at <= parts.text.size());
    Check(parts.text.size() <= 255);
  };
  for (std::uint32_t n = 0; n <= last + 1; ++n) fetch(n);
  fetch(count);
  fetch(count + 1u);
  fetch(65535);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Setup* setup = new Setup;
  setup->dir.Write("FUZZ.RAL", std::string(reinterpret_cast<const char*>(data), size));
  ResetFramework();
  setup->fake.Install();
  door.start_dir = setup->dir.path() + "/";
  door.exitinfo.set_language_number(1);
  try {
    LoadLanguage();
    FetchAll(size);
  } catch (const DoorEnding&) {
    // A file too short for its count ends the door with a run-time error.
  }
  CloseLanguage();
  return 0;
}
