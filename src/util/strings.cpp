#include "util/strings.h"

#include "platform/unbuilt.h"

namespace vorn {

}  // namespace vorn
