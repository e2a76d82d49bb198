// Vote ids: random high bits per call, the process's counter in the low bits, so ids of
// one process never repeat and two clients started together do not share them.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <set>

#include "clientcommon/meetingcore/CVoteInfo.h"
#include "clientcommon/meetingcore/VoteID.h"

namespace {

// The high 16 bits of an id drawn in a child process started now.
uint32_t HighBitsInAChild() {
  int fds[2];
  if (pipe(fds) != 0) return 0;
  const pid_t child = fork();
  if (child == 0) {
    const uint32_t id = NewVoteID();
    const ssize_t written = write(fds[1], &id, sizeof id);
    _exit(written == sizeof id ? 0 : 1);
  }
  close(fds[1]);
  uint32_t id = 0;
  const ssize_t got = read(fds[0], &id, sizeof id);
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_EQ(got, ssize_t(sizeof id));
  return id >> 16;
}

}  // namespace

TEST(VoteId, IdsOfOneProcessDifferAndTheLowBitsCount) {
  const uint32_t first = NewVoteID();
  const uint32_t second = NewVoteID();
  EXPECT_NE(first, second);
  EXPECT_EQ((second & 0xFFFFu), ((first + 1) & 0xFFFFu));
  // New vote records take theirs from the same generator.
  CVoteInfo a, b;
  EXPECT_NE(a.dwVoteID, b.dwVoteID);
  EXPECT_EQ((b.dwVoteID & 0xFFFFu), ((a.dwVoteID + 1) & 0xFFFFu));
}

TEST(VoteId, HighBitsAreDrawnPerCall) {
  // 32 draws of 16 random bits: all equal has a chance of 2^-496.
  std::set<uint32_t> highs;
  for (int i = 0; i < 32; ++i) highs.insert(NewVoteID() >> 16);
  EXPECT_GT(highs.size(), 1u);
}

TEST(VoteId, ProcessesStartedTogetherDrawDifferentHighBits) {
  // Two children forked in the same second inherit the same counter; a time-seeded or
  // unseeded generator gave both the same id. Three pairs: a chance meeting of 16 random
  // bits in all three has a chance of 2^-48.
  int same = 0;
  for (int i = 0; i < 3; ++i) same += HighBitsInAChild() == HighBitsInAChild() ? 1 : 0;
  EXPECT_LT(same, 3);
}
