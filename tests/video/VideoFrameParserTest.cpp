// The coded-frame parser: streams written by ffmpeg fed in random chunks must give
// ffprobe's packets; hand-made streams show the edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Sonvix/WVideo/VideoDefs.h"
#include "Sonvix/WVideo/VideoFrameParser.h"
#include "Sonvix/WVideo/WVideo.h"
#include "base/WClock.h"
#include "tests/support/TempDir.h"
#include "tests/video/AnnexBWriter.h"

namespace {

using annexb::AppendNal;
using videotools::VideoFrameParser;

constexpr uint32_t kH264 = WVideo::MakeFourCC('H', '2', '6', '4');
constexpr uint32_t kH265 = WVideo::MakeFourCC('H', '2', '6', '5');

std::mutex g_parserLogLock;
std::vector<std::string> g_parserLog;

// Formats into a fixed buffer, so a line longer than 1023 characters is cut. The lock is taken
// only for the push.
void RecordParserLog(const char*, int, const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  std::lock_guard<std::mutex> guard(g_parserLogLock);
  g_parserLog.push_back(text);
}

struct Frame {
  CodedFrameHeader header;
  std::vector<uint8_t> bytes;  // header included
};

class FrameParser : public testing::Test {
 protected:
  void SetUp() override {
    WVideo_Initialize(nullptr, RecordParserLog, nullptr);
    std::lock_guard<std::mutex> guard(g_parserLogLock);
    // Cleared after WVideo_Initialize, so that lines from the set-up do not count in a test.
    g_parserLog.clear();
    m_parser = new VideoFrameParser(nullptr, nullptr);
    // The fixture holds one reference and gives it back in TearDown while the module is still set
    // up.
    m_parser->AddRef();
  }
  void TearDown() override {
    m_parser->Release();
    WVideo_Release();
  }

  // Feeds one chunk; takes and removes the frame when one is ready.
  void Feed(const uint8_t* data, uint32_t length) {
    // True means a whole frame is waiting. At most one is taken per call, so when a chunk
    // completes several, the others stay buffered for later calls or for Drain. The bytes are
    // copied first, and the pointer is not used after RemoveFrame.
    if (!m_parser->InputData(data, length)) return;
    uint8_t* frame = nullptr;
    uint32_t frameLength = 0;
    ASSERT_TRUE(m_parser->GetFrame(&frame, &frameLength));
    m_frames.push_back({CodedFrameHeader::Read(frame), std::vector<uint8_t>(frame, frame + frameLength)});
    ASSERT_TRUE(m_parser->RemoveFrame(frameLength));
  }
  void Feed(const std::vector<uint8_t>& bytes) { Feed(bytes.data(), uint32_t(bytes.size())); }
  // A frame comes out only when more bytes arrive: access-unit delimiters push out what
  // is buffered, the last real frame included, and never make a frame of their own.
  void Drain(bool hevc = false) {
    const std::vector<uint8_t> delimiter =
        hevc ? std::vector<uint8_t>{0, 0, 0, 1, 0x46, 0x01, 0x50} : std::vector<uint8_t>{0, 0, 0, 1, 0x09, 0xF0};
    // Each delimiter takes out at most one frame, and the loop ends at the first that brings none.
    // The start value size_t(-1) differs from any real count, so at least one delimiter is fed.
    for (size_t before = size_t(-1); before != m_frames.size();) {
      before = m_frames.size();
      Feed(delimiter);
    }
  }

