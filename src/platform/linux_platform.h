// The Linux implementations put behind the platform seam.
#pragma once

namespace vorn {

// Fills the seam with the Linux implementations: VORN_CONSOLE=tty (the
// default when there is a controlling terminal) or none.
void InstallLinuxPlatform();
// The same for a run that must touch nothing outside itself: no screen is
// shown, no key read, no line opened and no signal taken over.
void InstallQuietLinuxPlatform();

// Whether VORN_CONSOLE asks for the local screen on the controlling terminal
// (tty, the default when there is one) rather than none.
bool ConsoleOnTerminal();

}  // namespace vorn
