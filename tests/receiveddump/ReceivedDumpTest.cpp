// ReceivedDump: each user's pictures in its own Y4M file per size, YV12 turned into I420
// order, the played sound as a WAV whose header is right while it is written; nothing
// allocated and nothing waited for on the producing threads, a full queue dropping and
// counting, and each file stopping at its limit.
#include "mac/CorvalinkMac/ReceivedDump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "mac/CorvalinkMac/DumpFiles.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using corvalinkmac::DumpLimits;
using corvalinkmac::ReceivedDump;

// An I420 (or YV12) picture whose planes each hold one value: y = number, u = 100 + number, v = 200 - number.
std::vector<uint8_t> Planes(uint32_t width, uint32_t height, uint8_t number, bool yv12) {
  const size_t luma = size_t(width) * height, chroma = size_t(width / 2) * (height / 2);
  std::vector<uint8_t> picture(luma + 2 * chroma);
  std::memset(picture.data(), number, luma);
  // The plane after the luma holds V for YV12 and U for I420, so a writer that forgets the swap
  // puts 200 - number where 100 + number is expected. At number 50 both would be 150 and a swap
  // would go unseen; the tests here use 1 to 7.
  std::memset(picture.data() + luma, yv12 ? 200 - number : 100 + number, chroma);
  std::memset(picture.data() + luma + chroma, yv12 ? 100 + number : 200 - number, chroma);
  return picture;
}

// ffprobe prints key=value pairs joined by | in its own order, not in the order asked for, which
// is why a caller looks for width before pix_fmt. The path goes between single quotes in a shell
// command, so it must hold no single quote.
std::string Probe(const std::string& path) {
  return testsupport::ShellOutput("ffprobe -v error -count_frames -show_entries "
                                  "stream=codec_name,pix_fmt,width,height,nb_read_frames,sample_rate,channels "
                                  "-of compact=p=0:nk=0 '" + path + "'");
}

// The Y4M file's frames: their first luma, first U and first V bytes.
struct Frame {
  uint8_t y, u, v;
};
std::vector<Frame> Frames(const std::string& path, uint32_t width, uint32_t height) {
  const std::string bytes = testsupport::ReadFile(path);
  std::vector<Frame> frames;
  const size_t luma = size_t(width) * height, chroma = size_t(width / 2) * (height / 2);
  // Here at is the last byte before the next frame: first the newline ending the file header, then
  // the final byte of the frame just read. For 64 x 48 a frame is 6 + 3072 + 2 * 768 = 4614 bytes,
  // so at moves on by 4614 each turn.
  size_t at = bytes.find('\n');
  while (at != std::string::npos && at + 1 + 6 + luma + 2 * chroma <= bytes.size()) {
    EXPECT_EQ(bytes.compare(at + 1, 6, "FRAME\n"), 0);
    const size_t body = at + 7;
    frames.push_back({uint8_t(bytes[body]), uint8_t(bytes[body + luma]), uint8_t(bytes[body + luma + chroma])});
    at = body + luma + 2 * chroma - 1;
  }
  // A cut last frame ends the loop early and fails here. Without a newline in the file, at stays
  // npos and at + 1 is 0, so an empty file passes; callers must check the number of frames as
  // well.
  EXPECT_EQ(at + 1, bytes.size()) << "whole frames only";
  return frames;
}

uint32_t Le32At(const std::string& bytes, size_t at) {
  // Each byte passes through uint8_t first, because a plain char of 0x80 or more may be negative
  // and would fill the upper bits with ones.
  return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 | uint32_t(uint8_t(bytes[at + 2])) << 16 |
         uint32_t(uint8_t(bytes[at + 3])) << 24;
}

// The WAV's header sizes agree with the file's length.
void ExpectWholeWav(const std::string& path) {
  const std::string bytes = testsupport::ReadFile(path);
  ASSERT_GE(bytes.size(), 44u);
  // The RIFF size leaves out the first 8 bytes and the data size the whole header: 48000 samples
  // make a file of 96044 bytes with 96036 and 96000 in these fields.
  EXPECT_EQ(Le32At(bytes, 4), bytes.size() - 8) << "RIFF size";
  EXPECT_EQ(Le32At(bytes, 40), bytes.size() - 44) << "data size";
}

