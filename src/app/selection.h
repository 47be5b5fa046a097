// The selection list of the login customiser: the login items the caller
// marks under Setup.
#pragma once

namespace vorn {

void LoadSelection();
void RunSelectionSetup();
void StoreSelection();

}  // namespace vorn
