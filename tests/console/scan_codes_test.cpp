/*
 * Checks KeyName, which turns a one-byte scan code into a key's name, first against a table of
 * sampled codes and then over the whole byte range, so a wrong name and a surplus name both show
 * up.
 */
#include "console/scan_codes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

namespace vorn {
namespace {

TEST(KeyNames, TableOfScanCodes) {
  struct Row {
    int scan;
    const char* name;
  } rows[] = {
      {0x00, ""},          {0x02, ""},           {0x03, "Ctrl-2"},     {0x04, ""},
      {0x0F, "Shift-Tab"}, {0x10, "Alt-Q"},      {0x19, "Alt-P"},      {0x1A, ""},
      {0x1E, "Alt-A"},     {0x26, "Alt-L"},      {0x27, ""},           {0x2C, "Alt-Z"},
      {0x2D, "Alt-X"},     {0x2E, "Alt-C"},      {0x32, "Alt-M"},      {0x33, ""},
      {0x3B, "F1"},        {0x44, "F10"},        {0x45, ""},           {0x47, "Home"},
      {0x48, "Up"},        {0x49, "PgUp"},       {0x4A, ""},           {0x4B, "Left"},
      {0x4C, ""},          {0x4D, "Right"},      {0x4E, ""},           {0x4F, "End"},
      {0x50, "Down"},      {0x51, "PgDn"},       {0x52, "Ins"},        {0x53, "Del"},
      {0x54, "Shift-F1"},  {0x5D, "Shift-F10"},  {0x5E, "Ctrl-F1"},    {0x67, "Ctrl-F10"},
      {0x68, "Alt-F1"},    {0x71, "Alt-F10"},    {0x72, "Ctrl-PrtScr"}, {0x73, "Ctrl-Left"},
      {0x74, "Ctrl-Right"}, {0x75, "Ctrl-End"},  {0x76, "Ctrl-PgDn"},  {0x77, "Ctrl-Home"},
      {0x78, "Alt-1"},     {0x81, "Alt-0"},      {0x82, "Alt--"},      {0x83, "Alt-="},
      {0x84, "Ctrl-PgUp"}, {0x85, "F11"},        {0x86, "F12"},        {0x87, "Shift-F11"},
      {0x88, "Shift-F12"}, {0x89, "Ctrl-F11"},   {0x8A, "Ctrl-F12"},   {0x8B, "Alt-F11"},
      {0x8C, "Alt-F12"},   {0x8D, ""},           {0xFF, ""},
  };
  // The code is held as an int so that a failure prints it as a number; streamed as a std::uint8_t
  // it would come out as a character.
  for (const Row& r : rows) EXPECT_EQ(KeyName(static_cast<std::uint8_t>(r.scan)), r.name) << r.scan;

  int named = 0;
  // The counter is an int because a std::uint8_t would wrap from 255 to 0 and the loop would not
  // end.
  for (int sc = 0; sc < 256; ++sc) {
    const std::string_view name = KeyName(static_cast<std::uint8_t>(sc));
    EXPECT_LE(name.size(), 15u) << sc;
    if (!name.empty()) ++named;
  }
  // The table samples mostly the edges of runs, so the total guards what lies between: 0x10 to
  // 0x19, for instance, must give ten names.
  EXPECT_EQ(named, 105) << "no names beyond the table";
}

}  // namespace
}  // namespace vorn
