#include "state/door_context.h"

namespace vorn {

namespace door_detail {
DoorContext record;
}  // namespace door_detail

void ResetDoorContext() { door_detail::record = DoorContext{}; }

}  // namespace vorn
