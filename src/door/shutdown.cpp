#include "door/shutdown.h"

#include <cstdlib>
#include <exception>
#include <new>
#include <stdexcept>
#include <string>

#include "input/status_line.h"
#include "link/fossil.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "rafiles/activity_log.h"
#include "rafiles/host_time.h"
#include "rafiles/language.h"
#include "rafiles/online.h"
#include "state/door_context.h"
#include "term/text_device.h"
#include "util/numbers.h"
#include "util/strings.h"

namespace vorn {

namespace {

std::string Hex16(std::uint16_t value) {
  return ByteToHex(static_cast<std::uint8_t>(value >> 8)) +
         ByteToHex(static_cast<std::uint8_t>(value & 0xFF));
}

// The exit procedure's steps up to the write-back and beyond; a halt or
// run-time error inside them ends the procedure where it happens.
void RunExitSteps(const DoorEnding& ending) {
  if (Door().door_started) {
    // The record goes back with the page the caller had, not the hidden one.
    HideStatusLine();

    if (ending.error_number > 0) {
      WriteLogLine("Runtime error " + std::to_string(ending.error_number) + " at " +
                   Hex16(ending.segment) + ":" + Hex16(ending.offset) +
                   " within door, back to the BBS.");
    }
    // Standard output is written through at the end of every write call, so
    // nothing is pending in the device; what the line still holds drains.
    if (CarrierPresent()) DrainOutput();
    if (!Door().local_mode) DeinitFossil();
    CloseLanguage();
    WriteExitInfo();
    RestoreStandardStreams();
    ClearActivity();
  }
  // There is no PC speaker to silence.
  if (!Door().initial_dir.empty()) (void)ChangeDirectory(Door().initial_dir);
}

}  // namespace

int ExitProcedure(const DoorEnding& ending) {
  int code = ending.exit_code;
  try {
    RunExitSteps(ending);
  } catch (const DoorEnding& inner) {
    code = inner.exit_code;
  }
  // However the steps ended (a failed write-back halts them), the call ends
  // on the line last, after everything the caller is told.
  CloseFossil();
  return code;
}

void WriteExitInfo() {
  if (!Door().exitinfo_loaded) Halt(0);
  DosFile file;
  // Opened without truncating: a failed write can never leave the host an
  // empty record. The record goes back only into the file it was read from:
  // a file put at the name meanwhile (a link to another file among them) is
  // not written through.
  std::string why;
  if (file.Open(Door().exitinfo_path, FileAccess::ReadWrite, FileShare::DenyAll) != 0) {
    why = file.OpenFailure();
  } else if (Door().exitinfo_identity.valid && file.Identity() != Door().exitinfo_identity) {
    why = "it is no longer the file the record was read from";
    (void)file.Close();
  }
  if (!why.empty()) {
    // The sysop learns from the log that the caller's record did not go
    // back, and why, also when nobody saw the message.
    WriteLogLine("The caller's record was not written back to " + Door().exitinfo_path + ": " + why);
    OutWriteEndingLn("Error while opening: " + Door().exitinfo_path + " (Write)");
    OutWriteEndingLn("Please check this out and run again.");
    OutWrite("\a\a\a");
    Halt(0);
  }
  ChangeDoor().exitinfo.set_time_of_creation(TimeOfDay());
  int err = file.Seek(0);
  if (err == 0) err = file.Write(Door().exitinfo.data(), kExitInfoSize);
  const int close_err = file.Close();
  if (err == 0) err = close_err;
  if (err != 0) {
    WriteLogLine("The caller's record was not written back to " + Door().exitinfo_path +
                 ": run-time error " + std::to_string(err));
    CheckIo(err);
  }
  ChangeDoor().exitinfo_written = true;
}

namespace {

// The sysop's terminal goes back as it was, and with it the door's screen:
// the lines that said why the door ended are written there again, on the
// terminal's own screen, so that he can still read them.
void GiveBackConsole() {
  if (Sys().display == nullptr) return;
  Sys().display->Suspend();
  if (!EndingLines().empty()) Sys().display->PrintAfterEnd(EndingLines());
}

// An ending that cannot unwind to the program's entry (a halt or run-time
// error from inside a call that promises not to throw) reaches the terminate
// handler instead. (Fault signals end the door in their own handler.) The exit procedure still runs once
// from here, so that the caller's record is written back and the terminal
// put back, and the process ends with the ending's code.
[[noreturn]] void EndWithoutUnwinding() {
  static bool ending_already = false;
  if (ending_already) std::abort();
  ending_already = true;
  DoorEnding ending;
  ending.exit_code = ending.error_number = 255;
  if (std::exception_ptr pending = std::current_exception()) {
    try {
      std::rethrow_exception(pending);
    } catch (const DoorEnding& e) {
      ending = e;
    } catch (...) {
    }
  }
  const int code = ExitProcedure(ending);
  GiveBackConsole();
  std::_Exit(code);
}

}  // namespace

int RunAsProgram(void (*body)()) {
  std::set_terminate(&EndWithoutUnwinding);
  DoorEnding ending;
  try {
    body();
  } catch (const DoorEnding& e) {
    ending = e;
  } catch (const std::bad_alloc&) {
    // Failures of the run time that are not file operations end the program
    // as the DOS run time numbered them: heap overflow, range check, and 255
    // for anything else. Where they happened is not known here.
    ending.exit_code = ending.error_number = 203;
  } catch (const std::out_of_range&) {
    ending.exit_code = ending.error_number = 201;
  } catch (const std::exception&) {
    ending.exit_code = ending.error_number = 255;
  }
  const int code = ExitProcedure(ending);
  GiveBackConsole();
  return code;
}

}  // namespace vorn
