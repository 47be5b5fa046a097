// The door program on a multi-line sample host where other nodes, and the
// host's users, can put anything in the files the door shares with them: a
// link planted in the directory every node writes, a message file with a
// line that never ends, the caller's record swapped for a link while the
// call runs. The door shows and writes only what is its own, and the call
// ends in order.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "e2e/sample_host.h"

namespace vorn::test {
namespace {

namespace fs = std::filesystem;

using SharedFilesDoorTest = SampleDoorTest;

TEST_F(SharedFilesDoorTest, LinksPlantedInTheNodeFilesDirectoryAreNeitherWrittenNorShown) {
  node_dir = Ra() + "/NODE1";
  WriteSample("--remote --multi-line --node 1");
  // Another node's caller makes this node's activity file a link to a file
  // of some length, and its message file a link to a private file.
  const std::string someone(3400, 's');
  root.Write("someone.dat", someone);
  root.Write("private.txt", "TOP SECRET\r\n");
  fs::create_symlink(root.File("someone.dat"), Ra() + "/SEMA/USERDOES.1");
  fs::create_symlink(root.File("private.txt"), Ra() + "/SEMA/NODE1.RA");

  auto door = Start();
  ASSERT_TRUE(door->WaitFor(kBarReady, kTimeout)) << door->Received();
  EXPECT_EQ(door->Received().find("TOP SECRET"), std::string::npos) << "the private file was shown";
  // While the call runs, the activity file is the door's own file.
  const std::string activity = Ra() + "/SEMA/USERDOES.1";
  EXPECT_FALSE(fs::is_symlink(activity));
  EXPECT_EQ(ReadFile(activity), "Using a door created with VORN v3.00\r\n");
  EXPECT_EQ(ReadFile(root.File("someone.dat")), someone);

  door->Send("n\r");
  EXPECT_EQ(door->Wait(kTimeout), 0);
  EXPECT_FALSE(fs::exists(activity)) << "the door's own activity file stays";
  EXPECT_EQ(ReadFile(root.File("someone.dat")), someone);
  EXPECT_EQ(ReadFile(root.File("private.txt")), "TOP SECRET\r\n");
  EXPECT_TRUE(fs::is_symlink(Ra() + "/SEMA/NODE1.RA")) << "another node's link is not the door's to remove";
  ExpectRecordWrittenBack();
}

// A message file of one line that never ends (sparse, 256 MiB): the door
// shows the line cut as any long line, removes the file and the call goes
// on; its memory stays that of any call, so the next call is not hurt.
TEST_F(SharedFilesDoorTest, AMessageLineWithNoEndCostsNoMemoryAndTheFileGoes) {
  node_dir = Ra() + "/NODE1";
  WriteSample("--remote --multi-line --node 1");
  const std::string messages = Ra() + "/SEMA/NODE1.RA";
  {
    const int fd = open(messages.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(pwrite(fd, "From node 2: ", 13, 0), 13);
    ASSERT_EQ(ftruncate(fd, 256l << 20), 0);
    ASSERT_EQ(pwrite(fd, "\r\nThe end.\r\n", 12, 256l << 20), 12);
    close(fd);
  }
  auto door = Start();
  ASSERT_TRUE(door->WaitFor(kBarReady, kTimeout)) << door->Received();
  EXPECT_NE(door->Received().find("From node 2: \r\nThe end.\r\n"), std::string::npos);
  EXPECT_FALSE(fs::exists(messages));
  door->Send("n\r");
  EXPECT_EQ(door->Wait(kTimeout), 0);
  ExpectRecordWrittenBack();
  // Far below the line's length (a door that kept the line took twice it).
  EXPECT_LT(door->PeakMemoryKib(), 128 * 1024) << door->PeakMemoryKib() << " KiB";
}

// The caller's record is swapped for a link to a file outside the host's
// tree while the call runs: the door writes the record into neither, says
// so in the log and on the line, and ends with exit code 0.
TEST_F(SharedFilesDoorTest, TheCallersRecordSwappedForALinkIsNotWrittenThrough) {
  WriteSample("--remote");
  const std::string outside(2363 + 100, 'o');
  root.Write("outside.dat", outside);
  auto door = Start();
  ASSERT_TRUE(door->WaitFor(kBarReady, kTimeout)) << door->Received();
  fs::rename(ExitInfoPath(), Ra() + "/EXITINFO.OLD");
  fs::create_symlink(root.File("outside.dat"), ExitInfoPath());

  door->Send("n\r");
  EXPECT_EQ(door->Wait(kTimeout), 0);
  EXPECT_EQ(ReadFile(root.File("outside.dat")), outside) << "the record went through the link";
  EXPECT_NE(door->Received().find("Error while opening: "), std::string::npos) << door->Received();
  EXPECT_NE(Log().find("The caller's record was not written back to "), std::string::npos) << Log();
  EXPECT_NE(Log().find("no longer the file the record was read from"), std::string::npos) << Log();
}

// Another program holds the caller's record for itself when the door ends
// (a tool reading it deny-all): the door cannot write the record back, and
// its log says so, with the reason, besides the message on the line.
TEST_F(SharedFilesDoorTest, AWriteBackThatIsRefusedIsLogged) {
  WriteSample("--remote");
  auto door = Start();
  ASSERT_TRUE(door->WaitFor(kBarReady, kTimeout)) << door->Received();
  const int held = open(ExitInfoPath().c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(held, 0);
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  ASSERT_EQ(fcntl(held, F_OFD_SETLK, &fl), 0);
  door->Send("n\r");
  EXPECT_EQ(door->Wait(kTimeout), 0);
  close(held);
  EXPECT_EQ(ReadFile(ExitInfoPath()), exitinfo_before);
  EXPECT_NE(Log().find("The caller's record was not written back to "), std::string::npos) << Log();
  EXPECT_NE(Log().find("another program has it open"), std::string::npos) << Log();
}

}  // namespace
}  // namespace vorn::test
