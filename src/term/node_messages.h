// Node messages: what callers on other nodes of a multi-line host left for
// this node's caller, shown at the next clear screen and then removed.
#pragma once

namespace vorn {

void ShowNodeMessages();

}  // namespace vorn
