#include "state/door_context.h"

namespace vorn {

namespace door_detail {
DoorContext record;
}  // namespace door_detail

void ResetDoorContext() { ChangeDoor() = DoorContext{}; }

}  // namespace vorn