  VideoFrameParser* m_parser = nullptr;
  std::vector<Frame> m_frames;
};

TEST_F(FrameParser, RandomChunksGiveFfprobesPackets) {
  testsupport::TempDir dir;
  struct Case {
    const char* file;
    uint32_t fourcc;
    const char* encode;
    uint32_t codec;
  } cases[] = {
      {"in.h264", kH264, "-c:v libx264 -g 12 -x264-params scenecut=0", 3},
      {"in.h265", kH265, "-c:v libx265 -x265-params keyint=10:min-keyint=10:scenecut=0:log-level=error", 9},
  };
  for (const Case& c : cases) {
    const std::string path = dir / c.file;
    ASSERT_EQ(testsupport::Shell("timeout 120 ffmpeg -nostdin -v error -f lavfi -i testsrc2=s=640x360:r=15 "
                                 "-frames:v 45 -preset ultrafast " + std::string(c.encode) + " " + path),
              0);
    const std::string probed =
        testsupport::ShellOutput("ffprobe -v error -show_packets -show_entries packet=flags -of csv=p=0 " + path);
    std::string keys;  // K or _ per packet
    // The first character of each line tells key from non-key. The step goes to the character
    // after the next newline, and the final newline takes it to the end of the text.
    for (size_t at = 0; at < probed.size(); at = probed.find('\n', at) + 1) keys += probed[at];
    const std::string stream = testsupport::ReadFile(path);

    m_frames.clear();
    // One parser serves both cases, so bytes left over from the H.264 run would upset the H.265
    // frame count or the byte total below.
    ASSERT_EQ(m_parser->SetCodecType(c.fourcc), 0);
    const uint32_t before = WBASELIB::WGetTickCount() & 0x7FFFFFF;
    std::mt19937 random(72);
    for (size_t at = 0; at < stream.size();) {
      const size_t chunk = std::min<size_t>(std::uniform_int_distribution<size_t>(1, 4096)(random), stream.size() - at);
      Feed(reinterpret_cast<const uint8_t*>(stream.data()) + at, uint32_t(chunk));
      at += chunk;
    }
    Drain(c.fourcc == kH265);
    const uint32_t after = WBASELIB::WGetTickCount() & 0x7FFFFFF;

    ASSERT_EQ(m_frames.size(), keys.size()) << c.file;
    size_t payload = 0;
    for (size_t i = 0; i < m_frames.size(); ++i) {
      const CodedFrameHeader& header = m_frames[i].header;
      EXPECT_EQ(header.Key(), keys[i] == 'K') << c.file << " frame " << i;
      EXPECT_EQ(header.CodecId(), c.codec);
      EXPECT_TRUE(header.Marker());
      // Bits 6 and 7 stay zero, and so do the five bits above the 27-bit tick, which starts at bit
      // 32 (32 + 27 = 59).
      EXPECT_EQ(header.word & 0xC0, 0u);
      EXPECT_EQ(header.word >> 59, 0u);
      EXPECT_EQ(header.Width8(), 80u);
      EXPECT_EQ(header.Height8(), 45u);
      // The 27-bit tick can wrap during the run; then before is the larger one and the range check
      // would mean nothing.
      if (before <= after) {
        EXPECT_TRUE(header.Tick() >= before && header.Tick() <= after);
      }
      payload += m_frames[i].bytes.size() - VideoFrameParser::kHeaderBytes;
    }
    // Every byte of the file is in one frame; the delimiters that drained it stay behind.
    EXPECT_EQ(payload, stream.size() + 1) << c.file;  // the last frame keeps the delimiter's first 00
  }
}

// 40 macroblocks give 640 pixels; 23 rows give 368 lines, less 4 crop units of 2 lines for 360. In
// units of 8 the headers show this as 80 x 45.
std::vector<uint8_t> Sps640x360() {
  annexb::H264Sps sps;
  sps.widthMbsMinus1 = 39;
  sps.heightUnitsMinus1 = 22;
  sps.cropBottom = 4;
  return annexb::H264SpsPayload(sps);
}

void AppendKeyFrame(std::vector<uint8_t>* stream) {
  AppendNal(stream, {0x67}, Sps640x360());
  AppendNal(stream, {0x68}, {0xCE, 0x3C, 0x80});
  AppendNal(stream, {0x65}, {0x88, 0x84, 0x21, 0x43});
}
// 0x41 is a non-IDR slice, and 0x9A starts with a 1 bit, which reads as first_mb_in_slice 0, so
// each call adds a new picture.
void AppendPFrame(std::vector<uint8_t>* stream) { AppendNal(stream, {0x41}, {0x9A, 0x02, 0x03}); }

TEST_F(FrameParser, FourByteStartCodesEndTheFrameWithTheirFirstZero) {
  std::vector<uint8_t> stream;
  AppendKeyFrame(&stream);
  const size_t keyEnd = stream.size();
  AppendPFrame(&stream);
  m_parser->SetCodecType(kH264);
  Feed(stream);
  Drain();
  ASSERT_EQ(m_frames.size(), 2u);
  const std::vector<uint8_t> first(m_frames[0].bytes.begin() + 8, m_frames[0].bytes.end());
  std::vector<uint8_t> expected(stream.begin(), stream.begin() + long(keyEnd));
  // The frame ends where the next 00 00 01 begins. The extra leading zero of the P slice's start
  // code therefore belongs to the key frame, and the P frame starts with a 3-byte code.
  expected.push_back(0);
  EXPECT_EQ(first, expected);
  // The low half of the header: codec 3 with the marker bit 0x20, the key bit 0x10, width / 8 from
  // bit 8 and height / 8 from bit 20. The mask leaves out the tick, which varies between runs.
  EXPECT_EQ(m_frames[0].header.word & 0xFFFFFFFF, 0x23u | 0x10u | (80u << 8) | (45u << 20));
  const std::vector<uint8_t> second(m_frames[1].bytes.begin() + 8, m_frames[1].bytes.begin() + 11);
  EXPECT_EQ(second, std::vector<uint8_t>({0, 0, 1}));
  EXPECT_EQ(m_frames[1].header.word & 0xFFFFFFFF, 0x23u | (80u << 8) | (45u << 20));
}

// The size comes from an SPS. The first P frame has none before it and reports 0 x 0; the last has
// none of its own and keeps the 80 x 45 of the key frame.
TEST_F(FrameParser, NonKeyStartHasSizeZeroUntilTheFirstKeyFrame) {
  std::vector<uint8_t> stream;
  AppendPFrame(&stream);
  AppendKeyFrame(&stream);
  AppendPFrame(&stream);
  m_parser->SetCodecType(kH264);
  Feed(stream);
  Drain();
  ASSERT_EQ(m_frames.size(), 3u);
  const bool keys[] = {false, true, false};
  const uint32_t width8[] = {0, 80, 80};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(m_frames[i].header.Key(), keys[i]) << i;
    EXPECT_EQ(m_frames[i].header.Width8(), width8[i]) << i;
    EXPECT_EQ(m_frames[i].header.Height8(), width8[i] ? 45u : 0u) << i;
  }
}