bool WaitFor(const std::function<bool()>& done) {
  // 500 tries 10 ms apart give about five seconds, plus the time the condition itself takes. The
  // condition may run many times, and one caller uses that to send a picture on each try.
  for (int i = 0; i < 500; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return done();
}

TEST(ReceivedDump, EachUsersPicturesGoToAFileOfTheirSizeInI420OrderAndFfprobeReadsThem) {
  testsupport::TempDir dir;
  ReceivedDump dump(dir / "dump");
  std::string error;
  ASSERT_TRUE(dump.Start(&error)) << error;
  struct Sent {
    uint64_t user;
    uint32_t width, height;
    bool yv12;
  };
  const Sent sent[] = {
      {7, 64, 48, false}, {9, 32, 16, true}, {7, 64, 48, false}, {7, 128, 96, false},  // a new size: a new file
      {9, 32, 16, true},  {7, 128, 96, true}, {7, 64, 48, false},                   // back again: a third file
  };
  uint8_t number = 1;
  for (const Sent& s : sent) {
    const auto picture = Planes(s.width, s.height, number++, s.yv12);
    dump.Picture(s.user, s.yv12, picture.data(), uint32_t(picture.size()), s.width, s.height);
    // One at a time, so no picture meets a full queue.
    ASSERT_TRUE(WaitFor([&] { return dump.writtenPictures() == number - 1u; }));
  }
  dump.Stop();
  EXPECT_EQ(dump.droppedPictures(), 0u);
  struct Expected {
    const char* name;
    uint32_t width, height;
    std::vector<uint8_t> numbers;
  };
  // Pictures are numbered from 1 in the order sent. Number 3 still joins number 1, as user 9's
  // picture between them does not end user 7's file; number 7 has the size of the first file again
  // but must not be appended to it.
  const Expected files[] = {{"video-7.y4m", 64, 48, {1, 3}},
                            {"video-7-2.y4m", 128, 96, {4, 6}},
                            {"video-7-3.y4m", 64, 48, {7}},
                            {"video-9.y4m", 32, 16, {2, 5}}};
  for (const Expected& file : files) {
    SCOPED_TRACE(file.name);
    const std::string path = dir / ("dump/" + std::string(file.name));
    const std::string probed = Probe(path);
    EXPECT_NE(probed.find("codec_name=rawvideo|width=" + std::to_string(file.width) +
                          "|height=" + std::to_string(file.height) + "|pix_fmt=yuv420p"),
              std::string::npos)
        << probed;
    EXPECT_NE(probed.find("nb_read_frames=" + std::to_string(file.numbers.size())), std::string::npos) << probed;
    const auto frames = Frames(path, file.width, file.height);
    ASSERT_EQ(frames.size(), file.numbers.size());
    for (size_t i = 0; i < frames.size(); ++i) {
      EXPECT_EQ(frames[i].y, file.numbers[i]);
      EXPECT_EQ(frames[i].u, 100 + file.numbers[i]) << "U first, also from YV12";
      EXPECT_EQ(frames[i].v, 200 - file.numbers[i]);
    }
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "dump"), fs::directory_iterator()), 5) << "and audio.wav";
}

