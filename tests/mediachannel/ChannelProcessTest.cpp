#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <thread>
#include <vector>

#include "tests/mediachannel/ChannelTestKit.h"
#include "windows/common/mediachannel/ChannelReader.h"
#include "windows/common/mediachannel/OutputStream.h"

using namespace channeltest;
using mediachannel::ChannelReader;
using mediachannel::Descriptor;

namespace {

constexpr uint32_t kFrames = 2500;
constexpr uint32_t kLargest = 3 * 1024 * 1024;

// The client's side in a process of its own: numbered frames of random sizes, each sent
// again after a pause when the reader is a ring behind, so that every one arrives.
[[noreturn]] void WriteFrames(uint32_t port, int readyFd, int goFd) {
  // A test process killed on its time-out takes the writer with it; what names it left
  // carry the test process's id and go at the next run.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  meetingcore::OutputStream writer;
  const char ready = writer.Open(3, port) == 0 ? 'y' : 'n';
  if (write(readyFd, &ready, 1) != 1 || ready != 'y') _exit(2);
  char go = 0;
  if (read(goFd, &go, 1) != 1) _exit(3);
  std::mt19937 sizes(185);
  std::uniform_int_distribution<uint32_t> size(1, kLargest);
  std::vector<uint8_t> frame(kLargest);
  for (uint32_t n = 0; n < kFrames; ++n) {
    const uint32_t length = size(sizes);
    FillFrame(n, frame.data(), length);
    const uint32_t crc = Crc(frame.data(), length);
    for (;;) {
      const uint64_t dropped = writer.DroppedFrames();
      writer.Write(3, 0, frame.data(), length, n, crc);
      if (writer.DroppedFrames() == dropped) break;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }
  // The names go with the writer: stay until the reader says it has everything.
  if (read(goFd, &go, 1) != 1) _exit(4);
  writer.Close();  // _exit runs no destructors
  _exit(0);
}

TEST(MediaChannelProcesses, NumberedFramesArriveIntactAcrossTheWraps) {
  const uint32_t port = UniquePort();
  int ready[2], go[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(go), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) WriteFrames(port, ready[1], go[0]);
  // A failed assertion leaves the writer retrying its frame: it is stopped, and the names
  // it made (this process's port) go when the program ends.
  struct Writer {
    ~Writer() {
      if (waitpid(pid, nullptr, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
      }
      for (int fd : fds) close(fd);
    }
    pid_t pid;
    int fds[4];
  } writer{child, {ready[0], ready[1], go[0], go[1]}};
  char answer = 0;
  ASSERT_EQ(read(ready[0], &answer, 1), 1);
  ASSERT_EQ(answer, 'y');
  ChannelReader reader;
  ASSERT_TRUE(reader.Open(3, port));
  ASSERT_EQ(write(go[1], "g", 1), 1);

  std::mt19937 sizes(185);
  std::uniform_int_distribution<uint32_t> size(1, kLargest);
  uint32_t ringWraps = 0;
  uint32_t lastOffset = 0;
  for (uint32_t n = 0; n < kFrames; ++n) {
    Descriptor d;
    const uint8_t* data = nullptr;
    ASSERT_EQ(reader.Take(10'000, &d, &data), ChannelReader::Next::kFrame) << "frame " << n;
    ASSERT_EQ(d.userId, n);
    ASSERT_EQ(d.length, size(sizes)) << "frame " << n;
    ASSERT_LE(uint64_t{d.offset} + d.length, reader.dataSize()) << "frame " << n << " split at the ring's end";
    ASSERT_EQ(Crc(data, d.length), d.sizeWord) << "frame " << n;
    if (d.offset < lastOffset) ++ringWraps;
    lastOffset = d.offset;
    reader.Done();
  }
  EXPECT_GT(ringWraps, 10u);
  EXPECT_EQ(Cursor(reader.base()), kFrames % 1000);
  ASSERT_EQ(write(go[1], "d", 1), 1);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
