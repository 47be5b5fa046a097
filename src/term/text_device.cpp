#include "term/text_device.h"

#include "platform/unbuilt.h"

namespace vorn {

void OutWrite(std::string_view) { VORN_UNBUILT(); }
void OutWriteLn(std::string_view) { VORN_UNBUILT(); }
std::string InReadLn() { VORN_UNBUILT(); }
void BindDoorDevice() { VORN_UNBUILT(); }
void RestoreStandardStreams() { VORN_UNBUILT(); }
bool DoorDeviceBound() { VORN_UNBUILT(); }
void LocalWrite(std::string_view) { VORN_UNBUILT(); }
void LocalWriteLn(std::string_view) { VORN_UNBUILT(); }
void SetStopKeys(const std::string&) { VORN_UNBUILT(); }
bool StopRequested() { VORN_UNBUILT(); }
std::uint8_t WaitForStopKey() { VORN_UNBUILT(); }
void FlushKeys() { VORN_UNBUILT(); }
std::string& StopKeySet() { static std::string s; return s; }
void ResetTextDevice() {}

}  // namespace vorn
