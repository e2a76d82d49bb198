// The shared block, its named mutex and the named semaphore, across processes
// (shell_peer), and what they refuse.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "platform/winport/NamedSemaphore.h"
#include "platform/winport/SharedMemory.h"
#include "platform/winport/UserShm.h"
#include "tests/support/ChildProcess.h"

namespace shelltest {
namespace {

using winport::NamedMutex;
using winport::SharedMemory;
using winport::SharedMemoryPtr;

// A name no other test or run uses.
std::wstring UniqueName(const char* what) {
  // The process id separates runs going on at the same time and the counter separates names within
  // one run. The text is plain ASCII, so copying it character by character into a wide string is
  // correct.
  static int counter = 0;
  const std::string text = std::string("ShmTest_") + what + "_" + std::to_string(getpid()) + "_" + std::to_string(++counter);
  return std::wstring(text.begin(), text.end());
}

std::string Narrow(const std::wstring& text) { return winport::WideToUtf8(text); }

// Where the kernel keeps the object of that name.
std::string ObjectPath(const std::wstring& name) { return "/dev/shm" + winport::UserObjectName(name); }

// Uses EXPECT because ASSERT needs a function returning void. A block that failed is therefore
// still returned, and the caller's next checks run on it.
SharedMemoryPtr MakeBlock(const std::wstring& name, uint32_t size) {
  SharedMemoryPtr block(new SharedMemory);
  EXPECT_EQ(block->Create(name.c_str(), size), 1) << block->error();
  return block;
}

// The size given by the first creator wins: the peer asks for 64 bytes and gets the existing 4096
// with their content.
TEST(SharedMemoryProcesses, OneNameWithTwoSizesSharesTheFirstBlock) {
  const std::wstring name = UniqueName("sizes");
  SharedMemoryPtr mine = MakeBlock(name, 4096);
  ASSERT_TRUE(mine->IsMapped());
  EXPECT_FALSE(mine->AlreadyExisted());
  EXPECT_EQ(mine->GetSize(), 4096u);
  // Anything but kFailed means the lock is held, so it has to be released below.
  ASSERT_NE(mine->Lock(), NamedMutex::LockResult::kFailed);
  std::strcpy(static_cast<char*>(mine->GetView()), "from-the-first");
  mine->Unlock();

  testsupport::ChildOptions options;
  options.pipes = true;
  testsupport::ChildProcess peer({SHELL_PEER_PATH, "map", Narrow(name), "64"}, options);
  ASSERT_TRUE(peer.Started());
  // Waiting for the peer's line ensures that it has mapped the block before the test goes on.
  EXPECT_EQ(testsupport::ReadLineWithin(peer.out(), 10000), "existed=1 size=4096 text=from-the-first");
  // The peer keeps its mapping until it reads this line, so the test decides when it lets go.
  ASSERT_EQ(write(peer.in(), "q\n", 2), 2);
  EXPECT_EQ(testsupport::ReadLineWithin(peer.out(), 10000), "released");
  EXPECT_EQ(peer.Wait(10000), 0);
  EXPECT_TRUE(std::filesystem::exists(ObjectPath(name))) << "the creator still holds it";
}

TEST(SharedMemoryProcesses, AHolderKilledInsideTheMutexLeavesItRepairable) {
  const std::wstring name = UniqueName("killed");
  SharedMemoryPtr mine = MakeBlock(name, 256);
  testsupport::ChildOptions options;
  options.pipes = true;
  testsupport::ChildProcess peer({SHELL_PEER_PATH, "lock", Narrow(name), "256"}, options);
  ASSERT_EQ(testsupport::ReadLineWithin(peer.out(), 10000), "locked");
  // SIGKILL cannot be caught, so the peer has no chance to unlock and dies as the owner of the
  // mutex.
  ASSERT_TRUE(peer.Signal(SIGKILL));
  // Death by a signal is reported as 128 plus its number, here 128 + 9 = 137.
  EXPECT_EQ(peer.Wait(10000), 128 + SIGKILL);
  // kOwnerDied still means that the caller now holds the mutex, with the hint that the data may be
  // half written. It must be unlocked like any other lock, and the next Lock is then an ordinary
  // one.
  EXPECT_EQ(mine->Lock(), NamedMutex::LockResult::kOwnerDied);
  mine->Unlock();
  EXPECT_EQ(mine->Lock(), NamedMutex::LockResult::kLocked) << "repaired once";
  mine->Unlock();
}

TEST(SharedMemoryProcesses, AfterBothReleaseTheNamesAreGone) {
  const std::wstring name = UniqueName("gone");
  SharedMemoryPtr mine = MakeBlock(name, 128);
  testsupport::ChildOptions options;
  options.pipes = true;
  testsupport::ChildProcess peer({SHELL_PEER_PATH, "map", Narrow(name), "128"}, options);
  // The first 18 characters are exactly "existed=1 size=128"; the text behind them is of no
  // interest here.
  ASSERT_EQ(testsupport::ReadLineWithin(peer.out(), 10000).substr(0, 18), "existed=1 size=128");
  ASSERT_EQ(write(peer.in(), "q\n", 2), 2);
  EXPECT_EQ(peer.Wait(10000), 0);
  // The peer's release must not remove the names while the creator is still using them; they go
  // with the reset below.
  EXPECT_TRUE(std::filesystem::exists(ObjectPath(name)));
  EXPECT_TRUE(std::filesystem::exists(ObjectPath(name + L"Mutex")));
  mine.reset();
  EXPECT_FALSE(std::filesystem::exists(ObjectPath(name)));
  EXPECT_FALSE(std::filesystem::exists(ObjectPath(name + L"Mutex")));
}

// Both the block and its mutex must be readable and writable by the owner and by nobody else, mode
// 0600.
TEST(SharedMemory, ObjectsArePrivateToTheUser) {
  const std::wstring name = UniqueName("mode");
  SharedMemoryPtr mine = MakeBlock(name, 64);
  for (const std::wstring& object : {name, name + L"Mutex"}) {
    const auto mode = std::filesystem::status(ObjectPath(object)).permissions();
    EXPECT_EQ(mode, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write) << Narrow(object);
  }
}

// Makes an object by hand, as another program could, open to every account.
void PlantOpenObject(const std::wstring& name, size_t size) {
  const std::string object = winport::UserObjectName(name);
  // O_EXCL makes the call fail if the name exists, so the object is certainly the one planted
  // here.
  const int fd = shm_open(object.c_str(), O_RDWR | O_CREAT | O_EXCL, 0666);
  ASSERT_GE(fd, 0);
  // The process's umask may have taken bits away from the 0666 above; fchmod sets them regardless.
  fchmod(fd, 0666);
  ASSERT_EQ(ftruncate(fd, static_cast<off_t>(size)), 0);
  // Closing the descriptor leaves the object in place under its name until shm_unlink.
  close(fd);
}

TEST(SharedMemory, RefusesWhatItCannotTrust) {
  struct Case {
    const char* what;
    std::wstring plantBlock;  // made open to all before the map
    std::wstring plantMutex;
    std::wstring name;
    uint32_t size;
  };
  const std::wstring open = UniqueName("openblock");
  const std::wstring openMutex = UniqueName("openmutex");
  const std::wstring wrongMutex = UniqueName("sizedmutex");
  // The object name is a slash, the prefix and the "x", so two characters are taken off. For user
  // id 1000 "/1000_x" has 7 and the prefix "1000_" has 5.
  const size_t prefix = winport::UserObjectName(L"x").size() - 2;  // "<uid>_"
  // The longest name that still gives 255 bytes with the prefix: 250 characters for a prefix of 5.
  // One more "n" makes 256 and must be refused.
  const std::wstring longest(255 - prefix, L'n');
  const Case cases[] = {
      {"a block another account may open", open, L"", open, 64},
      {"a mutex another account may open: the map fails with it", L"", openMutex + L"Mutex", openMutex, 64},
      {"a name over 255 bytes with the user prefix", L"", L"", longest + L"n", 64},
      {"a name with a slash", L"", L"", L"a/b", 64},
      {"an empty name", L"", L"", L"", 64},
      {"size 0 for a new block", L"", L"", UniqueName("zero"), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.plantBlock.empty()) PlantOpenObject(c.plantBlock, 64);
    if (!c.plantMutex.empty()) PlantOpenObject(c.plantMutex, 64);
    SharedMemoryPtr block(new SharedMemory);
    // Every refusal looks the same to the caller: Create gives 0, there is no view, and error()
    // says why.
    EXPECT_EQ(block->Create(c.name.c_str(), c.size), 0);
    EXPECT_FALSE(block->IsMapped());
    EXPECT_EQ(block->GetView(), nullptr);
    EXPECT_FALSE(block->error().empty());
    // The planted objects belong to the test, so it removes them itself.
    if (!c.plantBlock.empty()) shm_unlink(winport::UserObjectName(c.plantBlock).c_str());
    if (!c.plantMutex.empty()) shm_unlink(winport::UserObjectName(c.plantMutex).c_str());
  }
  // A mutex object of another size is not ours to use either.
  PlantOpenObject(wrongMutex + L"Mutex", 8);
  // With the mode corrected the size is the one thing left to object to, which the error text then
  // has to name.
  chmod(ObjectPath(wrongMutex + L"Mutex").c_str(), 0600);
  SharedMemoryPtr block(new SharedMemory);
  EXPECT_EQ(block->Create(wrongMutex.c_str(), 64), 0);
  EXPECT_NE(block->error().find("size"), std::string::npos) << block->error();
  shm_unlink(winport::UserObjectName(wrongMutex + L"Mutex").c_str());
  EXPECT_FALSE(std::filesystem::exists(ObjectPath(wrongMutex))) << "no block is left behind";
  // The longest name that fits maps.
  const std::wstring fits = longest.substr(0, longest.size() - 5);  // "Mutex" must fit too
  SharedMemoryPtr ok(new SharedMemory);
  EXPECT_EQ(ok->Create(fits.c_str(), 64), 1) << ok->error();
}

// Both handles work on one count: two posts through b, one taken by a's Wait(0), one by Drain,
// which returns how many it took, and then Wait(20) runs out of time.
TEST(NamedSemaphore, CountsPostsAcrossHandlesAndTimesOut) {
  const std::wstring name = UniqueName("sem");
  winport::NamedSemaphore a, b;
  ASSERT_TRUE(a.Open(name)) << a.error();
  ASSERT_TRUE(b.Open(name)) << b.error();
  EXPECT_TRUE(a.Created());
  EXPECT_FALSE(b.Created());
  EXPECT_TRUE(b.Post());
  EXPECT_TRUE(b.Post());
  EXPECT_TRUE(a.Wait(0));
  EXPECT_EQ(a.Drain(), 1);
  EXPECT_FALSE(a.Wait(20));
  // b is still open here, yet the name disappears: it goes with the handle that created it.
  a.Close();
  EXPECT_FALSE(std::filesystem::exists(ObjectPath(name)));
}

// A reader keeps the names a writer made, but a block it made itself and nobody took
// over goes with it: each channel is 64 MiB of committed memory.
TEST(SharedMemory, AKeptNameGoesUnlessAnotherObjectTookIt) {
  const std::wstring alone = UniqueName("keptalone");
  const std::wstring taken = UniqueName("kepttaken");
  // Each round plays a reader that comes first and makes the objects itself. In the second round a
  // writer replaces them, and the reader must then leave the writer's names alone.
  for (const std::wstring& name : {alone, taken}) {
    winport::SharedMemoryPtr reader(new winport::SharedMemory);
    // Set before Create, as with the semaphore below, so the object knows from the start that it
    // is to keep its names.
    reader->KeepNames(true);
    ASSERT_EQ(reader->Create(name.c_str(), 4096), 1);
    winport::NamedSemaphore semaphore;
    semaphore.KeepName(true);
    ASSERT_TRUE(semaphore.Open(name + L"Sem"));
    winport::SharedMemoryPtr writer;
    winport::NamedSemaphore writerSemaphore;
    if (name == taken) {
      // What a writer does: names a crashed run left are removed and made again.
      winport::UnlinkUserObject(name);
      winport::UnlinkUserObject(name + L"Mutex");
      winport::UnlinkUserObject(name + L"Sem");
      writer.reset(new winport::SharedMemory);
      ASSERT_EQ(writer->Create(name.c_str(), 4096), 1);
      ASSERT_TRUE(writerSemaphore.Open(name + L"Sem"));
    }
    // The reader has to tell whether the name still leads to its own object. If so it removes it,
    // and if another object has it now the name stays.
    reader.reset();
    semaphore.Close();
    const bool kept = name == taken;
    EXPECT_EQ(std::filesystem::exists(ObjectPath(name)), kept) << ObjectPath(name);
    EXPECT_EQ(std::filesystem::exists(ObjectPath(name + L"Mutex")), kept);
    EXPECT_EQ(std::filesystem::exists(ObjectPath(name + L"Sem")), kept);
    // The writer did not ask to keep its names, so they go with it. In the first round there is no
    // writer, and both calls have nothing to release.
    writer.reset();
    writerSemaphore.Close();
    EXPECT_FALSE(std::filesystem::exists(ObjectPath(name)));
    EXPECT_FALSE(std::filesystem::exists(ObjectPath(name + L"Sem")));
  }
}

}  // namespace
}  // namespace shelltest
