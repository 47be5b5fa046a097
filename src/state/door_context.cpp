/*
 * Holds the single door state that the modules share.
 */
#include "state/door_context.h"

namespace vorn {

DoorContext door;

// Registered hooks are cleared too, and node_number returns to 1.
void ResetDoorContext() { door = DoorContext{}; }

}  // namespace vorn
