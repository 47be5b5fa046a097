// The choice bar of the login customiser, and the patching of the host's
// login menu for the choice made.
#pragma once

namespace vorn {

void RunChoiceBar();
void DrawChoiceBar(int choice);
void PatchMenu(int choice);

}  // namespace vorn
