// A web caller: a WebSocket client reaches the door through websockify, the
// gateway that boards put in front of a TCP port, on loopback. The door
// listens raw (the gateway speaks no telnet); the client is a UTF-8 terminal
// that answers the door's question about its character set, sees the bar
// in UTF-8 and chooses with a key.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "e2e/sample_host.h"
#include "support/door_process.h"
#include "support/loopback_port.h"

namespace vorn::test {
namespace {

using SteadyClock = std::chrono::steady_clock;

int MsLeft(SteadyClock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// The gateway, started as a sysop starts it: websockify WS_PORT DOOR_PORT,
// for one connection.
class Gateway {
 public:
  Gateway(int ws_port, int door_port, const std::string& log) {
    const std::string listen = "127.0.0.1:" + std::to_string(ws_port);
    const std::string target = "127.0.0.1:" + std::to_string(door_port);
    pid_ = fork();
    if (pid_ == 0) {
      const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int in = open("/dev/null", O_RDONLY);
      dup2(in, 0);
      dup2(out, 1);
      dup2(out, 2);
      execl(VORN_WEBSOCKIFY, VORN_WEBSOCKIFY, "--run-once", listen.c_str(), target.c_str(),
            static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~Gateway() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  Gateway(const Gateway&) = delete;
  Gateway& operator=(const Gateway&) = delete;

 private:
  pid_t pid_ = -1;
};

// A WebSocket client (RFC 6455) on a TCP connection: the opening handshake,
// masked binary frames out, frames in (answering a ping), the data of the
// data frames collected.
class WebSocketCaller {
 public:
  ~WebSocketCaller() {
    if (fd_ >= 0) close(fd_);
  }

  // Connects (trying until the gateway listens) and shakes hands.
  bool Open(int port, int timeout_ms, std::string& error) {
    const auto deadline = SteadyClock::now() + std::chrono::milliseconds(timeout_ms);
    while (fd_ < 0 && MsLeft(deadline) > 0) {
      const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_port = htons(static_cast<std::uint16_t>(port));
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
        fd_ = fd;
      } else {
        close(fd);
        pollfd none{-1, 0, 0};
        poll(&none, 0, 20);
      }
    }
    if (fd_ < 0) {
      error = "the gateway did not listen";
      return false;
    }
    // The key and its answer are the example of RFC 6455, section 1.3.
    const std::string request = "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                                "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                                "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                                "Sec-WebSocket-Version: 13\r\nSec-WebSocket-Protocol: binary\r\n\r\n";
    if (!WriteAll(request)) {
      error = "the request was not taken";
      return false;
    }
    while (raw_.find("\r\n\r\n") == std::string::npos) {
      if (!ReadSome(MsLeft(deadline))) {
        error = "no answer to the handshake: " + raw_;
        return false;
      }
    }
    const std::size_t end = raw_.find("\r\n\r\n") + 4;
    const std::string answer = raw_.substr(0, end);
    raw_.erase(0, end);
    if (answer.rfind("HTTP/1.1 101", 0) != 0 ||
        answer.find("Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=") == std::string::npos) {
      error = "the handshake was refused: " + answer;
      return false;
    }
    return true;
  }

  // One masked binary frame (the client must mask what it sends).
  bool Send(const std::string& data) {
    std::string frame = "\x82";
    frame += static_cast<char>(0x80 | data.size());  // short frames only
    const std::uint8_t mask[4] = {0x37, 0xFA, 0x21, 0x3D};
    frame.append(reinterpret_cast<const char*>(mask), 4);
    for (std::size_t i = 0; i < data.size(); ++i) frame += static_cast<char>(data[i] ^ mask[i % 4]);
    return WriteAll(frame);
  }

  // Waits until `text` is among the data received after `from`.
  bool WaitFor(const std::string& text, std::size_t from, int timeout_ms) {
    const auto deadline = SteadyClock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
      TakeFrames();
      if (data_.find(text, from) != std::string::npos) return true;
      if (closed_ || MsLeft(deadline) == 0 || !ReadSome(MsLeft(deadline))) return false;
    }
  }

  // Reads until the gateway closes the connection (the door has ended).
  bool WaitForClose(int timeout_ms) {
    const auto deadline = SteadyClock::now() + std::chrono::milliseconds(timeout_ms);
    while (!closed_ && MsLeft(deadline) > 0) {
      if (!ReadSome(MsLeft(deadline))) break;
      TakeFrames();
    }
    TakeFrames();
    return closed_ || eof_;
  }

  const std::string& data() const { return data_; }

 private:
  bool WriteAll(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
      if (n <= 0) return false;
      done += static_cast<std::size_t>(n);
    }
    return true;
  }

  bool ReadSome(int wait_ms) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, wait_ms) <= 0) return false;
    char buf[4096];
    const ssize_t n = recv(fd_, buf, sizeof buf, 0);
    if (n <= 0) {
      eof_ = true;
      return false;
    }
    raw_.append(buf, static_cast<std::size_t>(n));
    return true;
  }

