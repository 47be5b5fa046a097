#include "rafiles/language.h"

#include "platform/unbuilt.h"

namespace vorn {

LanguageState& Language() { static LanguageState s; return s; }
void ResetLanguage() { Language().language_file.Close(); Language() = LanguageState{}; }
void LoadLanguage() { VORN_UNBUILT(); }
bool OpenLanguageRecord(std::uint8_t) { VORN_UNBUILT(); }
std::string GetLanguageText(std::uint16_t) { VORN_UNBUILT(); }
void CloseLanguage() { VORN_UNBUILT(); }
std::string DefaultLanguageText(std::uint16_t) { VORN_UNBUILT(); }
std::string FormatDate(const std::string&, std::uint8_t) { VORN_UNBUILT(); }

}  // namespace vorn
