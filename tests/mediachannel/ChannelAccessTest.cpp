#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/winport/UserShm.h"
#include "tests/mediachannel/ChannelTestKit.h"
#include "tests/support/TestChannels.h"
#include "windows/common/mediachannel/ChannelLayout.h"
#include "windows/common/mediachannel/ChannelReader.h"
#include "windows/common/mediachannel/OutputStream.h"

using namespace channeltest;

namespace {

constexpr uid_t kNobody = 65534;

TEST(MediaChannelAccess, AnotherAccountCannotOpenTheChannel) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another account";
  meetingcore::OutputStream writer;
  const uint32_t port = UniquePort();
  ASSERT_EQ(writer.Open(2, port), 0u);
  for (const std::wstring& name : {mediachannel::MappingName(2, port), mediachannel::SemaphoreName(2, port)}) {
    const std::string command =
        "setpriv --reuid=nobody --regid=nogroup --clear-groups sh -c 'exec 3<>" + ShmPath(name) + "' 2>/dev/null";
    EXPECT_NE(std::system(command.c_str()), 0) << ShmPath(name);
  }
  // The same command as this account does open it: the refusal above is the mode's.
  const std::string own = "sh -c 'exec 3<>" + ShmPath(mediachannel::MappingName(2, port)) + "'";
  EXPECT_EQ(std::system(own.c_str()), 0);
}