  // Takes the whole frames that have arrived.
  void TakeFrames() {
    for (;;) {
      if (raw_.size() < 2) return;
      const auto* b = reinterpret_cast<const std::uint8_t*>(raw_.data());
      const int opcode = b[0] & 0x0F;
      const bool masked = (b[1] & 0x80) != 0;
      std::uint64_t len = b[1] & 0x7F;
      std::size_t at = 2;
      if (len == 126) {
        if (raw_.size() < 4) return;
        len = (std::uint64_t{b[2]} << 8) | b[3];
        at = 4;
      } else if (len == 127) {
        if (raw_.size() < 10) return;
        len = 0;
        for (int i = 0; i < 8; ++i) len = (len << 8) | b[2 + i];
        at = 10;
      }
      const std::size_t key_at = at;
      if (masked) at += 4;
      if (raw_.size() < at + len) return;
      std::string payload = raw_.substr(at, len);
      if (masked) {
        for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>(payload[i] ^ b[key_at + i % 4]);
      }
      raw_.erase(0, at + len);
      if (opcode == 0 || opcode == 1 || opcode == 2) {
        data_ += payload;
      } else if (opcode == 8) {
        closed_ = true;
      } else if (opcode == 9) {
        std::string pong = "\x8A";
        pong += static_cast<char>(0x80 | payload.size());
        pong.append(4, '\0');  // a zero mask leaves the payload as it is
        WriteAll(pong + payload);
      }
    }
  }

  int fd_ = -1;
  std::string raw_, data_;
  bool closed_ = false, eof_ = false;
};

// Where `text` is well-formed UTF-8 throughout, npos; else the offset of the
// first byte that is not.
std::size_t FirstNonUtf8(const std::string& text) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = s[i];
    const std::size_t len = c < 0x80 ? 1 : c >= 0xC2 && c < 0xE0 ? 2 : c >= 0xE0 && c < 0xF0 ? 3 : c >= 0xF0 && c < 0xF5 ? 4 : 0;
    if (len == 0 || i + len > text.size()) return i;
    for (std::size_t k = 1; k < len; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) return i;
    }
    i += len;
  }
  return std::string::npos;
}

class WebSocketGatewayTest : public SampleDoorTest {};

TEST_F(WebSocketGatewayTest, AWebCallerSeesTheBarInUtf8AndChooses) {
  WriteSample();
  const int door_port = FreeLoopbackPort();
  const int ws_port = FreeLoopbackPort();
  ASSERT_NE(door_port, ws_port);
  caller_line = false;
  // The caller's character set is the terminal's to tell.
  auto door = Start({}, {"RA=" + Ra(), "VORN_CHARSET=auto",
                         "VORN_COM1=listen:127.0.0.1:" + std::to_string(door_port) + ",raw"});
  Gateway gateway(ws_port, door_port, root.File("websockify.log"));
  WebSocketCaller caller;
  std::string error;
  ASSERT_TRUE(caller.Open(ws_port, kTimeout, error)) << error << "\n" << ReadFile(root.File("websockify.log"));

  // The door asks where one character of two UTF-8 bytes leaves the cursor;
  // a UTF-8 terminal has moved one cell, from column 1 to 2.
  ASSERT_TRUE(caller.WaitFor("\x1b[6n", 0, kTimeout)) << caller.data();
  EXPECT_NE(caller.data().find("\xC3\xA9"), std::string::npos) << "the probe's character, in UTF-8";
  const std::size_t answered = caller.data().size();
  ASSERT_TRUE(caller.Send("\x1b[1;2R"));

  ASSERT_TRUE(caller.WaitFor(kBarReady, answered, kTimeout)) << caller.data();
  const std::string screen = caller.data().substr(answered);
  // The title screen's double frame, CP437 CDh, as U+2550; no byte that is
  // not UTF-8, none of a telnet command.
  EXPECT_NE(screen.find("\xE2\x95\x90"), std::string::npos) << screen;
  EXPECT_EQ(FirstNonUtf8(caller.data()), std::string::npos) << caller.data();
  EXPECT_EQ(caller.data().find('\xff'), std::string::npos);

  // A key comes back through the gateway: No, and Enter.
  ASSERT_TRUE(caller.Send("n\r"));
  EXPECT_EQ(door->Wait(kTimeout), 0) << ReadFile(root.File("door.out"));
  EXPECT_TRUE(caller.WaitForClose(kTimeout)) << "the gateway closes the web connection with the door's";
  EXPECT_EQ(FirstNonUtf8(caller.data()), std::string::npos);
  EXPECT_EQ(ReadFile(MenuPath()), PatchedMenu(menu_before, [](int) { return '\x01'; }));
  ExpectRecordWrittenBack();
}

}  // namespace
}  // namespace vorn::test
