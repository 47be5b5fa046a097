/*
 * Sets up the surroundings a door expects from its host and undoes the process-wide parts
 * afterwards. The two scope classes save the current directory or an environment variable on
 * construction and restore it on destruction, so nested scopes must end in reverse order. The
 * record builders supply a caller, a configuration and a user-online entry, and WriteHost puts the
 * first two on disk with a language.
 */
#include "support/host_files.h"

#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

#include "rafiles/language.h"

namespace vorn::test {

CurrentDirScope::CurrentDirScope(const std::string& dir) {
  char buf[4096];
  if (::getcwd(buf, sizeof buf) == nullptr) throw std::runtime_error("getcwd failed");
  old_ = buf;
  // A throw here means the destructor will not run, and none is needed: the directory has not
  // changed.
  if (::chdir(dir.c_str()) != 0) throw std::runtime_error("chdir failed: " + dir);
}

CurrentDirScope::~CurrentDirScope() { (void)::chdir(old_.c_str()); }

EnvScope::EnvScope(const char* name, const char* value) : name_(name) {
  if (const char* old = std::getenv(name)) {
    // Tells a variable that was set but empty from one that was not set, so the destructor knows
    // whether to restore or remove it.
    had_ = true;
    old_ = old;
  }
  if (value != nullptr) {
    ::setenv(name, value, 1);
  } else {
    ::unsetenv(name);
  }
}

EnvScope::~EnvScope() {
  if (had_) {
    ::setenv(name_.c_str(), old_.c_str(), 1);
  } else {
    ::unsetenv(name_.c_str());
  }
}

ExitInfoRecord SampleCaller() {
  ExitInfoRecord r;
  // The pattern goes in before the setters, so bytes they leave alone keep it. Neighbours differ
  // by 7 modulo 256: byte 0 is 3, byte 1 is 10, byte 36 is 255 and byte 37 wraps to 6.
  for (std::size_t i = 0; i < r.size(); ++i) r.bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
  r.set_baud_rate(0);
  r.set_user_name("Ada Lovelace");
  r.set_user_location("London");
  r.set_user_handle("Countess");
  r.set_user_attr1(0x08);
  r.set_user_attr2(0x00);
  r.set_netmail_credit(0);
  r.set_security_level(100);
  r.set_time_left(60);
  r.set_minutes_used_today(5);
  r.set_language_number(1);
  r.set_date_format(1);
  r.set_screen_length(24);
  r.set_status_line_page(1);
  r.set_wants_chat(false);
  r.set_error_free_connect(false);
  r.set_sysop_next(false);
  r.set_emsi_session(false);
  r.set_rip_mode(false);
  r.set_event_status(0);
  r.set_birth_date("01-01-70");
  r.set_last_call_date("12-01-26");
  r.set_first_call_date("01-01-20");
  r.set_time_of_creation("00:00");
  return r;
}

HostConfig SampleConfig(const std::string& dir, std::uint16_t version) {
  HostConfig c;
  c.set_config_version(version);
  c.set_system_dir(dir);
  c.set_log_file_name(dir + "/VORN.LOG");
  c.set_multi_line(false);
  c.set_status_colour_fg(0);
  c.set_status_colour_bg(7);
  for (int d = 0; d < 7; ++d) {
    c.set_page_start(d, "00:00");
    c.set_page_end(d, "23:59");
  }
  return c;
}

UseronRecord UseronEntry(const std::string& name, std::uint8_t line) {
  UseronRecord r;
  r.set_name(name);
  r.set_handle("h-" + name);
  r.set_line_number(line);
  r.set_city("Somewhere");
  return r;
}

void WriteHost(const TempDir& dir, const ExitInfoRecord& caller) {
  dir.Write("CONFIG.RA", Bytes(SampleConfig(dir.path())));
  LanguageRecord lang;
  lang.set_name("English");
  // The full path, so the text file is found whatever directory is current.
  lang.set_text_file(dir.File("ENGLISH.RAL"));
  dir.Write("LANGUAGE.RA", Bytes(lang));
  dir.Write("ENGLISH.RAL", std::string(2, '\0'));
  dir.Write("EXITINFO.BBS", Bytes(caller));
}

}  // namespace vorn::test
