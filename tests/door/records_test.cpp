// The host records against their byte layouts: EXITINFO.BBS, USERON.BBS,
// CONFIG.RA, MODEM.RA, LIMITS.RA, the login menu record and LANGUAGE.RA.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "app/customiser_state.h"
#include "door/record_fields.h"
#include "rafiles/language.h"
#include "state/exitinfo_record.h"
#include "state/host_records.h"
#include "state/useron_record.h"

namespace vorn {
namespace {

TEST(ExitInfoRecordLayout, SizeAndFields) {
  EXPECT_EQ(ExitInfoRecord::kSize, 2363u);
  // Checked apart from kSize because FromRaw and ToRaw copy the whole array, while RandomBytes
  // takes its length from kSize.
  EXPECT_EQ(sizeof(ExitInfoRecord{}.bytes), 2363u);
  // ExpectLayout runs its five checks with seeds 2101 to 2105, so each gets its own background
  // bytes and a failure repeats on the next run.
  test::ExpectLayout(test::ExitInfoFields(), 2101);
}

TEST(ExitInfoRecordLayout, KeptRangesAreExactlyTheUnnamedOnes) {
  // The ranges the record keeps untouched, {offset, size}; together with
  // the named fields above they cover the record without gap or overlap.
  const std::pair<std::size_t, std::size_t> kept[] = {
      {42, 199},  {303, 51},  {624, 4},    {685, 4},    {717, 4},   {725, 1},   {728, 400},
      {1155, 1},  {1201, 1},  {1203, 4},   {1209, 48},  {1265, 28}, {1295, 4},  {1301, 2},
      {1313, 4},  {1318, 653}, {1974, 82}, {2179, 84},  {2264, 12}, {2277, 86},
  };
  std::vector<bool> expect(2363, false);
  // The first range, {42, 199}, marks bytes 42 to 240 and leaves 241 to a named field; the last,
  // {2277, 86}, ends exactly at 2363.
  for (auto [off, n] : kept)
    for (std::size_t k = off; k < off + n; ++k) expect[k] = true;
  // KeptMask reports overlapping fields itself. Comparing whole masks then fails both for a field
  // missing from the list and for one that reaches into a kept range.
  EXPECT_EQ(test::KeptMask(test::ExitInfoFields()), expect);
}

TEST(ExitInfoRecordLayout, AnsiAndAvatarBitsAreTheirOwnBytes) {
  ExitInfoRecord r;
  r.bytes[675] = 0x08;
  r.bytes[676] = 0x02;
  EXPECT_EQ(r.user_attr1() & 0x08, 0x08);
  EXPECT_EQ(r.user_attr2() & 0x02, 0x02);
  // The complements of 0x08 and 0x02: every other bit is set, so a test of the wrong bit would
  // show.
  r.bytes[675] = 0xF7;
  r.bytes[676] = 0xFD;
  EXPECT_EQ(r.user_attr1() & 0x08, 0);
  EXPECT_EQ(r.user_attr2() & 0x02, 0);
}

TEST(UseronRecordLayout, SizeAndFields) {
  using R = UseronRecord;
  EXPECT_EQ(R::kSize, 214u);
  test::ExpectLayout(test::UseronFields(), 214);
}

TEST(HostConfigLayout, SizeAndFields) {
  EXPECT_EQ(HostConfig::kSize, 6331u);
  test::ExpectLayout(test::HostConfigFields(), 6331);
}

TEST(ModemConfigLayout, SizeAndFields) {
  using R = ModemConfig;
  EXPECT_EQ(R::kSize, 1159u);
  test::ExpectLayout(test::ModemFields(), 1159);
}

TEST(LimitsRecordLayout, SizeAndFields) {
  using R = LimitsRecord;
  EXPECT_EQ(R::kSize, 80u);
  test::ExpectLayout(test::LimitsFields(), 80);
}

TEST(LimitsRecordLayout, DownloadLimitForEverySpeed) {
  LimitsRecord r;
  // Each 16-bit word holds 1000 plus its own offset, so the limit returned tells which word was
  // read: 9600 baud must give 1014, from offset 14.
  for (std::size_t off = 0; off < 80; off += 2) r.SetU16(off, static_cast<std::uint16_t>(1000 + off));
  // Zero has a word of its own at 26, and the listed speeds from 300 to 19200 use 4 to 22. Every
  // other speed here, low, high or odd, falls to the word at 24.
  const struct {
    std::uint16_t baud;
    std::size_t off;
  } cases[] = {
      {0, 26},      {300, 4},     {1200, 6},    {2400, 8},    {4800, 10},  {7200, 12},
      {9600, 14},   {12000, 16},  {14400, 18},  {16800, 20},  {19200, 22}, {38400, 24},
      {57600, 24},  {33600, 24},  {28800, 24},  {110, 24},    {1, 24},     {65535, 24},
  };
  for (const auto& c : cases) EXPECT_EQ(r.DownloadLimitFor(c.baud), 1000 + c.off) << c.baud;
}

TEST(MenuRecordLayout, SizeAndFields) {
  using R = MenuRecord;
  EXPECT_EQ(R::kSize, 464u);
  test::ExpectLayout(test::MenuFields(), 464);
}

TEST(LanguageRecordLayout, SizeAndFields) {
  using R = LanguageRecord;
  EXPECT_EQ(R::kSize, 466u);
  test::ExpectLayout(test::LanguageFields(), 466);
}

}  // namespace
}  // namespace vorn
