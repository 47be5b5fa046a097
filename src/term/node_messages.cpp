#include <string>

#include "door/door_context.h"
#include "input/key_input.h"
#include "platform/ending.h"
#include "platform/files.h"
#include "term/display_file.h"
#include "term/encoder.h"
#include "term/text_device.h"
#include "util/strings.h"

namespace vorn {

namespace {

constexpr char kCtrlA = 0x01;
constexpr char kCtrlK = 0x0B;
constexpr char kCtrlX = 0x18;
constexpr std::size_t kLineMax = 255;

std::string NodeMessageFile() {
  std::string dir = DirWithBackslash(door.host_config.node_files_dir());
  if (dir.empty()) dir = door.ra_dir;
  return dir + "NODE" + NumberToText(door.node_number) + ".RA";
}

// One line of a message: a Ctrl-A waits for Enter at its place. A message
// is written by a caller on another node, so it may not act on this node
// beyond showing text: Ctrl-X (a command) is dropped, and so are Ctrl-K "!"
// (a file named by its path) and Ctrl-K "X" (hang up) with their letter.
void ShowMessageLine(const std::string& line) {
  std::string run;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == kCtrlA) {
      OutWrite(run);
      run.clear();
      WaitKeyIn("\r");
    } else if (c == kCtrlK && i + 1 < line.size() &&
               (line[i + 1] == '!' || line[i + 1] == 'X' || line[i + 1] == 'x')) {
      ++i;
    } else if (c != kCtrlX) {
      run += c;
    }
  }
  OutWriteLn(run);
}

}  // namespace

void ShowNodeMessages() {
  if (!door.host_config.multi_line()) return;
  const std::string path = NodeMessageFile();
  TextFile file;
  if (file.OpenRead(path) != 0) return;
  std::string line;
  int err = 0;
  while (file.ReadLine(line, &err)) ShowMessageLine(CutTo(line, kLineMax));
  if (err != 0) RunError(err);
  err = file.Close();
  if (err != 0) RunError(err);
  err = DeleteFile(path);
  if (err != 0) RunError(err);
  // The messages are gone: the new clear finds no file and shows nothing.
  ClearScreen();
}

}  // namespace vorn
