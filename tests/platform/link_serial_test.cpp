// The serial path: a pseudo-terminal pair joined by socat stands in for the
// serial device (the door's side) and the modem with its caller.
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "link_test_util.h"
#include "platform/link_fd.h"
#include "platform/link_open.h"
#include "support/serial_pair.h"
#include "support/temp_dir.h"

namespace vorn {
namespace {

using test::ReadExactly;
using test::ReceiveText;
using test::ScopedEnv;
using test::SendText;
using test::WaitFor;
using test::WriteAll;

// The door's side is opened through OpenLinuxLink with VORN_COM2 set to device_; the tests open
// the other end themselves and act as the caller.
class SerialLink : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running without terminals.
  void SetUp() override { ASSERT_TRUE(pair_.ready()) << "socat did not make its terminals"; }

  void TearDown() override {
    if (caller_ >= 0) close(caller_);
  }

  void OpenCaller() {
    // O_NOCTTY keeps this terminal from becoming the controlling terminal of the test process.
    caller_ = open(caller_path_.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(caller_, 0);
  }

  test::TempDir dir_;
  test::SerialPair pair_;
  // These two references are bound from pair_, and members are initialized in the order of
  // declaration, so pair_ has to stay above them.
  const std::string& device_ = pair_.device();
  const std::string& caller_path_ = pair_.caller_path();
  int caller_ = -1;
};

TEST_F(SerialLink, DevicePathIsRaw8N1WithoutHangUpOnClose) {
  ScopedEnv env("VORN_COM2", device_);
  std::string error;
  auto link = OpenLinuxLink(1, error);
  ASSERT_TRUE(link) << error;
  const int fd = link->WaitFd();
  termios t;
  ASSERT_EQ(tcgetattr(fd, &t), 0);
  // CSIZE is a mask of several bits, so the masked value is compared with CS8 and not just tested
  // for being nonzero.
  EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB | HUPCL), 0u);
  EXPECT_NE(t.c_cflag & CLOCAL, 0u);
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
  // ICRNL would turn the caller's carriage return into a newline, and IXON would swallow Ctrl-S
  // and Ctrl-Q as flow control.
  EXPECT_EQ(t.c_iflag & (ICRNL | IXON), 0u);
  EXPECT_EQ(t.c_oflag & OPOST, 0u);
  // The device is inherited by a child and is not the door's terminal.
  EXPECT_EQ(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
  EXPECT_EQ(link->ChildSpec(), "fd:" + std::to_string(fd));
}

TEST_F(SerialLink, BytesBothWaysAndCarrierLostWhenTheCallerHangsUp) {
  ScopedEnv env("VORN_COM2", device_);
  std::string error;
  auto link = OpenLinuxLink(1, error);
  ASSERT_TRUE(link) << error;
  OpenCaller();

  // The zero byte must not end the text, and 0xff must arrive single: a serial line does no telnet
  // doubling.
  const std::string to_caller = test::Bin("Welcome\r\n\x00\xff\x1b[0m");
  SendText(*link, to_caller);
  link->Pump();
  EXPECT_EQ(ReadExactly(caller_, to_caller.size()), to_caller);

  WriteAll(caller_, "\x1b[A\r\xff");
  // socat passes the bytes on in its own time, so they may not be there right after the write.
  ASSERT_TRUE(WaitFor([&] { return (link->Status() & kStatusDataReady) != 0; }, link.get()));
  EXPECT_EQ(ReceiveText(*link, 5), "\x1b[A\r\xff");
  EXPECT_NE(link->Status() & kStatusCarrier, 0);

  close(caller_);
  // Marks the descriptor as closed, so that TearDown does not close it a second time.
  caller_ = -1;
  EXPECT_TRUE(WaitFor([&] { return (link->Status() & kStatusCarrier) == 0; }, link.get()));
}

TEST_F(SerialLink, PathThatIsNotATerminalIsRefused) {
  dir_.Write("plain", "x");
  ScopedEnv env("VORN_COM2", dir_.File("plain"));
  std::string error;
  EXPECT_FALSE(OpenLinuxLink(1, error));
  EXPECT_NE(error.find("not a serial device or terminal"), std::string::npos) << error;
}

TEST_F(SerialLink, MissingDeviceIsRefusedWithItsName) {
  ScopedEnv env("VORN_COM2", dir_.File("ttyNONE"));
  std::string error;
  EXPECT_FALSE(OpenLinuxLink(1, error));
  EXPECT_NE(error.find("ttyNONE"), std::string::npos) << error;
}

// Port 199 reads VORN_COM200 but names /dev/ttyS199, because the device numbers count from 0 as
// the ports do. The test relies on that device failing to open, as the name is looked for in the
// error.
TEST(SerialDefault, UnsetNamesTheSerialDeviceOfThePort) {
  ScopedEnv env("VORN_COM200", std::nullopt);
  std::string error;
  EXPECT_FALSE(OpenLinuxLink(199, error));
  EXPECT_NE(error.find("/dev/ttyS199"), std::string::npos) << error;
}

}  // namespace
}  // namespace vorn
