/*
 * Drives the descriptor streams over real pipes and in-memory blocks. Input streams get their
 * bytes through setBlock and must stop at the block's end; output streams hold small items back
 * until a flush or a full buffer, and throw when the descriptor stays full or has lost its reader.
 * The pipe helper owns both ends, and the draining helper returns what has arrived without
 * waiting, so the tests can compare exactly what reached the descriptor.
 */
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "rdr/Exception.h"
#include "rdr/FdInStream.h"
#include "rdr/FdOutStream.h"

namespace {

// Closes whichever ends are not -1. A test that closes an end itself must set it to -1, or the
// number would be closed twice.
struct Pipe {
  Pipe() { EXPECT_EQ(pipe(fds), 0); }
  ~Pipe() {
    if (fds[0] >= 0) close(fds[0]);
    if (fds[1] >= 0) close(fds[1]);
  }
  int fds[2] = {-1, -1};
};

std::string ReadAvailable(int fd) {
  // Without O_NONBLOCK the last read would wait for more, since the write end is usually still
  // open; with it, an empty pipe ends the loop.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  std::string got;
  char buffer[4096];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof(buffer))) > 0) got.append(buffer, size_t(n));
  return got;
}

}  // namespace

// The host's and viewer's stream: only the block, never the descriptor behind it.
TEST(FdInStream, AnItemPastTheBlockEndsTheStreamWithoutReadingTheDescriptor) {
  Pipe p;
  // These bytes are ready to read, so a stream that fell back to the descriptor would succeed
  // instead of throwing.
  ASSERT_EQ(write(p.fds[1], "descriptor bytes", 16), 16);
  const rdr::U8 block[] = {1, 2, 3};
  struct Case {
    const char* what;
    void (*read)(rdr::FdInStream&);
  };
  const Case cases[] = {
      {"readUInt32", [](rdr::FdInStream& in) { in.readUInt32(); }},
      {"skip", [](rdr::FdInStream& in) { in.skip(4); }},
      {"readBytes", [](rdr::FdInStream& in) {
         rdr::U8 out[2000];
         in.readBytes(out, sizeof(out));
       }},
  };
  for (const Case& c : cases) {
    rdr::FdInStream in(p.fds[0], -1, 8192, false);
    in.setBlock(block, sizeof(block));
    EXPECT_THROW(c.read(in), rdr::EndOfStream) << c.what;
    // Nothing read beyond the block.
    EXPECT_LE(in.ptr, block + sizeof(block)) << c.what;
  }
  EXPECT_EQ(ReadAvailable(p.fds[0]), "descriptor bytes");
}

TEST(FdInStream, TheHostsOneByteBufferRefusesWiderItemsPastTheBlock) {
  const rdr::U8 block[] = {1, 2, 3, 4, 5};
  rdr::FdInStream in(0, -1, 1, false);
  in.setBlock(block, sizeof(block));
  // Takes four of the five bytes. The two-byte read that follows does not fit what is left and is
  // wider than the one-byte buffer, so it is refused for its size and not as the end of the
  // stream.
  EXPECT_EQ(in.readUInt32(), 0x01020304u);
  try {
    in.readUInt16();
    FAIL() << "no exception";
  } catch (const rdr::EndOfStream&) {
    FAIL() << "EndOfStream instead of the item size refusal";
  } catch (const rdr::Exception& e) {
    EXPECT_STREQ(e.str(), "FdInStream overrun: max itemSize exceeded");
  }
  // The refused read consumed nothing: the fifth byte is still there.
  EXPECT_EQ(in.readUInt8(), 5u);
  EXPECT_THROW(in.readUInt8(), rdr::EndOfStream);
  // Offsets run on across blocks.
  const rdr::U8 next[] = {9};
  in.setBlock(next, 1);
  EXPECT_EQ(in.pos(), 5u);
  EXPECT_EQ(in.readUInt8(), 9u);
  EXPECT_EQ(in.pos(), 6u);
}

TEST(FdOutStream, SmallWritesAreBufferedUntilFlushAndBulkWritesGoStraightOut) {
  Pipe p;
  rdr::FdOutStream out(p.fds[1], 1000, 64);
  // Written high byte first, this is "ABCD"; four bytes stay in the 64-byte buffer until the
  // flush.
  out.writeUInt32(0x41424344);
  EXPECT_EQ(ReadAvailable(p.fds[0]), "");
  out.flush();
  EXPECT_EQ(ReadAvailable(p.fds[0]), "ABCD");
  // More than the buffer: each overrun writes what was buffered.
  for (int i = 0; i < 100; ++i) out.writeUInt8(rdr::U8('a' + i % 26));
  out.flush();
  EXPECT_EQ(ReadAvailable(p.fds[0]).size(), 100u);
  const std::string bulk(3000, 'z');
  // The buffered byte has to leave before the bulk data or the order would be wrong. No flush
  // follows, so the bulk write must send both by itself.
  out.writeUInt8('<');
  out.writeBytes(bulk.data(), bulk.size());
  EXPECT_EQ(ReadAvailable(p.fds[0]), "<" + bulk);
  EXPECT_EQ(out.length(), 4u + 100u + 1u + 3000u);
}

TEST(FdOutStream, AFullDescriptorTimesOutAndAClosedReaderIsASystemException) {
  Pipe p;
  fcntl(p.fds[1], F_SETFL, fcntl(p.fds[1], F_GETFL) | O_NONBLOCK);
  const std::string chunk(65536, 'x');
  // Fills the pipe until a write fails; the errno check then confirms that it stopped because the
  // pipe is full.
  while (write(p.fds[1], chunk.data(), chunk.size()) > 0) {
  }
  ASSERT_EQ(errno, EAGAIN);
  {
    rdr::FdOutStream out(p.fds[1], 50, 16);
    const std::string bulk(2048, 'y');
    EXPECT_THROW(out.writeBytes(bulk.data(), bulk.size()), rdr::TimedOut);
  }
  close(p.fds[0]);
  // Keeps the destructor from closing the read end again.
  p.fds[0] = -1;
  rdr::FdOutStream out(p.fds[1], 50, 16);
  const std::string bulk(2048, 'y');
  // SIGPIPE is ignored: the process lives on and the failure is an exception.
  try {
    out.writeBytes(bulk.data(), bulk.size());
    FAIL() << "no exception";
  } catch (const rdr::SystemException& e) {
    EXPECT_EQ(e.err, EPIPE);
    EXPECT_EQ(std::string(e.str()).rfind("write: ", 0), 0u) << e.str();
  }
}
