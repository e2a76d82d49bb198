/*
 * Drives the shared-memory channels from both ends inside one process, and writes into the mapping
 * directly to set header words and descriptors that ordinary use would not produce. The tests push
 * frames through a writer, then check what the reader's Take returns or what the cursor, the count
 * and the descriptors hold. A frame taken must be given back with Done, which moves the cursor on
 * and frees its room for the writer. The tests of names look at the objects under /dev/shm, and
 * the last test covers the recording channel, whose chunks lie in slots of a fixed size.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "platform/winport/UserShm.h"
#include "tests/mediachannel/ChannelTestKit.h"
#include "windows/common/mediachannel/ChannelLayout.h"
#include "windows/common/mediachannel/ChannelReader.h"
#include "windows/common/mediachannel/OutputStream.h"
#include "windows/common/mediachannel/ScreenRecordAudioWriter.h"

using namespace channeltest;
using mediachannel::ChannelReader;
using mediachannel::Descriptor;
using meetingcore::OutputStream;

namespace {

// A writer and a reader of one channel, the writer first as the client opens it.
struct Channel {
  // EXPECT, because the ASSERT macros return from the function they stand in and do not compile in
  // a constructor. A failed open is therefore reported while the test runs on.
  Channel(uint8_t type, uint32_t port) {
    EXPECT_EQ(writer.Open(type, port), 0u);
    EXPECT_TRUE(reader.Open(type, port));
  }
  // The reader's mapping is the same memory the writer uses, so a header word set through this
  // pointer is what both ends see next.
  void* view() const { return reader.base(); }
  void Write(uint8_t typeByte, const std::vector<uint8_t>& frame, uint32_t userId = 0) {
    writer.Write(typeByte, 0, frame.data(), static_cast<uint32_t>(frame.size()), userId, 0);
  }
  // The count is the index after the newest descriptor, so this steps one back around the ring of
  // 1000: a count of 1 gives 1000 % 1000 = 0, and a count of 1000 gives 1999 % 1000 = 999. It
  // means something only after a frame was accepted.
  Descriptor Last() const { return mediachannel::LoadDescriptor(view(), (Count(view()) + 999) % 1000); }
  // Declared before the reader and so destroyed after it: the reader has let go by the time the
  // writer removes the names.
  OutputStream writer;
  ChannelReader reader;
};

// The object name is a slash, the effective user id, a dot and the channel's own name, so channels
// of two users on the same port do not meet.
TEST(MediaChannelNames, PortAndTypeNameTheObjectsOfTheUser) {
  const std::string uid = std::to_string(geteuid());
  EXPECT_EQ(winport::UserObjectName(mediachannel::MappingName(2, 9096)), "/" + uid + ".MemStream2_9096");
  EXPECT_EQ(winport::UserObjectName(mediachannel::SemaphoreName(2, 9096)), "/" + uid + ".SemStream2_9096");
  EXPECT_EQ(winport::UserObjectName(mediachannel::MappingName(2, 9096) + L"Mutex"),
            "/" + uid + ".MemStream2_9096Mutex");
  EXPECT_EQ(winport::UserObjectName(mediachannel::RecordSemaphoreName(9096)), "/" + uid + ".SemScreenRecord9096");
  // The sizes are part of the layout both ends must agree on. The audio channel is 2,048,000 bytes
  // of data and 20,008 before them; the others have 67,108,864 bytes of data after the same
  // 20,008.
  EXPECT_EQ(mediachannel::TotalSize(1), 2'068'008u);
  for (uint8_t type : {2, 3, 5, 6}) EXPECT_EQ(mediachannel::TotalSize(type), 67'128'872u);
  // Two header words, then 2000 slots of a 4-byte length and 2048 bytes: 8 + 2000 * 2052 =
  // 4,104,008.
  EXPECT_EQ(mediachannel::kRecordTotalSize, 4'104'008u);
}

TEST(MediaChannelNames, ObjectsAreTheUsersAloneAndGoWithTheWriter) {
  const uint32_t port = UniquePort();
  const std::wstring names[] = {mediachannel::SemaphoreName(1, port), mediachannel::MappingName(1, port),
                                mediachannel::MappingName(1, port) + L"Mutex"};
  {
    Channel channel(1, port);
    for (const std::wstring& name : names) {
      struct stat st {};
      ASSERT_EQ(stat(ShmPath(name).c_str(), &st), 0) << ShmPath(name);
      // The mask drops the file type bits and leaves the permissions, which must let the owner
      // read and write and give nobody else access.
      EXPECT_EQ(st.st_mode & 0777, 0600u) << ShmPath(name);
      EXPECT_EQ(st.st_uid, geteuid());
    }
    EXPECT_EQ(std::filesystem::file_size(ShmPath(names[1])), 2'068'008u);
  }
  // The channel went out of scope just above, so its destructors alone must have removed the
  // semaphore, the mapping and the mutex.
  for (const std::wstring& name : names) EXPECT_FALSE(std::filesystem::exists(ShmPath(name))) << ShmPath(name);
}

// A reader keeps the names it made for the link's next push; the link's end removes them.
TEST(MediaChannelNames, AReaderKeepsWhatItMadeAndNeverTakesAWritersObjects) {
  // No writer exists yet, so this reader has to create the objects itself; they must outlast it
  // until the port's names are unlinked.
  const uint32_t port = UniquePort();
  {
    ChannelReader reader;
    ASSERT_TRUE(reader.Open(3, port));
  }
  EXPECT_TRUE(std::filesystem::exists(ShmPath(mediachannel::MappingName(3, port))));
  EXPECT_TRUE(std::filesystem::exists(ShmPath(mediachannel::SemaphoreName(3, port))));
  mediachannel::UnlinkPortNames(port);
  EXPECT_FALSE(std::filesystem::exists(ShmPath(mediachannel::MappingName(3, port))));
  // The writer clears what it finds and makes its own, which the reader leaves alone.
  {
    ChannelReader reader;
    ASSERT_TRUE(reader.Open(3, port));
    OutputStream writer;
    EXPECT_EQ(writer.Open(3, port), 0u);
    // The reader made objects under these names first, but the names now belong to the writer's.
    // Closing must not unlink them, or a reader that comes later would not find the writer's
    // channel.
    reader.Close();
    EXPECT_TRUE(std::filesystem::exists(ShmPath(mediachannel::MappingName(3, port))));
    EXPECT_TRUE(std::filesystem::exists(ShmPath(mediachannel::SemaphoreName(3, port))));
    writer.Close();
  }
  EXPECT_FALSE(std::filesystem::exists(ShmPath(mediachannel::MappingName(3, port))));
}

// The type byte alone does not decide the channel. Type 2 goes to channel 2, but with id 0xF0 to
// channel 5, while a type byte of 5 has no channel and gives 0. Type 1 is carried with ids 0 and 3
// but not with 0xF0 or 0xFD.
TEST(MediaChannelRouting, FramesGoToTheChannelOfTheirLogicalType) {
  struct Case {
    uint8_t typeByte, mediaId, channel;
  };
  const Case cases[] = {
      {1, 0, 1},    {1, 3, 1}, {1, 0xF0, 0}, {1, 0xFD, 0}, {2, 0, 2},  {2, 0xF0, 5},
      {2, 0xFD, 2}, {3, 0, 3}, {6, 0, 6},    {4, 0, 0},    {5, 0, 0}, {7, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(mediachannel::ChannelForFrame(c.typeByte, c.mediaId), c.channel)
        << "type " << int(c.typeByte) << " id " << int(c.mediaId);
  }
}

TEST(MediaChannelWriter, CountOfAThousandStartsAgainAtDescriptorZero) {
  Channel channel(2, UniquePort());
  // Equal words mean that nothing is unread, so the writer has room. The count is one past the
  // last descriptor, 999, and must be taken as 0: the frame lands in descriptor 0 and the count
  // becomes 1, not 1001.
  SetCount(channel.view(), 1000);
  SetCursor(channel.view(), 1000);
  channel.Write(2, std::vector<uint8_t>(16, 7), 42);
  EXPECT_EQ(Count(channel.view()), 1u);
  const Descriptor d = mediachannel::LoadDescriptor(channel.view(), 0);
  EXPECT_EQ(d.userId, 42u);
  EXPECT_EQ(d.length, 16u);
  EXPECT_EQ(d.type, 2);
}

// Header words the other process left out of range (a broken or hostile peer) count as
// 0 on both sides: neither end reaches past its descriptors.
TEST(MediaChannelHeader, WordsBeyondTheRingCountAsZero) {
  // Valid indexes run from 0 to 999, so 1000 is the first value out of range; the last two are the
  // largest signed and unsigned 32-bit values.
  const uint32_t words[] = {1000, 1001, 4096, 0x7FFFFFFFu, 0xFFFFFFFFu};
  for (uint32_t word : words) {
    SCOPED_TRACE(word);
    {
      Channel channel(3, UniquePort());
      channel.Write(3, std::vector<uint8_t>(32, 5), 77);
      // Only the cursor is spoilt here, and the count stays 1. Read as 0, the cursor leads to
      // descriptor 0 and the start of the data area, and Done then stores 1 in place of the bad
      // word.
      SetCursor(channel.view(), word);
      Descriptor d;
      const uint8_t* data = nullptr;
      ASSERT_EQ(channel.reader.Take(100, &d, &data), ChannelReader::Next::kFrame);
      EXPECT_EQ(d.userId, 77u);
      EXPECT_EQ(data, channel.reader.base() + mediachannel::kDataOffset);
      channel.reader.Done();
      EXPECT_EQ(Cursor(channel.view()), 1u);
    }
    {
      Channel channel(3, UniquePort());
      // With both words spoilt the writer must see an empty ring, not a full one, and write to
      // descriptor 0.
      SetCount(channel.view(), word);
      SetCursor(channel.view(), word);
      channel.Write(3, std::vector<uint8_t>(32, 6), 78);
      EXPECT_EQ(Count(channel.view()), 1u);
      EXPECT_EQ(mediachannel::LoadDescriptor(channel.view(), 0).userId, 78u);
    }
  }
}

// A reader gets one pointer to the whole frame, so a frame that does not fit before the end starts
// again at offset 0. From 2,047,000 it would reach 2,049,048, which is past 2,048,000.
TEST(MediaChannelWriter, AFrameIsNeverSplitAtTheRingsEnd) {
  struct Case {
    uint32_t writeOffset;
    uint32_t expectedPlace;
  };
  const Case cases[] = {
      {2'047'000, 0},          // 2048 more would pass the end
      {2'045'952, 2'045'952},  // ends exactly on 2,048,000
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.writeOffset);
    Channel channel(1, UniquePort());
    channel.Write(1, std::vector<uint8_t>(c.writeOffset, 1));
    // The first frame only moves the write position. It has to count as read, or its bytes would
    // still occupy the start of the ring where the second frame may have to go.
    ConsumeAll(channel.view());
    channel.Write(1, std::vector<uint8_t>(2048, 2));
    EXPECT_EQ(channel.Last().offset, c.expectedPlace);
    EXPECT_EQ(channel.Last().length, 2048u);
  }
}

TEST(MediaChannelWriter, RefusesWhatTheChannelCannotHold) {
  Channel channel(1, UniquePort());
  channel.Write(1, std::vector<uint8_t>(mediachannel::kAudioDataSize + 1, 1));
  channel.Write(1, {});
  // Neither the frame one byte too long nor the empty one may take a descriptor, yet only one of
  // the two refusals shows in the dropped count. A frame of exactly the data area's size is
  // accepted.
  EXPECT_EQ(Count(channel.view()), 0u);
  EXPECT_EQ(channel.writer.DroppedFrames(), 1u);
  channel.Write(1, std::vector<uint8_t>(mediachannel::kAudioDataSize, 1));
  EXPECT_EQ(Count(channel.view()), 1u);
}

TEST(MediaChannelWriter, ResetZeroesTheMappingAndDrainsWithoutHanging) {
  Channel channel(1, UniquePort());
  for (int i = 0; i < 5; ++i) channel.Write(1, std::vector<uint8_t>(1000, 0xAB));
  // Leaves the cursor, the count and the data all non-zero, so the check for zeroes below has
  // something to find.
  SetCursor(channel.view(), 2);
  // Once with counts left and once with none: a blocking wait would hang the second.
  for (int round = 0; round < 2; ++round) {
    // Runs on another thread so that a hang can be noticed. The future of std::async waits in its
    // destructor, so the test cannot simply return after a time-out; it must first get the reset
    // to finish.
    auto reset = std::async(std::launch::async, [&] { channel.writer.Reset(); });
    if (reset.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
      ADD_FAILURE() << "the reset hangs in round " << round;
      channel.writer.Write(1, 0, "x", 1, 0, 0);  // its count lets the hung wait return
      reset.wait();
      return;
    }
    const auto* bytes = static_cast<const uint8_t*>(channel.view());
    bool zero = true;
    for (uint32_t i = 0; i < mediachannel::TotalSize(1) && zero; ++i) zero = bytes[i] == 0;
    EXPECT_TRUE(zero);
    Descriptor d;
    const uint8_t* data = nullptr;
    // A zeroed header is not enough: a semaphore count left over would wake the reader for a frame
    // that no longer exists.
    EXPECT_EQ(channel.reader.Take(0, &d, &data), ChannelReader::Next::kNone) << "no count is left";
  }
  channel.Write(1, std::vector<uint8_t>(10, 1));
  EXPECT_EQ(mediachannel::LoadDescriptor(channel.view(), 0).length, 10u) << "writing starts again at descriptor 0";
}

// The reader stalls while the writer goes on; whatever the reader then takes must be what
// was written, and the writer resumes once there is room.
TEST(MediaChannelOverrun, StalledReaderMakesTheWriterDropNotOverwrite) {
  struct Case {
    const char* what;
    uint32_t frameSize;
    uint32_t frames;
    uint32_t expectedKept;
  };
  // One descriptor stays unused, because an equal cursor and count mean empty: 999 of 1200 frames
  // are kept and 201 dropped, though their 99,900 bytes are far from filling the ring. In the
  // second case 22 frames take 66,000,000 bytes and a 23rd would need 69,000,000, so 18 of 40 are
  // dropped.
  const Case cases[] = {
      {"descriptors run out", 100, 1200, 999},
      {"the ring runs out", 3'000'000, 40, 22},  // 22 x 3,000,000 fit in 67,108,864
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CaptureLog();
    Channel channel(3, UniquePort());
    std::vector<uint8_t> frame(c.frameSize);
    for (uint32_t n = 0; n < c.frames; ++n) {
      FillFrame(n, frame.data(), c.frameSize);
      channel.writer.Write(3, 0, frame.data(), c.frameSize, n, Crc(frame.data(), c.frameSize));
    }
    EXPECT_EQ(channel.writer.DroppedFrames(), c.frames - c.expectedKept);
    EXPECT_TRUE(LogHas("dropped"));
    uint32_t taken = 0;
    Descriptor d;
    const uint8_t* data = nullptr;
    while (channel.reader.Take(0, &d, &data) == ChannelReader::Next::kFrame) {
      EXPECT_EQ(d.userId, taken);
      // Checked before Done, since after it the writer may reuse these bytes.
      ASSERT_EQ(Crc(data, d.length), d.sizeWord) << "frame " << d.userId << " was overwritten";
      channel.reader.Done();
      ++taken;
      // The writer goes on as room comes free; those frames must arrive intact too.
      FillFrame(1000 + taken, frame.data(), c.frameSize);
      channel.writer.Write(3, 0, frame.data(), c.frameSize, 1000 + taken, Crc(frame.data(), c.frameSize));
      // Stops at the last frame from before the stall, so that the frames written during this loop
      // are left for the next one. Their numbers start at 1001, above any kept earlier.
      if (taken == c.expectedKept) break;
    }
    EXPECT_EQ(taken, c.expectedKept);
    uint32_t later = 0;
    while (channel.reader.Take(0, &d, &data) == ChannelReader::Next::kFrame) {
      ASSERT_EQ(Crc(data, d.length), d.sizeWord) << "frame " << d.userId;
      EXPECT_GT(d.userId, 1000u);
      channel.reader.Done();
      ++later;
    }
    EXPECT_GT(later, 0u);
  }
}

// Each case spoils the first of two good frames. The reader must step over it by itself, with no
// call to Done, and still deliver the second. In the wrapping case 0xFFFFFFF0 + 0x20 is 0x10 in 32
// bits, which would pass a bounds check done without a wider type.
TEST(MediaChannelReader, SkipsDescriptorsOutsideTheDataArea) {
  CaptureLog();
  struct Case {
    const char* what;
    uint8_t typeByte;
    uint32_t offset, length;
    uint32_t headerWord1;  // encoded video: the extension count sits in bits 29-31
  };
  const uint32_t area = mediachannel::kVideoDataSize;
  const Case cases[] = {
      {"offset past the end", 3, area, 1, 0},
      {"end past the end", 3, area - 10, 11, 0},
      {"offset and length wrapping 32 bits", 3, 0xFFFFFFF0u, 0x20, 0},
      {"empty", 3, 0, 0, 0},
      {"encoded video shorter than its header", 2, 0, 7, 0},
      {"encoded video shorter than header and extension bytes", 2, 0, 10, 3u << 29},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Channel channel(2, UniquePort());
    std::vector<uint8_t> good(16, 0);
    channel.Write(2, good, 1);
    channel.Write(2, good, 2);
    Descriptor bad = mediachannel::LoadDescriptor(channel.view(), 0);
    bad.type = c.typeByte;
    bad.offset = c.offset;
    bad.length = c.length;
    mediachannel::StoreDescriptor(channel.view(), 0, bad);
    // The first frame lies at offset 0, so this is the second word of its encoded header. With 3
    // in the top three bits the frame needs 8 + 3 = 11 bytes, one more than the 10 the last case
    // gives it.
    std::memcpy(static_cast<uint8_t*>(channel.view()) + mediachannel::kDataOffset + 4, &c.headerWord1, 4);
    Descriptor d;
    const uint8_t* data = nullptr;
    EXPECT_EQ(channel.reader.Take(100, &d, &data), ChannelReader::Next::kSkipped);
    EXPECT_TRUE(LogHas("descriptor 0 skipped"));
    ASSERT_EQ(channel.reader.Take(100, &d, &data), ChannelReader::Next::kFrame);
    EXPECT_EQ(d.userId, 2u) << "the frame after the bad one still arrives";
    channel.reader.Done();
  }
  // Encoded video of exactly its header and extension bytes is sound (an empty payload).
  Channel channel(2, UniquePort());
  std::vector<uint8_t> frame(11, 0);
  const uint32_t word1 = 3u << 29;
  std::memcpy(frame.data() + 4, &word1, 4);
  channel.Write(2, frame);
  Descriptor d;
  const uint8_t* data = nullptr;
  EXPECT_EQ(channel.reader.Take(100, &d, &data), ChannelReader::Next::kFrame);
}

TEST(MediaChannelReader, AWriterSendingOnlyBadDescriptorsIsLoggedOnceASecond) {
  CaptureLog();
  auto skipLines = [] {
    size_t lines = 0;
    for (const std::string& line : LogLines()) lines += line.find("skipped") != std::string::npos;
    return lines;
  };
  // Captured lines pile up over the whole program, so lines from earlier tests have to be
  // subtracted.
  const size_t before = skipLines();
  Channel channel(3, UniquePort());
  std::vector<uint8_t> frame(16, 0);
  Descriptor d;
  const uint8_t* data = nullptr;
  for (uint32_t n = 0; n < 200; ++n) {
    channel.Write(3, frame, n);
    // The count started at 0 and grows by one a round, so frame n sits in descriptor n. It is
    // spoilt after the write and before the Take, on one thread, so the reader never sees it
    // whole.
    Descriptor bad = mediachannel::LoadDescriptor(channel.view(), n);
    bad.length = 0;
    mediachannel::StoreDescriptor(channel.view(), n, bad);
    ASSERT_EQ(channel.reader.Take(100, &d, &data), ChannelReader::Next::kSkipped);
  }
  EXPECT_EQ(skipLines() - before, 1u);
}

TEST(ScreenRecordChannel, WrapsAfterTheLastSlotAndRefusesLongChunks) {
  const uint32_t port = UniquePort();
  meetingcore::ScreenRecordAudioWriter writer;
  ASSERT_TRUE(writer.Start(port));
  winport::ShareMemoryStream view;
  ASSERT_EQ(view.Open(mediachannel::RecordMappingName(port).c_str(), mediachannel::kRecordTotalSize, true), 1);
  void* base = view.GetView();
  std::vector<uint8_t> chunk(2048, 5);
  for (int i = 0; i < 2000; ++i) {
    writer.Write(chunk.data(), 2048);
    // Moves the cursor up to the count after each chunk, so the writer never finds the slots full
    // and all 2000 are used once.
    ConsumeAll(base);
  }
  EXPECT_EQ(Count(base), 2000u);
  chunk[0] = 9;
  // The count stands at 2000, one past the last slot, so this chunk goes to slot 0 and the count
  // becomes 1. Slot 0 begins after the two header words: its length at byte 8, its data at byte
  // 12.
  writer.Write(chunk.data(), 100);
  EXPECT_EQ(Count(base), 1u);
  uint32_t length = 0;
  std::memcpy(&length, static_cast<uint8_t*>(base) + 8, 4);
  EXPECT_EQ(length, 100u);
  EXPECT_EQ(static_cast<uint8_t*>(base)[12], 9);
  std::vector<uint8_t> tooLong(2049, 1);
  writer.Write(tooLong.data(), 2049);
  EXPECT_EQ(Count(base), 1u);
  EXPECT_EQ(writer.DroppedChunks(), 1u);
  // A new recording starts from slot 0 on a zeroed mapping.
  ASSERT_TRUE(writer.Start(port));
  // Read through the view opened before the restart, so Start must have zeroed this same mapping
  // and not only a new one.
  EXPECT_EQ(Count(base), 0u);
  EXPECT_EQ(Cursor(base), 0u);
}

}  // namespace
