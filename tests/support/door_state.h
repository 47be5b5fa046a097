// The door state as the tests set it up and look at it: `door` names the
// record that the door's code reads through Door() and changes through
// ChangeDoor().
#pragma once

#include "state/door_context.h"

namespace vorn {

inline DoorContext& door = ChangeDoor();

}  // namespace vorn
