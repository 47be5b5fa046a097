// Reading VORN_COM<n>: what each value names, and the values refused.
#include "platform/link_open.h"

#include <gtest/gtest.h>

#include <optional>

#include "link_test_util.h"
#include "platform/linux_devices.h"

namespace vorn {
namespace {

using Kind = LinkSpec::Kind;

struct GoodCase {
  const char* value;
  Kind kind;
  // The path for a device, the host for a listener, and empty for the other kinds.
  const char* path_or_host;
  int a, b;  // descriptors, or the port
  bool telnet;
};

TEST(ParseLinkSpec, ValuesAndWhatTheyName) {
  const GoodCase cases[] = {
      {"/dev/ttyUSB0", Kind::kDevice, "/dev/ttyUSB0", 0, 0, false},
      {"/dev/serial/by-id/usb-FTDI,x", Kind::kDevice, "/dev/serial/by-id/usb-FTDI,x", 0, 0, false},
      {"stdio", Kind::kStdio, "", 0, 0, false},
      {"stdio,telnet", Kind::kStdio, "", 0, 0, true},
      {"fd:5", Kind::kFd, "", 5, 5, false},
      {"fd:0,telnet", Kind::kFd, "", 0, 0, true},
      {"fd:3:4", Kind::kFd, "", 3, 4, false},
      {"fd:7:8,telnet", Kind::kFd, "", 7, 8, true},
      {"listen:2323", Kind::kListen, "127.0.0.1", 2323, 0, true},
      {"listen:0.0.0.0:23", Kind::kListen, "0.0.0.0", 23, 0, true},
      {"listen:localhost:65535", Kind::kListen, "localhost", 65535, 0, true},
      {"listen:[::1]:2323", Kind::kListen, "::1", 2323, 0, true},
      {"listen:10.0.0.5:1,telnet", Kind::kListen, "10.0.0.5", 1, 0, true},
  };
  for (const GoodCase& c : cases) {
    SCOPED_TRACE(c.value);
    // A fresh value for each case, so nothing left by the previous parse can satisfy the checks.
    LinkSpec line_value;
    std::string error;
    ASSERT_TRUE(ParseLinkSpec(c.value, line_value, error)) << error;
    EXPECT_EQ(line_value.kind, c.kind);
    EXPECT_EQ(line_value.telnet, c.telnet);
    // Only the fields that belong to the kind are compared; b, for instance, means nothing for a
    // listener.
    switch (c.kind) {
      case Kind::kDevice:
        EXPECT_EQ(line_value.path, c.path_or_host);
        break;
      case Kind::kFd:
        EXPECT_EQ(line_value.read_fd, c.a);
        EXPECT_EQ(line_value.write_fd, c.b);
        break;
      case Kind::kListen:
        EXPECT_EQ(line_value.host, c.path_or_host);
        EXPECT_EQ(line_value.port, c.a);
        break;
      case Kind::kStdio:
        break;
    }
  }
}

TEST(ParseLinkSpec, MalformedValuesAreErrors) {
  // The rows probe the edges of each form. Words are case sensitive and take no spaces, and a
  // suffix may not be empty, unknown or repeated. Descriptors are plain digits that fit an int, so
  // 2147483648 is one too many. Ports run from 1 to 65535. An IPv6 host without brackets is
  // refused because its colons can't be told from the one before the port. A device needs its
  // leading slash and does not take telnet.
  const char* cases[] = {
      "",
      "stdin",
      "STDIO",
      " stdio",
      "stdio ",
      "stdio,",
      "stdio,,telnet",
      "stdio,telnet,telnet",
      "stdio,TELNET",
      "stdio,raw",
      "fd:",
      "fd:-1",
      "fd:+3",
      "fd:3x",
      "fd: 3",
      "fd:abc",
      "fd:99999999999",
      "fd:2147483648",
      "fd:3:",
      "fd::4",
      "fd:3:4:5",
      "fd:3,bogus",
      "listen:",
      "listen:host:",
      "listen:host:0",
      "listen:0",
      "listen:host:65536",
      "listen:host:23x",
      "listen::23",
      "listen:::1:23",
      "listen:[::1]23",
      "listen:[::1:23",
      "listen:[]:23",
      "listen:127.0.0.1:23,raw",
      "/dev/ttyS0,telnet",
      "/dev/ttyS0,telnet,utf8",
      "stdio,utf8,cp437",
      "stdio,utf8,utf8",
      "stdio,auto",
      "stdio,UTF8",
      "fd:3,utf-8",
      "ttyS0",
      "dev/ttyS0",
      "tcp:127.0.0.1:23",
      "COM1",
  };
  for (const char* value : cases) {
    SCOPED_TRACE(value);
    LinkSpec line_value;
    std::string error;
    EXPECT_FALSE(ParseLinkSpec(value, line_value, error));
    // A refusal must also say why, since OpenLinuxLink passes a reason on to its caller.
    EXPECT_FALSE(error.empty());
  }
}

TEST(ParseLinkSpec, TheCallersCharacterSetAtTheEnd) {
  struct Case {
    const char* value;
    Kind kind;
    bool telnet;
    CharsetSetting set;
    const char* path;
  };
  // The character set and telnet may come in either order. A device path may itself contain
  // commas, so only an exact utf8 or cp437 ending is cut off: /dev/ttyUSB0,utf8 loses it, while
  // /dev/by-id/a,utf8x stays whole and the set remains auto.
  const Case cases[] = {
      {"stdio", Kind::kStdio, false, CharsetSetting::kAuto, ""},
      {"stdio,utf8", Kind::kStdio, false, CharsetSetting::kUtf8, ""},
      {"fd:3,telnet,cp437", Kind::kFd, true, CharsetSetting::kCp437, ""},
      {"fd:3,utf8,telnet", Kind::kFd, true, CharsetSetting::kUtf8, ""},
      {"listen:2323,utf8", Kind::kListen, true, CharsetSetting::kUtf8, ""},
      {"/dev/ttyUSB0,utf8", Kind::kDevice, false, CharsetSetting::kUtf8, "/dev/ttyUSB0"},
      {"/dev/ttyUSB0,cp437", Kind::kDevice, false, CharsetSetting::kCp437, "/dev/ttyUSB0"},
      {"/dev/by-id/a,utf8x", Kind::kDevice, false, CharsetSetting::kAuto, "/dev/by-id/a,utf8x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    LinkSpec line_value;
    std::string error;
    ASSERT_TRUE(ParseLinkSpec(c.value, line_value, error)) << error;
    EXPECT_EQ(line_value.kind, c.kind);
    EXPECT_EQ(line_value.telnet, c.telnet);
    EXPECT_EQ(line_value.charset, c.set);
    EXPECT_EQ(line_value.path, c.path);
  }
}

TEST(LinuxCallerCharset, TheSuffixWinsOverTheVariableWhichWinsOverAuto) {
  struct Case {
    // nullopt leaves the variable unset, which is a different case from an empty string.
    std::optional<std::string> com, charset;
    CharsetSetting set;
    bool noted;
  };
  // With listen:2323,cp437 and utf8 in the variable, the suffix wins and gives cp437. A line value
  // that doesn't parse, as with ,bogus, supplies no suffix, so the variable still decides and no
  // note is made. An unknown word in the variable falls back to auto, and that is the one case
  // with a note.
  const Case cases[] = {
      {std::nullopt, std::nullopt, CharsetSetting::kAuto, false},
      {"listen:2323", std::nullopt, CharsetSetting::kAuto, false},
      {"listen:2323", "", CharsetSetting::kAuto, false},
      {"listen:2323", "utf8", CharsetSetting::kUtf8, false},
      {"listen:2323", "cp437", CharsetSetting::kCp437, false},
      {"listen:2323", "auto", CharsetSetting::kAuto, false},
      {"listen:2323,cp437", "utf8", CharsetSetting::kCp437, false},
      {"fd:4,utf8", "cp437", CharsetSetting::kUtf8, false},
      {"/dev/ttyUSB1,utf8", std::nullopt, CharsetSetting::kUtf8, false},
      {"listen:2323", "UTF-8", CharsetSetting::kAuto, true},
      {"listen:2323,bogus", "utf8", CharsetSetting::kUtf8, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.com.value_or("(unset)") + " / " + c.charset.value_or("(unset)"));
    test::ScopedEnv com("VORN_COM2", c.com);
    test::ScopedEnv charset("VORN_CHARSET", c.charset);
    std::string note;
    // Ports count from zero here, so 1 reads VORN_COM2.
    EXPECT_EQ(LinuxCallerCharset(1, note), c.set);
    EXPECT_EQ(!note.empty(), c.noted) << note;
    // The check also guards the dereference below, as the row that expects a note has a charset
    // set.
    if (c.noted) {
      EXPECT_NE(note.find("VORN_CHARSET=" + *c.charset), std::string::npos) << note;
    }
  }
}

TEST(OpenLinuxLink, MalformedValueNamesTheVariableAndTheValue) {
  // With no second colon, the text after listen: is taken as a port, and nowhere is not a number.
  test::ScopedEnv env("VORN_COM4", "listen:nowhere");
  std::string error;
  EXPECT_FALSE(OpenLinuxLink(3, error));
  // rfind with position 0 can only match at the start, so this checks that the message begins with
  // the variable and its value.
  EXPECT_EQ(error.rfind("VORN_COM4=listen:nowhere: ", 0), 0u) << error;
}

TEST(OpenLinuxLink, PortOutsideTheRangeIsRefused) {
  std::string error;
  EXPECT_FALSE(OpenLinuxLink(-1, error));
  EXPECT_FALSE(error.empty());
  // The index is one less than the number in the variable's name, so 255 would stand for
  // VORN_COM256.
  EXPECT_FALSE(OpenLinuxLink(255, error));
}

}  // namespace
}  // namespace vorn
