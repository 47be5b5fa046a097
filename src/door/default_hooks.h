// The hooks the door installs into the layers below it: what the call
// monitor says when time runs short or the caller is idle, and the calls a
// lower layer makes into a higher one.
#pragma once

#include <cstdint>
#include <string>

namespace vorn {

// Warns the caller in his last three minutes and says goodbye at the end.
void DefaultMinuteHook(std::uint16_t minutes_left);
// Warns after three idle minutes; after four says goodbye and answers true
// (the monitor then ends the call).
bool DefaultIdleHook(std::uint16_t idle_minutes);

// Runs the DOS command of a Ctrl-X in text on a clear local screen and puts
// the screen back; the caller sees none of it.
void RunCommandInText(const std::string& command);

// Installs the hooks through which a layer calls up: key input runs a sysop
// key's hook through the output device (which takes its stop keys away
// meanwhile), and the code interpreter hands a Ctrl-X command to the door.
// Part of the door's module initialisation, and of the framework's reset.
void InstallLayerHooks();

}  // namespace vorn