TEST_F(FrameParser, RefusesWrongRemovalsAndShortInputs) {
  std::vector<uint8_t> stream;
  AppendKeyFrame(&stream);
  AppendPFrame(&stream);
  m_parser->SetCodecType(kH264);
  const uint8_t two[] = {0x55, 0x66};
  // Rejected input must not be stored, or these two bytes would end up in front of the first start
  // code.
  EXPECT_FALSE(m_parser->InputData(two, 2));
  EXPECT_FALSE(m_parser->InputData(nullptr, 10));
  EXPECT_EQ(m_parser->GetBufferedLength(), 0u);
  uint8_t* frame = nullptr;
  uint32_t length = 0;
  EXPECT_FALSE(m_parser->GetFrame(&frame, &length));
  ASSERT_TRUE(m_parser->InputData(stream.data(), uint32_t(stream.size())));
  ASSERT_TRUE(m_parser->GetFrame(&frame, &length));
  EXPECT_FALSE(m_parser->GetFrame(nullptr, &length));
  const uint32_t buffered = m_parser->GetBufferedLength();
  // RemoveFrame takes only the exact length that GetFrame gave. A refused call changes nothing:
  // the count stays, and GetFrame, which does not consume, gives the same frame again.
  for (uint32_t wrong : {0u, length - 1, length + 1}) EXPECT_FALSE(m_parser->RemoveFrame(wrong)) << wrong;
  EXPECT_EQ(m_parser->GetBufferedLength(), buffered);
  uint8_t* again = nullptr;
  uint32_t againLength = 0;
  ASSERT_TRUE(m_parser->GetFrame(&again, &againLength));
  EXPECT_EQ(againLength, length);
  EXPECT_EQ(std::vector<uint8_t>(again + 8, again + length), std::vector<uint8_t>(stream.begin(), stream.begin() + (length - 8)));
  EXPECT_TRUE(m_parser->RemoveFrame(length));
  // The count falls by length - 8, the coded bytes alone; 8 bytes for a header stay in it.
  EXPECT_EQ(m_parser->GetBufferedLength(), buffered - length + 8);
}

TEST_F(FrameParser, OtherCodecsStoreNothing) {
  std::vector<uint8_t> stream;
  AppendKeyFrame(&stream);
  AppendPFrame(&stream);
  for (uint32_t fourcc : {WVideo::MakeFourCC('V', 'P', '8', '0'), 0u}) {
    m_parser->SetCodecType(fourcc);
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(m_parser->InputData(stream.data(), uint32_t(stream.size())));
    EXPECT_EQ(m_parser->GetBufferedLength(), 0u);
  }
}

TEST_F(FrameParser, FrameOverTheBoundIsDroppedAndTheNextOneComesOut) {
  std::vector<uint8_t> huge;
  AppendKeyFrame(&huge);
  // A run of 0x5A never forms a start code, so the slice finds no end before the bound is passed.
  huge.insert(huge.end(), VideoFrameParser::kMaxBufferBytes, 0x5A);  // the IDR slice goes on
  std::vector<uint8_t> rest;
  AppendPFrame(&rest);
  AppendKeyFrame(&rest);
  AppendPFrame(&rest);
  m_parser->SetCodecType(kH264);
  uint32_t most = 0;
  for (size_t at = 0; at < huge.size(); at += 65536) {
    Feed(huge.data() + at, uint32_t(std::min<size_t>(65536, huge.size() - at)));
    most = std::max(most, m_parser->GetBufferedLength());
  }
  EXPECT_TRUE(m_frames.empty());
  EXPECT_LE(most, VideoFrameParser::kMaxBufferBytes);
  {
    // The block frees the lock before Feed goes on: a log line from the parser would lock the same
    // mutex again on this thread.
    std::lock_guard<std::mutex> guard(g_parserLogLock);
    EXPECT_EQ(std::count(g_parserLog.begin(), g_parserLog.end(), "VideoFrameParser: frame over 8388608 bytes dropped.\n"), 1);
  }
  Feed(rest);
  Drain();
  // The oversized key frame is gone. The parser picks up at the next start code, so the P frame
  // behind it is the first to come out.
  ASSERT_EQ(m_frames.size(), 3u);
  EXPECT_FALSE(m_frames[0].header.Key());
  EXPECT_EQ(std::vector<uint8_t>(m_frames[0].bytes.begin() + 8, m_frames[0].bytes.begin() + 13),
            std::vector<uint8_t>({0, 0, 1, 0x41, 0x9A}));  // from the start code's 00 00 01
  EXPECT_TRUE(m_frames[1].header.Key());
  EXPECT_EQ(m_frames[1].header.Width8(), 80u);
}

}  // namespace