TEST(MediaChannelAccess, ANameAnotherAccountMadeIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to make an object of another account";
  CaptureLog();
  const uint32_t port = UniquePort();
  const std::string object = winport::UserObjectName(mediachannel::MappingName(6, port));
  const int fd = shm_open(object.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(fchown(fd, kNobody, kNobody), 0);
  ASSERT_EQ(ftruncate(fd, mediachannel::TotalSize(6)), 0);
  close(fd);
  mediachannel::ChannelReader reader;
  EXPECT_FALSE(reader.Open(6, port));
  EXPECT_TRUE(LogHas("mapping of channel 6 failed")) << (LogLines().empty() ? "" : LogLines().back());
  EXPECT_EQ(shm_unlink(object.c_str()), 0) << "the reader left the other account's object alone";
  reader.Close();
  mediachannel::UnlinkPortNames(port);
}

// Kelpdesk's readers made a channel's objects (no writer yet) and let them go: the push
// ended and they closed, or that Kelpdesk exited and another was started on the same
// link. Another account that watches /dev/shm tries to make the same names for the
// link's next push. The names stay this account's, and the next push's reader opens them.
TEST(MediaChannelAccess, NamesAReaderMadeStayItsAccountsAfterItLetsThemGo) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another account";
  for (const bool exits : {false, true}) {
    SCOPED_TRACE(exits ? "the process that made them exits" : "the reader closes");
    const uint32_t port = UniquePort();
    mediachannel::SetChannelToken(port, mediachannel::FreshChannelToken(port));
    const std::vector<std::string> names = {winport::UserObjectName(mediachannel::SemaphoreName(5, port)),
                                            winport::UserObjectName(mediachannel::MappingName(5, port)),
                                            winport::UserObjectName(mediachannel::MappingName(5, port) + L"Mutex")};
    if (exits) {
      const pid_t maker = fork();
      ASSERT_GE(maker, 0);
      if (maker == 0) {
        mediachannel::ChannelReader first;
        const bool opened = first.Open(5, port);
        first.Close();
        std::exit(opened ? 0 : 1);  // a clean exit, static objects ended
      }
      int status = -1;
      ASSERT_EQ(waitpid(maker, &status, 0), maker);
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    } else {
      mediachannel::ChannelReader first;
      ASSERT_TRUE(first.Open(5, port));
    }
    const pid_t squatter = fork();
    ASSERT_GE(squatter, 0);
    if (squatter == 0) {
      if (setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(100);
      int made = 0;
      for (const std::string& name : names) {
        const int fd = shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
        if (fd >= 0) {
          ++made;
          close(fd);
        }
      }
      _exit(made);
    }
    int status = -1;
    ASSERT_EQ(waitpid(squatter, &status, 0), squatter);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "names the other account made first";
    mediachannel::ChannelReader next;
    EXPECT_TRUE(next.Open(5, port)) << "the next push reads the channel";
    next.Close();
    for (const std::string& name : names) {
      struct stat st {};
      if (stat(("/dev/shm" + name).c_str(), &st) == 0) {
        EXPECT_EQ(st.st_uid, 0u) << name;
      }
    }
    // Once the link is gone the process that holds them lets them go.
    if (!exits) {
      mediachannel::DropHeldChannelObjects();
      for (const std::string& name : names) {
        EXPECT_FALSE(std::filesystem::exists("/dev/shm" + name)) << name << " left after the link";
      }
    }
    mediachannel::UnlinkPortNames(port);
    for (const std::string& name : names) shm_unlink(name.c_str());
    mediachannel::SetChannelToken(port, "");
  }
}

// A link's token is part of every name of its port, and a fresh token is one none of
// whose names anybody has made.
TEST(MediaChannelAccess, ALinksTokenIsPartOfEveryNameOfItsPort) {
  const uint32_t port = UniquePort();
  const std::wstring plain = mediachannel::MappingName(2, port);
  const std::string token = mediachannel::FreshChannelToken(port);
  ASSERT_EQ(token.size(), 16u);
  EXPECT_TRUE(mediachannel::IsChannelToken(token));
  EXPECT_NE(mediachannel::FreshChannelToken(port), token) << "each link draws its own";
  mediachannel::SetChannelToken(port, token);
  const std::wstring wide(token.begin(), token.end());
  EXPECT_EQ(mediachannel::MappingName(2, port), plain + L"_" + wide);
  EXPECT_EQ(mediachannel::SemaphoreName(5, port), L"Global\\SemStream5_" + std::to_wstring(port) + L"_" + wide);
  EXPECT_EQ(mediachannel::RecordMappingName(port), L"MemScreenRecord" + std::to_wstring(port) + L"_" + wide);
  meetingcore::OutputStream writer;
  ASSERT_EQ(writer.Open(2, port), 0u);
  mediachannel::ChannelReader reader;
  EXPECT_TRUE(reader.Open(2, port));
  EXPECT_TRUE(winport::UserObjectExists(mediachannel::MappingName(2, port)));
  EXPECT_FALSE(winport::UserObjectExists(plain)) << "nothing under the name without the token";
  reader.Close();
  writer.Close();
  mediachannel::UnlinkPortNames(port);
  mediachannel::SetChannelToken(port, "");
  for (const char* bad : {"", "ABC", "a/b", "0123456789abcdef0123456789abcdef0"})
    EXPECT_FALSE(mediachannel::IsChannelToken(bad)) << bad;
}

// A test that dies leaves its channels in /dev/shm; the next run of any test program
// removes them, whether their port had a link's token or not.
TEST(MediaChannelAccess, ChannelsATestLeftAreRemovedWithOrWithoutAToken) {
  for (const bool withToken : {false, true}) {
    const uint32_t port = UniquePort();
    if (withToken) mediachannel::SetChannelToken(port, mediachannel::FreshChannelToken(port));
    meetingcore::OutputStream writer;
    ASSERT_EQ(writer.Open(2, port), 0u);
    const std::string mapping = ShmPath(mediachannel::MappingName(2, port));
    ASSERT_TRUE(std::filesystem::exists(mapping));
    EXPECT_GE(testsupport::RemoveTestChannelNames(true), 3) << "the mapping, its mutex and its semaphore";
    EXPECT_FALSE(std::filesystem::exists(mapping)) << mapping;
    EXPECT_FALSE(std::filesystem::exists(mapping + "Mutex")) << mapping;
    EXPECT_FALSE(std::filesystem::exists(ShmPath(mediachannel::SemaphoreName(2, port)))) << mapping;
    writer.Close();
    mediachannel::SetChannelToken(port, "");
  }
}

// On a /dev/shm with too little room the writer's Open fails at once; without the pages
// committed it would map and then die of SIGBUS on its first large write.
TEST(MediaChannelAccess, AFullShmFailsOpenNotALaterWrite) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root for a mount namespace";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", "/dev/shm", "tmpfs", 0, "size=8m,mode=1777") != 0) {
      _exit(10);
    }
    meetingcore::OutputStream writer;
    if (writer.Open(3, UniquePort()) == 0) {
      std::string frame(16 * 1024 * 1024, 'x');
      writer.Write(3, 0, frame.data(), static_cast<uint32_t>(frame.size()), 0, 0);
      _exit(1);  // opened on a /dev/shm that cannot hold it
    }
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  ASSERT_NE(WEXITSTATUS(status), 10) << "no mount namespace here";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
