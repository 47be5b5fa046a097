/*
 * Changes one module's state at a time, checks that the change shows, calls ResetFramework and
 * checks that the load value is back. A table pairs each change with the test for its load value,
 * and one loop runs the pairs in order. They share one process and its global records, so a case
 * also starts from what the reset before it left.
 */
#include "app/reset.h"

#include <functional>

#include "chat/chat_entry.h"
#include "console/scan_codes.h"
#include "door/startup.h"
#include "input/key_input.h"
#include "input/monitor.h"
#include "support/door_state.h"
#include "support/door_test.h"
#include "term/text_device.h"

namespace vorn::test {
namespace {

// The cases compare stored pointers, so what these functions do does not matter, just that their
// addresses differ from the load value.
void NoSysopFunction() {}
void RunAsItIs(HookProc hook) { hook(); }
void NoMinuteText(std::uint16_t) {}
bool NeverEnds(std::uint16_t) { return false; }

class ResetTest : public DoorTest {};

// Whatever a call leaves in a module's own record is put back as the program
// has it at load, the layers joined again: a test never starts from what the
// one before it left.
TEST_F(ResetTest, EveryModuleIsPutBackAsAtProgramLoad) {
  struct Case {
    const char* what;
    std::function<void()> change;
    std::function<bool()> as_at_load;
  };
  const Case cases[] = {
      {"a sysop key's hook", [] { SetKeyHook(scan::kAltX, &NoSysopFunction); },
       [] { return KeyHook(scan::kAltX) == nullptr; }},
      {"the sysop keys off", [] { SetSysopKeysEnabled(false); },
       [] { return KeyHooks().sysop_keys_enabled; }},
      {"another way to run a sysop key", [] { SetSysopKeyRunner(&RunAsItIs); },
       [] { return KeyHooks().sysop_key_runner == &RunWithoutStopKeys; }},
      {"a key in flight", [] { KeyInputForTests().local_key_queue = "a"; },
       [] { return KeyInput().local_key_queue.empty(); }},
      {"the minute hook", [] { SetMinuteHook(&NoMinuteText); },
       [] { return MinuteHook() == nullptr; }},
      {"the idle hook", [] { SetIdleHook(&NeverEnds); }, [] { return IdleHook() == nullptr; }},
      {"the caller's time frozen", [] { SetTimeFrozen(true); }, [] { return !TimeFrozen(); }},
      {"ticks counted", [] { MonitorForTests().time_ticks = 5; },
       [] { return Monitor().time_ticks == 0; }},
      {"a chat running", [] { ChatEntryForTests().chat_active = true; },
       [] { return !ChatActive(); }},
      {"the texts of start-up",
       [] {
         StartupTextsForTests().chat_start_text = "Sysop breaking in";
         StartupTextsForTests().shell_text_1 = "Shelling";
       },
       [] {
         // One text left over makes this false, so after the reset both must be empty.
         return TextsTakenAtStartup().chat_start_text.empty() &&
                TextsTakenAtStartup().shell_text_1.empty();
       }},
      {"the door state", [] { door.local_mode = true; }, [] { return !Door().local_mode; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.change();
    // Without this, a change that had no effect would pass the check after the reset. It ends the
    // test at the first such case, while a failed check below lets the remaining cases run.
    ASSERT_FALSE(c.as_at_load()) << "the change shows before the reset";
    ResetFramework();
    EXPECT_TRUE(c.as_at_load());
  }
}

}  // namespace
}  // namespace vorn::test
