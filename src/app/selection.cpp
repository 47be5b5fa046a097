/*
 * Lists the menu file's action items, lets the caller move a bar over them and toggle their marks,
 * and keeps the marks as bits in a field of the EXITINFO.BBS record. RunSelectionSetup drives it:
 * LoadSelection unpacks the bits, the list is drawn, keys are served until Esc, and StoreSelection
 * packs the bits and writes the record. The menu file and EXITINFO.BBS must be open and
 * exitinfo_copy filled beforehand. Item numbers start at 1 and count action items, not menu
 * records.
 */
#include "app/selection.h"

#include "app/customiser_state.h"
#include "console/scan_codes.h"
#include "input/delay.h"
#include "input/key_input.h"
#include "link/fossil.h"
#include "platform/ending.h"
#include "state/door_context.h"
#include "term/encoder.h"
#include "term/text_device.h"
#include "util/control_bytes.h"

namespace vorn {

namespace {

constexpr std::uint8_t kSpace = ' ';
constexpr char kMark = '\xAF';
constexpr int kListedItems = 15;

std::string Num(int value) { return std::to_string(value); }

std::string MarkOf(int k) { return Customiser().item_toggles[k] ? std::string(1, kMark) : " "; }

// Leaves item k's record in the shared menu_record. Both drawing functions take their text from
// there, so this has to run before item k is drawn.
void ReadItemRecord(int k) {
  CheckIo(ChangeCustomiser().menu_file.SeekRecord(Customiser().item_records[k]));
  CheckIo(ChangeCustomiser().menu_file.ReadRecord(ChangeCustomiser().menu_record.data()));
}

// Item k stands on row k + 1: item 1 on row 2, item 15 on row 16.
void DrawItemUnselected(int k) {
  const LoginCustomiserState& c = Customiser();
  const std::string t = Num(c.text_colour);
  OutWrite("`y" + Num(k + 1) + ":`x22:`f8:`b0:[`f" + t + ":");
  OutWrite(MarkOf(k));
  OutWrite("`f8:] [`f" + t + ":" + c.menu_record.display_text() + "`f8:]");
}

void DrawItemSelected(int k, bool after_space) {
  const LoginCustomiserState& c = Customiser();
  const std::string h = Num(c.hilite_colour);
  const std::string b = Num(c.bar_colour);
  OutWrite("`y" + Num(k + 1) + (after_space ? ":`x22:`f8:`b0:[`f" : ":`x22:`f8:[`f") + h + ":");
  OutWrite("`b" + b + (c.item_toggles[k] ? ":" + std::string(1, kMark) : ": "));
  OutWrite("`f8:`b0:] [`f" + h + ":`b" + b + ":" + c.menu_record.display_text() +
           "`f8:`b0:]`f0: ");
  OutWrite("`x-1:");
}

// The bar moves over the listed items and wraps at both ends. With no item
// listed there is nothing to move over: no bar is drawn and the keys do
// nothing.
void MoveBar(int step) {
  const LoginCustomiserState& c = Customiser();
  if (c.item_count <= 0) return;
  DoorDelay(80);
  DrainOutput();
  ReadItemRecord(c.current_item);
  DrawItemUnselected(c.current_item);
  if (step > 0) {
    ChangeCustomiser().current_item = c.current_item == c.item_count ? 1 : c.current_item + 1;
  } else {
    ChangeCustomiser().current_item = c.current_item == 1 ? c.item_count : c.current_item - 1;
  }
  // The current item's record stays in menu_record afterwards, and the space key in
  // RunSelectionSetup redraws from it without reading again.
  ReadItemRecord(c.current_item);
  DrawItemSelected(c.current_item, false);
}

void MoveDown() { MoveBar(1); }
void MoveUp() { MoveBar(-1); }

}  // namespace

void LoadSelection() {
  const LoginCustomiserState& c = Customiser();
  // Stored complemented: a field of 0, what a caller who never used Setup
  // has, marks every item.
  ChangeCustomiser().selection_mask =
      static_cast<std::uint16_t>(~static_cast<std::uint32_t>(c.exitinfo_copy.netmail_credit()));
  // Bit i - 1 belongs to item i: a stored 0xFFFA gives the mask 0x0005, which marks items 1 and 3.
  for (int i = 1; i <= 16; ++i) {
    ChangeCustomiser().item_toggles[i] = (c.selection_mask >> (i - 1)) & 1;
  }
}

void StoreSelection() {
  const LoginCustomiserState& c = Customiser();
  ChangeCustomiser().selection_mask = 0;
  // All 16 bits are rebuilt, so marks on items that were not listed go back as they were loaded.
  for (int i = 1; i <= 16; ++i) {
    if (c.item_toggles[i]) {
      ChangeCustomiser().selection_mask |= static_cast<std::uint16_t>(1u << (i - 1));
    }
  }
  // The complement is taken as an int, and the cast cuts it back to 16 bits: 0x0005 is stored as
  // 0xFFFA.
  const std::uint16_t stored = static_cast<std::uint16_t>(~c.selection_mask);
  ChangeCustomiser().exitinfo_copy.set_netmail_credit(stored);
  // The record is written over the old one and the file then cut to its
  // size, so that EXITINFO.BBS never holds less than a whole record, even
  // when the write fails half-way.
  CheckIo(ChangeCustomiser().exitinfo_file.SeekRecord(0));
  CheckIo(ChangeCustomiser().exitinfo_file.WriteRecord(c.exitinfo_copy.data()));
  const std::int64_t whole_record = static_cast<std::int64_t>(kExitInfoSize);
  CheckIo(ChangeCustomiser().exitinfo_file.file().Truncate(whole_record));
}

void RunSelectionSetup() {
  const LoginCustomiserState& c = Customiser();
  const std::string h = Num(c.hilite_colour);
  const std::string t = Num(c.text_colour);
  ClearScreen();
  OutWriteLn("`b0:`f7:");
  OutWriteLn(" Please select what");
  OutWriteLn(" to include in your");
  OutWriteLn(" custom login.");
  OutWriteLn(" ");
  OutWriteLn("  `f8:[`f" + h + ":\x1E`f8:/`f" + h + ":\x1F`f8:]  `f" + t + ":Move bar");
  OutWriteLn(" `f8:[`f" + h + ":SPACE`f8:] `f" + t + ":Toggle");
  OutWriteLn("  `f8:[`f" + h + ":ESC`f8:]  `f" + t + ":Exit");

  CheckIo(ChangeCustomiser().menu_file.SeekRecord(1));
  ChangeCustomiser().item_count = 0;
  // Has to come before the listing, because MarkOf reads the toggles set here.
  LoadSelection();
  // The limit of 15 also keeps item_count a valid index into item_records, which has 16 elements.
  while (!c.menu_file.AtEnd() && c.item_count < kListedItems) {
    // Taken before the read moves the file on. If record 1 is no action item and record 2 is one,
    // item 1 gets record 2.
    const std::int64_t record = c.menu_file.RecordPosition();
    CheckIo(ChangeCustomiser().menu_file.ReadRecord(ChangeCustomiser().menu_record.data()));
    if (!c.menu_record.is_action_item()) continue;
    ++ChangeCustomiser().item_count;
    ChangeCustomiser().item_records[c.item_count] = static_cast<std::int32_t>(record);
    OutWrite("`y" + Num(c.item_count + 1) + ":`x22:`f8:[`f" + t + ":");
    OutWrite(MarkOf(c.item_count));
    OutWrite("`f8:] [`f" + t + ":" + c.menu_record.display_text() + "`f8:]");
  }
  // From the last item, one step down wraps to item 1 and draws the first bar there. With an empty
  // list MoveBar returns at once and current_item stays 0.
  ChangeCustomiser().current_item = c.item_count;
  MoveDown();

  do {
    SetKeyHook(scan::kUp, &MoveUp);
    SetKeyHook(scan::kDown, &MoveDown);
    ChangeCustomiser().key = GetKey();
    if (c.key == kExtendedKey) {
      // The scan code goes into its own variable, so c.key still holds kExtendedKey and the scan
      // code is not tested against space or Esc below.
      const std::uint8_t code = GetKey();
      if (code == scan::kUp) MoveUp();
      if (code == scan::kDown) MoveDown();
    }
    if (c.key == kSpace && c.item_count > 0) {
      ChangeCustomiser().item_toggles[c.current_item] = !c.item_toggles[c.current_item];
      DrawItemSelected(c.current_item, true);
    }
  } while (c.key != kEsc);
  StoreSelection();
}

}  // namespace vorn
