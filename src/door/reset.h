// Puts every module's state back to its values at program load.
#pragma once

namespace vorn {

void ResetFramework();

}  // namespace vorn
