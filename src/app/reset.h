// Puts every module's state back to its values at program load, the layers
// joined by their hooks as the door's module initialisation joins them.
#pragma once

namespace vorn {

void ResetFramework();

}  // namespace vorn