TEST(ReceivedDump, ThePlayedSoundIsAWavWhoseHeaderIsRightWhileItGrows) {
  testsupport::TempDir dir;
  ReceivedDump dump(dir / "dump");
  std::string error;
  ASSERT_TRUE(dump.Start(&error)) << error;
  std::vector<int16_t> period(480);
  int16_t next = 0;
  for (int i = 0; i < 100; ++i) {
    // The counter runs past 32767 and goes on from -32768; the check at the end casts its index
    // the same way, so sample 32901 is expected to be -32635.
    for (auto& sample : period) sample = next++;
    dump.Played(period.data(), int(period.size()));
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const std::string path = dir / "dump/audio.wav";
  // Without a close: what a killed program leaves.
  ASSERT_TRUE(WaitFor([&] { return fs::file_size(path) == 44 + 48000 * 2; }));
  // The file's length alone does not show that the sizes in the header have been renewed too,
  // hence the pause before they are read.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ExpectWholeWav(path);
  dump.Stop();
  ExpectWholeWav(path);
  EXPECT_NE(Probe(path).find("codec_name=pcm_s16le|sample_rate=48000|channels=1"), std::string::npos) << Probe(path);
  const std::string bytes = testsupport::ReadFile(path);
  // As 997 is no multiple of the 480-sample period, the 49 samples looked at fall at different
  // places within their periods, and a lost or doubled period would shift those after it.
  for (int i = 0; i < 48000; i += 997) {
    const int16_t sample = int16_t(uint8_t(bytes[44 + 2 * i]) | uint8_t(bytes[45 + 2 * i]) << 8);
    ASSERT_EQ(sample, int16_t(i)) << "sample " << i;
  }
}

// The decode and audio threads after the start: copies into what Start made, never an
// allocation, whether the picture is taken, too large or meets a full queue.
TEST(ReceivedDump, TheProducingThreadsAllocateNothingAndAFullQueueDropsAndCounts) {
  testsupport::TempDir dir;
  DumpLimits limits;
  limits.pictureSlots = 2;
  ReceivedDump dump(dir / "dump", limits);
  std::string error;
  ASSERT_TRUE(dump.Start(&error)) << error;
  const auto picture = Planes(1280, 720, 5, false);
  const auto tooLarge = Planes(1920, 1088, 6, false);
  std::vector<int16_t> sound(480, 1000);
  constexpr int kPictures = 60;
  uint64_t allocations = 0;
  std::thread producer([&] {
    // The counter starts inside the thread, so what std::thread allocates to launch it is left
    // out.
    testsupport::AllocationCount count;
    dump.Captured(480, 48000);
    for (int i = 0; i < kPictures; ++i) {
      dump.Picture(3, false, picture.data(), uint32_t(picture.size()), 1280, 720);
      dump.Played(sound.data(), int(sound.size()));
    }
    dump.Picture(3, false, tooLarge.data(), uint32_t(tooLarge.size()), 1920, 1088);
    allocations = count.Made();
  });
  producer.join();
  EXPECT_EQ(allocations, 0u);
  // The oversized picture can account for one drop, so it takes more than one to show that the
  // full queue dropped pictures too.
  EXPECT_GT(dump.droppedPictures(), 1u) << "two buffers cannot hold sixty pictures given at once";
  ASSERT_TRUE(WaitFor([&] { return dump.writtenPictures() + dump.droppedPictures() == kPictures + 1u; }))
      << dump.writtenPictures() << " written, " << dump.droppedPictures() << " dropped";
  // The writer grew the buffers: the larger size is taken now.
  const uint64_t before = dump.writtenPictures();
  // The condition sends another large picture on each try, as one may still be refused. More than
  // one may get written and the drop count may rise, so neither number is compared exactly after
  // this.
  ASSERT_TRUE(WaitFor([&] {
    dump.Picture(3, false, tooLarge.data(), uint32_t(tooLarge.size()), 1920, 1088);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return dump.writtenPictures() > before;
  }));
  dump.Stop();
  EXPECT_TRUE(fs::exists(dir / "dump/video-3-2.y4m"));
  EXPECT_EQ(dump.droppedSamples(), 0u) << "60 periods fit the sound's ring";
}

TEST(ReceivedDump, EachFileStopsAtItsLimitWholeAndSaysSoOnce) {
  testsupport::TempDir dir;
  DumpLimits limits;
  // A frame takes 6 + 4608 = 4614 bytes, which puts the limit at 40 + 13842 + 10 = 13892. A fourth
  // frame cannot fit, and the space left must not receive part of one.
  const size_t frameBytes = 6 + 64 * 48 * 3 / 2;
  limits.fileBytes = 40 + 3 * frameBytes + 10;  // the header and three frames
  ReceivedDump dump(dir / "dump", limits);
  std::string error;
  ASSERT_TRUE(dump.Start(&error)) << error;
  testing::internal::CaptureStderr();
  const auto picture = Planes(64, 48, 1, false);
  std::vector<int16_t> sound(4000, 7);
  for (int i = 0; i < 8; ++i) {
    dump.Picture(1, false, picture.data(), uint32_t(picture.size()), 64, 48);
    dump.Played(sound.data(), int(sound.size()));
    // Only the first three pictures are sure to raise a count; for the later rounds the condition
    // already holds, and the pause below is what gives the writer time.
    ASSERT_TRUE(WaitFor([&] { return dump.writtenPictures() + dump.droppedPictures() >= uint64_t(std::min(i + 1, 3)); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  dump.Stop();
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(Frames(dir / "dump/video-1.y4m", 64, 48).size(), 3u);
  const std::string wav = dir / "dump/audio.wav";
  EXPECT_LE(fs::file_size(wav), limits.fileBytes);
  // Sound is cut to fit, unlike pictures: 13892 - 44 leaves 13848 bytes, so the first buffer of
  // 8000 goes in whole and 5848 bytes of the second. Leaving the second out altogether would end
  // the file at 8044.
  EXPECT_GT(fs::file_size(wav), limits.fileBytes - 4);
  ExpectWholeWav(wav);
  for (const char* name : {"video-1.y4m reached", "audio.wav reached"}) {
    const size_t first = said.find(name);
    EXPECT_NE(first, std::string::npos) << said;
    EXPECT_EQ(said.find(name, first + 1), std::string::npos) << "once\n" << said;
  }
}

// The moments it tells at its end, on the steady clock: the first played sample's, and
// the microphone's first sample's (its first buffer's length before that buffer came),
// each of the first call only; none told when neither came.
TEST(ReceivedDump, ItTellsWhenTheFirstSoundPlayedAndTheMicrophoneTookItsFirst) {
  const auto us = [] {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  };
  testsupport::TempDir dir;
  ReceivedDump dump(dir / "dump");
  std::string error;
  ASSERT_TRUE(dump.Start(&error)) << error;
  testing::internal::CaptureStderr();
  std::vector<int16_t> sound(480, 7);
  const long long before = us();
  dump.Captured(4800, 48000);  // 100 ms
  dump.Played(sound.data(), int(sound.size()));
  const long long after = us();
  // The pause sets the second pair of calls apart: if their times were kept instead, the played
  // moment would lie at least 50 ms past its upper bound, and the microphone's, now 10 ms before
  // its call, would be too late as well.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  dump.Captured(480, 48000);
  dump.Played(sound.data(), int(sound.size()));
  dump.Stop();
  const std::string said = testing::internal::GetCapturedStderr();
  long long played = 0, captured = 0;
  const size_t at = said.find("dump: sound from ");
  ASSERT_NE(at, std::string::npos) << said;
  ASSERT_EQ(std::sscanf(said.c_str() + at, "dump: sound from %lld us, microphone from %lld us", &played, &captured), 2);
  EXPECT_GE(played, before);
  EXPECT_LE(played, after);
  EXPECT_GE(captured, before - 100000);
  EXPECT_LE(captured, after - 100000);

  ReceivedDump quiet(dir / "quiet");
  ASSERT_TRUE(quiet.Start(&error)) << error;
  testing::internal::CaptureStderr();
  quiet.Stop();
  EXPECT_EQ(testing::internal::GetCapturedStderr().find("dump: sound"), std::string::npos);
}

TEST(ReceivedDump, AFolderThatCannotBeMadeIsRefusedWithItsReason) {
  testsupport::TempDir dir;
  // A regular file stands where the parent folder would have to be, so no folder can be made below
  // it, whatever the rights of the user running the test.
  testsupport::WriteFile(dir / "file", "x");
  ReceivedDump dump(dir / "file/dump");
  std::string error;
  EXPECT_FALSE(dump.Start(&error));
  EXPECT_NE(error.find("file/dump"), std::string::npos) << error;
}

}  // namespace
