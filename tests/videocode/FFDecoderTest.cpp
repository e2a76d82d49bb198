// The FFmpeg decoders: bit-exact with ffmpeg's own decode of the same streams, the size
// and output-format rules, and the WMV9 in-band header on hand-made buffers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Sonvix/WVideo/VideoFrameParser.h"
#include "tests/videocode/CodecTestSupport.h"
#include "third/VCodecWrapper/ffmpeg/FFDecoder.h"
#include "tools/vcodec/IvfFrames.h"

namespace {

using videotools::VideoFrameParser;

// The coded frames of a file: IVF frames, or Annex B cut by the coded-frame parser.
std::vector<std::vector<uint8_t>> CodedFrames(const std::string& path, uint32_t codec) {
  // Each returned frame is a copy, so the result does not depend on the file buffer or the parser.
  const std::string text = testsupport::ReadFile(path);
  const std::vector<uint8_t> file(text.begin(), text.end());
  std::vector<std::vector<uint8_t>> frames;
  if (codec == kCodecVp8 || codec == kCodecVp9) {
    for (const vcodec::Span& span : vcodec::IvfFrames(file)) {
      frames.emplace_back(file.begin() + long(span.offset), file.begin() + long(span.offset + span.length));
    }
    return frames;
  }
  // The parser is reference counted: AddRef takes the hold that Release gives up at the end, and
  // nothing here deletes it directly.
  auto* parser = new VideoFrameParser(nullptr, nullptr);
  parser->AddRef();
  parser->SetCodecType(WVideo::MakeFourCC('H', '2', '6', codec == kCodecH265 ? '5' : '4'));
  std::vector<uint8_t> bytes = file;
  // Annex B has no frame lengths, so the end of a frame shows only when the next one begins. The
  // delimiters appended here follow the last real frame and let the parser finish it; without them
  // that frame could stay inside the parser and the count would come out one short.
  const std::vector<uint8_t> delimiter =
      codec == kCodecH265 ? std::vector<uint8_t>{0, 0, 0, 1, 0x46, 0x01, 0x50} : std::vector<uint8_t>{0, 0, 0, 1, 0x09, 0xF0};
  for (int i = 0; i < 4; ++i) bytes.insert(bytes.end(), delimiter.begin(), delimiter.end());
  // The stream goes in as pieces of at most 1000 bytes, for example 2500 bytes as 1000, 1000 and
  // 500, so frames regularly straddle two calls. A false answer means no frame is ready yet, and
  // feeding simply goes on.
  for (size_t at = 0; at < bytes.size(); at += 1000) {
    if (!parser->InputData(bytes.data() + at, uint32_t(std::min<size_t>(1000, bytes.size() - at)))) continue;
    uint8_t* frame = nullptr;
    uint32_t length = 0;
    if (!parser->GetFrame(&frame, &length)) break;
    // The length counts the parser's own header as well as the payload, so the coded bytes run
    // from kHeaderBytes up to length. They are copied before RemoveFrame, because the pointer
    // leads into the parser's storage.
    frames.emplace_back(frame + VideoFrameParser::kHeaderBytes, frame + length);
    parser->RemoveFrame(length);
  }
  parser->Release();
  return frames;
}

// A codec id without a case of its own gets the H.264 decoder, so a new codec needs an entry here
// or its test will run the wrong decoder.
const VideoCodecDesc& DescOf(uint32_t codec) {
  switch (codec) {
    case kCodecH265: return FFH265DecoderDesc();
    case kCodecWmv9: return FFWmv9DecoderDesc();
    case kCodecVp8: return FFVp8DecoderDesc();
    case kCodecVp9: return FFVp9DecoderDesc();
    default: return FFH264DecoderDesc();
  }
}

// Only the fourcc is replaced; the image size stays the one computed for I420. That suits YV12,
// which holds the same planes in another order.
BITMAPINFOHEADER DecoderFormat(int width, int height, uint32_t fourcc = WVideo::FOURCC_I420) {
  BITMAPINFOHEADER format = WVideo::I420Header(width, height);
  format.biCompression = fourcc;
  return format;
}

// Decodes every frame; the pictures written, one after the other.
std::string DecodeAll(uint32_t codec, const std::vector<std::vector<uint8_t>>& frames, const BITMAPINFOHEADER& format,
                      int* pictures = nullptr) {
  const VideoCodecDesc& desc = DescOf(codec);
  void* handle = desc.OpenDecoder(nullptr, &format);
  // The ASSERT macros return without a value and cannot be used in a function that returns a
  // string, so the null handle is recorded as a failure and then handled separately.
  EXPECT_NE(handle, nullptr);
  if (!handle) return "";
  std::string out;
  // One buffer serves all frames, so each picture has to be appended to the result before the next
  // decode overwrites it.
  std::vector<uint8_t> picture(format.biSizeImage);
  for (const std::vector<uint8_t>& frame : frames) {
    // The structure starts zeroed, so the size check further down proves that the decoder filled
    // in outputSize itself.
    VideoDecodeBuffer buffer{};
    buffer.input = frame.data();
    buffer.inputLength = uint32_t(frame.size());
    buffer.output = picture.data();
    // A refused frame is skipped without a test failure. Callers notice it through the picture
    // count or the length of the result, and some of them expect refusals.
    if (!desc.DecodeFrame(handle, &buffer, 1)) continue;
    EXPECT_EQ(buffer.outputSize, format.biSizeImage);
    out.append(reinterpret_cast<const char*>(picture.data()), buffer.outputSize);
    if (pictures) ++*pictures;
  }
  desc.CloseDecoder(handle);
  return out;
}

std::string MakeStream(const testsupport::TempDir& dir, const std::string& name, const std::string& size,
                   const std::string& codec) {
  const std::string path = dir / name;
  const int status = testsupport::Shell("timeout 120 ffmpeg -nostdin -v error -f lavfi -i testsrc2=s=" + size +
                                        ":r=15 -frames:v 12 " + codec + " " + path);
  EXPECT_EQ(status, 0) << name;
  return path;
}

// B-frames are switched off for H.264 and H.265 so that pictures come out in the order they were
// coded. DecodeAll never drains a decoder at the end, so a picture held back for reordering would
// be missing from the 12 expected.
TEST(FFDecoder, PicturesAreBitExactWithFfmpeg) {
  testsupport::TempDir dir;
  struct Case {
    uint32_t codec;
    const char* file;
    const char* encode;
  } cases[] = {
      {kCodecH264, "in.h264", "-c:v libx264 -profile:v high -bf 0 -preset fast"},
      {kCodecH265, "in.h265", "-c:v libx265 -x265-params log-level=error:bframes=0"},
      {kCodecVp8, "in8.ivf", "-c:v libvpx"},
      {kCodecVp9, "in9.ivf", "-c:v libvpx-vp9"},
  };
  for (const Case& c : cases) {
    const std::string path = MakeStream(dir, c.file, "320x240", c.encode);
    const std::string reference = dir / (std::string(c.file) + ".yuv");
    ASSERT_EQ(testsupport::Shell("timeout 60 ffmpeg -nostdin -v error -i " + path + " -f rawvideo -pix_fmt yuv420p " +
                                 reference),
              0);
    int pictures = 0;
    const std::string ours = DecodeAll(c.codec, CodedFrames(path, c.codec), DecoderFormat(320, 240), &pictures);
    EXPECT_EQ(pictures, 12) << c.file;
    // Comparing inside EXPECT_TRUE keeps the data out of the failure message: 12 pictures of
    // 115200 bytes are 1382400 bytes for each side.
    EXPECT_TRUE(ours == testsupport::ReadFile(reference)) << c.file;
  }
}

TEST(FFDecoder, OutputFormatRules) {
  testsupport::TempDir dir;
  const std::string large = MakeStream(dir, "720p.h264", "1280x720", "-c:v libx264 -bf 0 -preset ultrafast");
  const std::string small = MakeStream(dir, "small.h264", "320x240", "-c:v libx264 -bf 0 -preset ultrafast");

  // A picture of another size than the format's is refused and nothing is written.
  const BITMAPINFOHEADER half = DecoderFormat(640, 360);
  void* handle = FFH264DecoderDesc().OpenDecoder(nullptr, &half);
  ASSERT_NE(handle, nullptr);
  // The fill value 0xAB and the size 77 below are marks: if either has changed after a refused
  // decode, the decoder touched the caller's buffer.
  std::vector<uint8_t> picture(half.biSizeImage, 0xAB);
  for (const std::vector<uint8_t>& frame : CodedFrames(large, kCodecH264)) {
    VideoDecodeBuffer buffer{};
    buffer.input = frame.data();
    buffer.inputLength = uint32_t(frame.size());
    buffer.output = picture.data();
    buffer.outputSize = 77;
    EXPECT_FALSE(FFH264DecoderDesc().DecodeFrame(handle, &buffer, 1));
    EXPECT_EQ(buffer.outputSize, 77u);
  }
  EXPECT_EQ(picture, std::vector<uint8_t>(half.biSizeImage, 0xAB));
  FFH264DecoderDesc().CloseDecoder(handle);

  // YV12 is I420 with the chroma planes swapped.
  const std::vector<std::vector<uint8_t>> frames = CodedFrames(small, kCodecH264);
  const std::string i420 = DecodeAll(kCodecH264, frames, DecoderFormat(320, 240));
  const std::string yv12 = DecodeAll(kCodecH264, frames, DecoderFormat(320, 240, WVideo::FOURCC_YV12));
  ASSERT_EQ(i420.size(), yv12.size());
  // For 320x240 luma is 76800, quarter 19200 and picture420 115200. In I420 the U plane starts at
  // 76800 and V at 96000 within each picture, and in YV12 the two offsets trade places, which is
  // why the second and third comparisons cross over.
  const size_t luma = 320 * 240, quarter = luma / 4, picture420 = luma * 3 / 2;
  for (size_t at = 0; at + picture420 <= i420.size(); at += picture420) {
    EXPECT_EQ(i420.compare(at, luma, yv12, at, luma), 0);
    EXPECT_EQ(i420.compare(at + luma, quarter, yv12, at + luma + quarter, quarter), 0);
    EXPECT_EQ(i420.compare(at + luma + quarter, quarter, yv12, at + luma, quarter), 0);
  }

  // Without copy-out a decoded picture answers true and the buffer stays as it was.
  const BITMAPINFOHEADER format = DecoderFormat(320, 240);
  handle = FFH264DecoderDesc().OpenDecoder(nullptr, &format);
  ASSERT_NE(handle, nullptr);
  std::vector<uint8_t> untouched(format.biSizeImage, 0x5C);
  VideoDecodeBuffer buffer{};
  // The first frame of the stream is a key frame, so a newly opened decoder can decode it with
  // nothing before it.
  buffer.input = frames[0].data();
  buffer.inputLength = uint32_t(frames[0].size());
  buffer.output = untouched.data();
  buffer.outputSize = 9;
  // The last argument is the copy-out switch. The true result shows that the picture was decoded,
  // while the size 9 and the 0x5C bytes show that no output was delivered.
  EXPECT_TRUE(FFH264DecoderDesc().DecodeFrame(handle, &buffer, 0));
  EXPECT_EQ(buffer.outputSize, 9u);
  EXPECT_EQ(untouched, std::vector<uint8_t>(format.biSizeImage, 0x5C));
  FFH264DecoderDesc().CloseDecoder(handle);

  // Pictures other than 8-bit 4:2:0 (the sender picks the chroma format) are refused.
  const std::string full = MakeStream(dir, "444.h264", "320x240", "-c:v libx264 -bf 0 -preset ultrafast -pix_fmt yuv444p");
  int written = 0;
  EXPECT_EQ(DecodeAll(kCodecH264, CodedFrames(full, kCodecH264), format, &written), "");
  EXPECT_EQ(written, 0);

  // Only I420 and YV12 are written.
  const BITMAPINFOHEADER nv12 = DecoderFormat(320, 240, WVideo::FOURCC_NV12);
  codectest::StartLogCapture();
  // The format is refused at open, before any frame is seen, so there is no handle to close.
  EXPECT_EQ(FFH264DecoderDesc().OpenDecoder(nullptr, &nv12), nullptr);
  EXPECT_TRUE(codectest::Logged(codectest::TakeLog(), "Not support csp converter.\n"));
}

// Odd sizes: the chroma planes' rounded-up rows would need more than the image size the
// output format promises; the copy stays inside that, matching ffmpeg's picture up to it.
TEST(FFDecoder, OddSizedPicturesStayInsideTheOutputImage) {
  testsupport::TempDir dir;
  struct Case {
    int width, height;
    const char* file;
  } cases[] = {{320, 241, "oddh.ivf"}, {321, 241, "oddwh.ivf"}, {321, 240, "oddw.ivf"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // testsrc2 makes even sizes only: the exact crop makes the odd ones.
    const std::string crop = "-vf crop=" + std::to_string(c.width) + ":" + std::to_string(c.height) + ":0:0:exact=1";
    // The source is 322x242, larger than each crop, and exact=1 stops the filter from rounding the
    // odd sizes to fit the chroma subsampling.
    const std::string path = MakeStream(dir, c.file, "322x242", crop + " -c:v libvpx");
    const std::string reference = dir / (std::string(c.file) + ".yuv");
    ASSERT_EQ(testsupport::Shell("timeout 60 ffmpeg -nostdin -v error -i " + path +
                                 " -f rawvideo -pix_fmt yuv420p " + reference),
              0);
    const std::string theirs = testsupport::ReadFile(reference);
    const BITMAPINFOHEADER format = DecoderFormat(c.width, c.height);
    const size_t image = format.biSizeImage;
    // ffmpeg rounds both chroma dimensions up. For 321x241 that is 77361 luma bytes plus two
    // planes of 161 * 121 = 19481, in total 116323. This is the step from one reference picture to
    // the next, and it is kept apart from the image size of the output format.
    const size_t theirPicture = size_t(c.width) * c.height + 2 * size_t((c.width + 1) / 2) * ((c.height + 1) / 2);
    void* handle = FFVp8DecoderDesc().OpenDecoder(nullptr, &format);
    ASSERT_NE(handle, nullptr);
    constexpr size_t kGuard = 4096;
    // The buffer has 4096 extra bytes behind the image, all 0xEE, so an overrun lands in memory
    // the test owns and shows up as a changed byte.
    std::vector<uint8_t> picture(image + kGuard, 0xEE);
    size_t index = 0;
    for (const std::vector<uint8_t>& frame : CodedFrames(path, kCodecVp8)) {
      VideoDecodeBuffer buffer{};
      buffer.input = frame.data();
      buffer.inputLength = uint32_t(frame.size());
      buffer.output = picture.data();
      ASSERT_TRUE(FFVp8DecoderDesc().DecodeFrame(handle, &buffer, 1));
      EXPECT_EQ(buffer.outputSize, image);
      EXPECT_TRUE(std::all_of(picture.begin() + long(image), picture.end(), [](uint8_t b) { return b == 0xEE; }))
          << "written past the image, picture " << index;
      // The luma plane and the first chroma plane are ffmpeg's.
      const size_t luma = size_t(c.width) * c.height;
      // For 320x241 this is 160 * 121 = 19360 bytes. At width 321 ffmpeg's chroma rows are 161
      // bytes long while this computes 160, so a single memcmp would not line up and the chroma
      // comparison is limited to even widths.
      const size_t chroma = size_t(c.width / 2) * ((c.height + 1) / 2);
      // This stops the test before the memcmp calls could read past the end of a reference that is
      // too short.
      ASSERT_LE((index + 1) * theirPicture, theirs.size());
      EXPECT_EQ(std::memcmp(picture.data(), theirs.data() + index * theirPicture, luma), 0);
      if (c.width % 2 == 0) {
        EXPECT_EQ(std::memcmp(picture.data() + luma, theirs.data() + index * theirPicture + luma, chroma), 0);
      }
      ++index;
    }
    EXPECT_EQ(index, 12u);
    FFVp8DecoderDesc().CloseDecoder(handle);
  }
}

// A WMV3 sequence header (main profile, 4 bytes) and 4 more bytes of private data.
std::vector<uint8_t> Wmv3PrivateData(uint8_t tail) { return {0x40, 0x09, 0x88, 0x01, 0, 0, 0, tail}; }

// The layout is the letter I, the length as four bytes with the lowest first, the private data,
// then filler as the frame. A declared length of 8 is written as 8, 0, 0, 0, and with 16 frame
// bytes the buffer is 5 + 8 + 16 = 29 bytes. The length is a separate argument, so it need not
// agree with the data that follows.
std::vector<uint8_t> Wmv9Buffer(const std::vector<uint8_t>& privateData, uint32_t declared, size_t frameBytes) {
  std::vector<uint8_t> buffer = {'I', uint8_t(declared), uint8_t(declared >> 8), uint8_t(declared >> 16),
                                 uint8_t(declared >> 24)};
  buffer.insert(buffer.end(), privateData.begin(), privateData.end());
  buffer.insert(buffer.end(), frameBytes, 0x24);
  return buffer;
}

TEST(FFDecoder, Wmv9InBandHeader) {
  const BITMAPINFOHEADER format = DecoderFormat(320, 240);
  std::vector<uint8_t> picture(format.biSizeImage);
  const VideoCodecDesc& desc = FFWmv9DecoderDesc();
  // (buffer, what is logged). No call of the table gives a picture: the frame bytes are
  // not WMV3, which Debian's FFmpeg cannot encode.
  struct Step {
    const char* name;
    std::vector<uint8_t> buffer;
    // A null pointer means that the message about changed private data must be absent.
    const char* logged;
  };
  // L = 8 with only 6 bytes after the header: reading on would take 2 bytes past the end.
  const std::vector<uint8_t> cutShort = {'I', 8, 0, 0, 0, 0x40, 0x09, 0x88, 0x01, 0, 7};
  // The steps share one decoder, so their order matters. The first four must leave no private data
  // behind, or the fifth would count as a change. The sixth repeats the same bytes and must stay
  // quiet, and the seventh differs only in its last private byte, which is enough to reopen the
  // codec.
  const Step steps[] = {
      {"no private data before the first 'I'", {'P', 0x24, 0x24, 0x24}, nullptr},
      {"length 17", Wmv9Buffer(std::vector<uint8_t>(17, 1), 17, 4), nullptr},
      {"length 8 with 6 bytes", cutShort, nullptr},
      {"four header bytes only", {'I', 8, 0, 0}, nullptr},
      {"first private data opens", Wmv9Buffer(Wmv3PrivateData(0), 8, 16), nullptr},
      {"same private data", Wmv9Buffer(Wmv3PrivateData(0), 8, 16), nullptr},
      {"changed private data reopens", Wmv9Buffer(Wmv3PrivateData(1), 8, 16), "wmv9 codec private data changed.\n"},
      {"a frame without header", {'P', 0x24, 0x24, 0x24}, nullptr},
  };
  codectest::StartLogCapture();
  void* handle = desc.OpenDecoder(nullptr, &format);
  ASSERT_NE(handle, nullptr);
  for (const Step& step : steps) {
    // Lines from before this step are thrown away. The step after the reopen expects no message
    // about a change, so it depends on this.
    codectest::TakeLog();
    VideoDecodeBuffer buffer{};
    buffer.input = step.buffer.data();
    buffer.inputLength = uint32_t(step.buffer.size());
    buffer.output = picture.data();
    EXPECT_FALSE(desc.DecodeFrame(handle, &buffer, 1)) << step.name;
    const std::vector<std::string> log = codectest::TakeLog();
    // This holds for malformed headers too: they have to be rejected before an open is attempted,
    // not by an open that fails.
    EXPECT_FALSE(codectest::Logged(log, "Failed to open wmv9 codec.\n")) << step.name;
    if (step.logged) {
      EXPECT_TRUE(codectest::Logged(log, step.logged)) << step.name;
    } else {
      EXPECT_FALSE(codectest::Logged(log, "wmv9 codec private data changed.\n")) << step.name;
    }
  }
  desc.CloseDecoder(handle);

  // Private data the decoder refuses (old interlaced mode) leaves it unusable until closed.
  handle = desc.OpenDecoder(nullptr, &format);
  ASSERT_NE(handle, nullptr);
  // The second buffer carries private data that opened without trouble above, yet it comes too
  // late for this decoder.
  for (const std::vector<uint8_t>& bytes : {Wmv9Buffer({0x60, 0x00, 0x4C, 0x01}, 4, 8), Wmv9Buffer(Wmv3PrivateData(0), 8, 8)}) {
    VideoDecodeBuffer buffer{};
    buffer.input = bytes.data();
    buffer.inputLength = uint32_t(bytes.size());
    buffer.output = picture.data();
    EXPECT_FALSE(desc.DecodeFrame(handle, &buffer, 1));
  }
  const std::vector<std::string> log = codectest::TakeLog();
  // Both decodes return false, so the count adds the finer point: the failed open is reported once
  // and not again for the second buffer.
  EXPECT_EQ(std::count_if(log.begin(), log.end(),
                          [](const std::string& line) { return line.find("Failed to open wmv9 codec.\n") != std::string::npos; }),
            1);
  desc.CloseDecoder(handle);
}

// Decoders opened, used and closed on several threads at once: libavcodec's open and
// close serialise on FFLock, the one-time set-up runs once.
TEST(FFDecoder, DecodersOpenAndCloseOnManyThreads) {
  testsupport::TempDir dir;
  const std::string path = MakeStream(dir, "t.h264", "160x120", "-c:v libx264 -bf 0 -preset ultrafast");
  const std::vector<std::vector<uint8_t>> frames = CodedFrames(path, kCodecH264);
  const BITMAPINFOHEADER format = DecoderFormat(160, 120);
  // The vector has its full size before the threads start and each thread adds only to its own
  // element, so no lock is needed. The frames and the format are shared but only read.
  std::vector<int> pictures(4, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // The index is captured by value because the loop changes it while threads are running; the
    // rest is captured by reference and stays alive until the joins below.
    threads.emplace_back([&, t] {
      for (int round = 0; round < 3; ++round) {
        int count = 0;
        DecodeAll(kCodecH264, frames, format, &count);
        pictures[size_t(t)] += count;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  // Three rounds of 12 pictures make 36 for each thread.
  for (int count : pictures) EXPECT_EQ(count, 36);
}

}  // namespace
