#include "platform/platform.h"

namespace vorn {

Platform& Sys() {
  static Platform platform;
  return platform;
}

}  // namespace vorn
