// The line on a serial device or terminal named by its path.
#pragma once

#include <memory>
#include <string>

#include "platform/platform.h"

namespace vorn {

// A serial device or terminal: raw, 8N1, its speed kept, hang-up on close
// turned off, modem status not waited for.
std::unique_ptr<Link> OpenSerialLink(const std::string& path, std::string& error);

}  // namespace vorn
