#include "app/choice_bar.h"

#include "app/customiser_state.h"
#include "app/entry.h"
#include "app/selection.h"
#include "console/scan_codes.h"
#include "door/shutdown.h"
#include "door/startup.h"
#include "input/delay.h"
#include "input/key_input.h"
#include "input/status_line.h"
#include "link/fossil.h"
#include "platform/ending.h"
#include "state/door_context.h"
#include "term/display_file.h"
#include "term/encoder.h"
#include "term/text_device.h"
#include "util/control_bytes.h"

namespace vorn {

namespace {

constexpr std::uint8_t kHotKeyAuto = 0x01;   // the host runs the item by itself
constexpr std::uint8_t kHotKeyLeave = 0x20;  // the host leaves the item alone

// The sysop's Up and Down keys do nothing while the bar waits.
void NoHook() {}

std::string Num(int value) { return std::to_string(value); }

// Inside the brackets: a choice's hot letter in the hilite colour and the
// rest in the text colour, or, when selected, the whole word in capitals on
// the bar colour.
std::string Word(const LoginCustomiserState& c, const std::string& word, bool selected) {
  const std::string h = "`f" + Num(c.hilite_colour) + ":";
  if (selected) {
    std::string upper = word;
    for (char& ch : upper) ch = static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 32 : ch);
    return h + "`b" + Num(c.bar_colour) + ":" + upper;
  }
  return h + "`b0:" + word.substr(0, 1) + "`f" + Num(c.text_colour) + ":" + word.substr(1);
}

std::uint8_t HotKeyFor(int choice, bool marked) {
  switch (choice) {
    case kChoiceYes: return kHotKeyLeave;
    case kChoiceNo: return kHotKeyAuto;
    default: return marked ? kHotKeyAuto : kHotKeyLeave;
  }
}

// The bar is written in two pieces, each flushed on its own.
std::string ChoiceBarPiece(int choice, int piece) {
  const LoginCustomiserState& c = Customiser();
  // Brackets and the blanks between the choices in dark grey on black.
  if (piece == 0) {
    return "`y" + Num(c.bar_row) + ":`x" + Num(c.bar_column) + ":`f8:`b0:[" +
           Word(c, "Custom", choice == kChoiceCustom) + "`f8:`b0:] [" +
           Word(c, "No", choice == kChoiceNo) + "`f8:`b0:]";
  }
  return " `f8:`b0:[" + Word(c, "Yes", choice == kChoiceYes) + "`f8:`b0:] [" +
         Word(c, "Setup", choice == kChoiceSetup) + "`f8:`b0:]`f0: ";
}

}  // namespace

void DrawChoiceBar(int choice) {
  OutWrite(ChoiceBarPiece(choice, 0));
  OutWrite(ChoiceBarPiece(choice, 1));
  OutWrite("`x-1:");
}

void RunChoiceBar() {
  const LoginCustomiserState& c = Customiser();
  for (;;) {
    ClearScreen();
    ShowDisplayFile(CustomiserScreenFile(), "s", 0);
    if (!c.title_text.empty()) PlayTitleAnimation();
    SetKeyHook(scan::kUp, &NoHook);
    SetKeyHook(scan::kDown, &NoHook);
    ChangeCustomiser().choice = kChoiceCustom;
    do {
      DoorDelay(80);
      DrainOutput();
      DrawChoiceBar(c.choice);
      ChangeCustomiser().key = GetKey();
      switch (c.key) {
        case 'C': case 'c': ChangeCustomiser().choice = kChoiceCustom; break;
        case 'N': case 'n': ChangeCustomiser().choice = kChoiceNo; break;
        case 'Y': case 'y': ChangeCustomiser().choice = kChoiceYes; break;
        case 'S': case 's': ChangeCustomiser().choice = kChoiceSetup; break;
        default: break;
      }
      if (c.key == kExtendedKey) {
        // The scan code of an extended key is read on its own, so that it
        // can never be taken for Enter.
        const std::uint8_t code = GetKey();
        if (code == scan::kRight) --ChangeCustomiser().choice;
        if (code == scan::kLeft) ++ChangeCustomiser().choice;
        // Past either end the bar goes round to the other.
        if (c.choice > kChoiceCustom) ChangeCustomiser().choice = kChoiceSetup;
        if (c.choice < kChoiceSetup) ChangeCustomiser().choice = kChoiceCustom;
      }
    } while (c.key != kCr);

    if (c.choice == kChoiceSetup) {
      ChangeCustomiser().title_text.clear();
      RunSelectionSetup();
      // The framework's copy takes the new selection, so that its write-back
      // at the end does not undo it. The selection is all it takes from the
      // file: the rest of the file is the record as the customiser read it at
      // entry, while the framework's copy holds what the call has changed
      // since (minutes used, time left, the sysop's changes), which a whole
      // re-read would throw away.
      CheckIo(ChangeCustomiser().exitinfo_file.Close());
      const ExitInfoRecord during_call = Door().exitinfo;
      ReadExitInfo();
      const std::int32_t selection = Door().exitinfo.netmail_credit();
      RestoreExitInfo(during_call);
      ChangeDoor().exitinfo.set_netmail_credit(selection);
      WriteExitInfo();
      OpenCustomiserExitInfo();
      continue;
    }
    PatchMenu(c.choice);
    if (c.menu_file.IsOpen()) (void)ChangeCustomiser().menu_file.Close();
    ShowStatusPage(kStatusPageCaller);
    Halt(0);
  }
}

void PatchMenu(int choice) {
  const LoginCustomiserState& c = Customiser();
  CheckIo(ChangeCustomiser().menu_file.SeekRecord(1));
  if (choice == kChoiceCustom) {
    if (c.exitinfo_file.IsOpen()) (void)ChangeCustomiser().exitinfo_file.Close();
    CheckIo(ChangeCustomiser().exitinfo_file.Open(c.exitinfo_file_name, FileAccess::ReadWrite,
                                                  FileShare::Compat));
    CheckIo(ChangeCustomiser().exitinfo_file.SeekRecord(0));
    CheckIo(ChangeCustomiser().exitinfo_file.ReadRecord(ChangeCustomiser().exitinfo_copy.data()));
    LoadSelection();
    ChangeCustomiser().item_count = 0;
  }
  // Whole records only: a partial record at the end of the file is left as
  // it is.
  while (!c.menu_file.AtEnd()) {
    CheckIo(ChangeCustomiser().menu_file.ReadRecord(ChangeCustomiser().menu_record.data()));
    if (!c.menu_record.is_action_item()) continue;
    bool marked = false;
    if (choice == kChoiceCustom) {
      if (c.item_count < INT16_MAX) ++ChangeCustomiser().item_count;
      // The stored selection covers items 1 to 16. Later items, which the
      // caller can never unmark, are included as an untouched selection
      // includes every item; leaving them as they were would carry the
      // previous caller's choice over to this one.
      marked = c.item_count > 16 || c.item_toggles[c.item_count];
    }
    const char hot_key = static_cast<char>(HotKeyFor(choice, marked));
    ChangeCustomiser().menu_record.set_hot_key(std::string(1, hot_key));
    CheckIo(ChangeCustomiser().menu_file.SeekRecord(c.menu_file.RecordPosition() - 1));
    CheckIo(ChangeCustomiser().menu_file.WriteRecord(c.menu_record.data()));
  }
  CheckIo(ChangeCustomiser().menu_file.Close());
}

}  // namespace vorn