namespace {

// One thread feeds while another takes frames: every frame comes out once, in order.
TEST_F(FrameParser, OneThreadFeedsWhileAnotherTakesFrames) {
  constexpr size_t kPFrames = 300;
  std::vector<uint8_t> stream;
  AppendKeyFrame(&stream);
  for (size_t i = 0; i < kPFrames; ++i) AppendPFrame(&stream);
  m_parser->SetCodecType(kH264);
  std::atomic<bool> done{false};
  std::thread feeder([&] {
    // Five bytes are less than one unit, so units and their start codes get cut across calls. The
    // result is ignored because the other thread polls GetFrame itself.
    for (size_t at = 0; at < stream.size(); at += 5) {
      m_parser->InputData(stream.data() + at, uint32_t(std::min<size_t>(5, stream.size() - at)));
    }
    const uint8_t delimiter[] = {0, 0, 0, 1, 0x09, 0xF0};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // A frame needs bytes after it to come out, so delimiters keep coming until the taker has them
    // all; the deadline ends the thread if that never happens.
    while (!done && std::chrono::steady_clock::now() < deadline) {
      m_parser->InputData(delimiter, sizeof delimiter);
      std::this_thread::yield();
    }
  });
  std::vector<bool> keys;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (keys.size() < kPFrames + 1 && std::chrono::steady_clock::now() < deadline) {
    uint8_t* frame = nullptr;
    uint32_t length = 0;
    if (!m_parser->GetFrame(&frame, &length)) {
      std::this_thread::yield();  // a lock taken back at once would starve the feeder
      continue;
    }
    keys.push_back(CodedFrameHeader::Read(frame).Key());
    // The feeder may add bytes between GetFrame and RemoveFrame; the length must still fit the
    // frame at the front.
    ASSERT_TRUE(m_parser->RemoveFrame(length));
  }
  done = true;
  feeder.join();
  ASSERT_EQ(keys.size(), kPFrames + 1);
  EXPECT_EQ(std::count(keys.begin(), keys.end(), true), 1);
  EXPECT_TRUE(keys.front());
}

}  // namespace

// The header word every writer of coded frames composes: the fields read back as given,
// sizes in units of 8 cut to 12 bits, the tick to 27.
TEST(CodedFrameHeaderWord, FieldsReadBackAndAreCutToTheirWidths) {
  const struct {
    uint32_t codec;
    bool key;
    uint32_t width, height, tick;
    // The first case by parts: 1920 / 8 = 0xF0 from bit 8, 1080 / 8 = 0x87 from bit 20, tick 12345
    // = 0x3039 from bit 32, and 0x33 for codec 3, key and marker. In the third, 32767 / 8 = 4095
    // just fills its 12 bits, while the tick loses its top five.
    uint64_t word;
  } cases[] = {
      {3, true, 1920, 1080, 12345, 0x30390870F033ull},
      {9, false, 640, 360, 0, 0x2D05029ull},
      {3, false, 32767, 8, 0xFFFFFFFFu, 0x7FFFFFF001FFF23ull},
  };
  for (const auto& c : cases) {
    const CodedFrameHeader header = CodedFrameHeader::Make(c.codec, c.key, c.width, c.height, c.tick);
    uint8_t bytes[8];
    header.Write(bytes);
    const CodedFrameHeader back = CodedFrameHeader::Read(bytes);
    EXPECT_EQ(header.word, c.word);
    EXPECT_EQ(back.word, header.word);
    EXPECT_EQ(back.CodecId(), c.codec);
    EXPECT_EQ(back.Key(), c.key);
    EXPECT_TRUE(back.Marker());
    EXPECT_EQ(back.Width8(), (c.width / 8) & 0xFFF);
    EXPECT_EQ(back.Height8(), (c.height / 8) & 0xFFF);
    EXPECT_EQ(back.Tick(), c.tick & 0x7FFFFFF);
    EXPECT_EQ(back.ExtensionLength(), 0u);
    EXPECT_EQ(bytes[0], uint8_t(c.word)) << "little-endian";
  }
}
