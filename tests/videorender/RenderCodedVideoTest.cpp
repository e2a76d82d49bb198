// The coded-video proxy over a libx264 clip cut by the coded-frame parser: key-frame
// waiting, decoder re-creation, the size rules (and the refusal of crafted sizes), the
// last frame and picture, the frame-rate reports, and pictures byte-identical to
// ffmpeg's own decode when written with network jitter.
#include <gtest/gtest.h>

#include <functional>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <future>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Sonvix/WVideo/Render/render_proxy_coded_video.h"
#include "Sonvix/WVideo/Render/render_proxy_manager.h"
#include "Sonvix/WVideo/VideoCode/HWAccController.h"
#include "Sonvix/WVideo/VideoCode/VideoCodecLoader.h"
#include "Sonvix/WVideo/VideoFrameParser.h"
#include "Sonvix/WVideo/WVideo.h"
#include "Sonvix/WVncMP/jwutil/JwBytesObjectPool.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/AudioReceiveDoubles.h"
#include "tests/support/CallbackLog.h"
#include "gantrel/framework/configcenter.h"
#include "tests/support/TempDir.h"
#include "tests/videocode/FakeHardwareDecoder.h"
#include "tests/videorender/RecordingRender.h"
#include "tests/videorender/TestRenderClock.h"

namespace {

using rendertest::kWindow;
using wvideo::RenderProxyCodecVideo;

// One coded frame as the receiver hands it over: payload and key flag of the clip.
struct ClipFrame {
  // The bytes behind the parser's own header. `Coded` puts a freshly built header in front of
  // them, so a test can give the same payload another size, codec, stamp or key flag.
  std::vector<uint8_t> payload;
  bool key = false;
};

struct Clip {
  // Runs in step with `decoded`: frame i decodes to the 345600 bytes at offset i * 345600. This
  // holds because baseline H.264 has no B-frames, so coded order and display order are the same.
  std::vector<ClipFrame> frames;
  std::vector<uint8_t> decoded;  // ffmpeg's yuv420p output
  // Stays false when either ffmpeg call fails or the first parsed frame is not a key frame. The
  // tests that decode the clip assert it first, so a machine without ffmpeg fails with a clear
  // cause.
  bool ok = false;
};

// 640 x 360 at 30 fps, baseline, a key frame every 60, cut by the frame parser.
const Clip& TheClip() {
  // A function-local static, so ffmpeg runs once per process, at the first call, and the tests
  // share the result. Later calls hand out the same const object.
  static Clip clip = [] {
    Clip c;
    static testsupport::TempDir dir;
    const std::string h264 = dir.path() + "/clip.h264", yuv = dir.path() + "/clip.yuv";
    if (testsupport::Shell("timeout 60 ffmpeg -v error -y -f lavfi -i testsrc2=size=640x360:rate=30 -frames:v 90 "
                           "-c:v libx264 -profile:v baseline -g 60 -keyint_min 60 -sc_threshold 0 -f h264 " +
                           h264) != 0 ||
        testsupport::Shell("timeout 60 ffmpeg -v error -y -i " + h264 + " -f rawvideo -pix_fmt yuv420p " + yuv) != 0)
      return c;
    const std::string text = testsupport::ReadFile(h264);
    std::vector<uint8_t> bytes(text.begin(), text.end());
    // Delimiters behind the stream hand out its last frame.
    const uint8_t aud[] = {0, 0, 0, 1, 0x09, 0xF0};
    for (int i = 0; i < 4; ++i) bytes.insert(bytes.end(), aud, aud + sizeof aud);
    // The parser is reference counted. This AddRef is paired with the Release after the loop,
    // which gives the object up.
    auto* parser = new videotools::VideoFrameParser(nullptr, nullptr);
    parser->AddRef();
    parser->SetCodecType(WVideo::MakeFourCC('H', '2', '6', '4'));
    // Feeds the stream in slices of 1000 bytes that ignore frame borders, so frames straddle calls
    // as they would on a network. The min shortens the last slice to what is left, which keeps the
    // read inside `bytes`.
    for (size_t at = 0; at < bytes.size(); at += 1000) {
      if (!parser->InputData(bytes.data() + at, uint32_t(std::min<size_t>(1000, bytes.size() - at)))) continue;
      uint8_t* frame = nullptr;
      uint32_t length = 0;
      // One slice can complete more than one frame, so the parser is drained before the next slice
      // goes in. The payload is copied out before RemoveFrame takes the frame off the parser; the
      // key flag is read from the header the parser wrote in front.
      while (parser->GetFrame(&frame, &length)) {
        const CodedFrameHeader header = CodedFrameHeader::Read(frame);
        c.frames.push_back({std::vector<uint8_t>(frame + videotools::VideoFrameParser::kHeaderBytes, frame + length),
                            header.Key()});
        parser->RemoveFrame(length);
      }
    }
    parser->Release();
    const std::string raw = testsupport::ReadFile(yuv);
    c.decoded.assign(raw.begin(), raw.end());
    c.ok = !c.frames.empty() && c.frames[0].key;
    return c;
  }();
  return clip;
}

// The receiver's form: header word (codec, 3 unless told, key bit, size / 8, timestamp, extension
// length), the extension, the payload.
std::vector<uint8_t> Coded(const std::vector<uint8_t>& payload, bool key, uint32_t w8, uint32_t h8, uint32_t ts,
                           const std::vector<uint8_t>& extension = {}, uint32_t codec = 3) {
  // Codec 3, a key frame, 640 x 360 and stamp 1000 give 0x33 in the low byte, 0x02D05033 in the
  // low half and 0x3E8 in the high half. The masks keep an oversized field out of its neighbours.
  // The extension length has the top three bits, so an extension can be 7 bytes at most.
  const uint64_t word = (codec & 0xF) | (key ? 0x10u : 0u) | 0x20u | uint64_t(w8 & 0xFFF) << 8 | uint64_t(h8 & 0xFFF) << 20 |
                        uint64_t(ts & 0x7FFFFFF) << 32 | uint64_t(extension.size()) << 61;
  std::vector<uint8_t> out(8);
  // Written out byte by byte, lowest first, so the layout does not depend on the host's byte
  // order. The example above starts with 0x33 and has 0xE8, 0x03 as its fifth and sixth bytes.
  for (int i = 0; i < 8; ++i) out[size_t(i)] = uint8_t(word >> (8 * i));
  out.insert(out.end(), extension.begin(), extension.end());
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

// An SVC item: length 5, type 0, then temporal | spatial << 4 | w8 << 8 | h8 << 20.
std::vector<uint8_t> SvcItem(uint32_t temporal, uint32_t spatial, uint32_t w8, uint32_t h8) {
  // The head byte holds the item length in its top three bits and the type in the low five; the
  // length counts the head byte itself. Layers 1 and 1 with 80 x 45 give the value 0x02D05011, so
  // the item is A0 11 50 D0 02.
  const uint32_t v = temporal | spatial << 4 | w8 << 8 | h8 << 20;
  return {uint8_t(5 << 5), uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}

// Keeps the render events in the order they arrive, so a test can check both which events came and
// how often. Common data is accepted and ignored.
class CommonSinkRecorder final : public ICommonDataSink {
 public:
  int32_t OnCommonData(uint32_t, const uint8_t*, uint32_t) override { return 0; }
  int32_t OnRenderEvent(uint32_t event, int32_t flag) override {
    std::lock_guard<std::mutex> hold(m_mutex);
    events.push_back({event, flag});
    return 0;
  }
  // Returns a copy made under the lock, so the caller compares a fixed snapshot while further
  // events may still be added.
  std::vector<std::pair<uint32_t, int32_t>> Events() {
    std::lock_guard<std::mutex> hold(m_mutex);
    return events;
  }

 private:
  std::mutex m_mutex;
  std::vector<std::pair<uint32_t, int32_t>> events;
};

class RenderCodedVideo : public ::testing::Test {
 protected:
  // Builds a started proxy with stream id 7, the number that shows up in the expected log lines.
  // No executor drives it: the tests call RenderTick themselves, so ticks, and the callbacks they
  // make, run on the calling thread. The log is emptied after initialisation so that counts begin
  // with the test's own lines.
  void SetUp() override {
    ASSERT_TRUE(TheClip().ok) << "ffmpeg with libx264 is needed (scripts/install-deps.sh)";
    WVideo_Initialize(nullptr, testsupport::LogSourceLine, nullptr);
    testsupport::TakeCallbackLog();
    m_proxy = std::make_unique<RenderProxyCodecVideo>(1, kWindow, nullptr, 7);
    m_proxy->Start();
  }
  void TearDown() override { m_proxy.reset(); }
  // Hands one coded frame to the proxy. Callers often pass a temporary, so the bytes are there
  // just for the length of the WriteFrame call. The const_cast is needed because the sample
  // struct's data pointer is not const.
  void Write(const std::vector<uint8_t>& bytes) {
    VideoSampleInfo frame{};
    frame.dataType = WVideo::FOURCC_H264;
    frame.data = const_cast<uint8_t*>(bytes.data());
    frame.length = uint32_t(bytes.size());
    m_proxy->WriteFrame(&frame);
  }
  // Clip frame i as written by the receiver, stamped 33 ms apart.
  std::vector<uint8_t> Frame(size_t i, uint32_t w8 = 80, uint32_t h8 = 45) {
    const ClipFrame& f = TheClip().frames[i];
    // The defaults are units of 8 pixels: 80 x 45 stands for 640 x 360. Other values change the
    // header alone; the payload stays a 640 x 360 stream, which lets a test set header and stream
    // against each other.
    return Coded(f.payload, f.key, w8, h8, 1000 + uint32_t(i) * 33);
  }
  // Runs ticks with the clock moving on until the queued frames are played out.
  void Play(int ticks = 6) {
    // A step of 40 ms is longer than the 33 ms between frame stamps, so the render clock gains on
    // the stream with each tick. The default six ticks cover 240 ms.
    for (int i = 0; i < ticks; ++i) {
      uint32_t elapsed = 0, next = 0;
      m_proxy->RenderTick(m_clock.Advance(40), &elapsed, &next);
    }
  }
  static void Collect(uint64_t user, const VideoSampleInfo* picture) {
    // `user` carries the address of the test's vector of pictures. No lock is taken, as the
    // fixture's tests either tick on their own thread or join the ticking thread before they read
    // the vector.
    auto* out = reinterpret_cast<std::vector<std::vector<uint8_t>>*>(user);
    out->emplace_back(picture->data, picture->data + picture->length);
  }

  rendertest::TestRenderClock m_clock{200000};
  rendertest::RecordingRenderScope m_render;
  // Declared last, so it would be destroyed before the clock and the recording render it runs
  // against. TearDown lets it go earlier still.
  std::unique_ptr<RenderProxyCodecVideo> m_proxy;
};

// Goes through the two states in which a delta frame must not be decoded: before the first key
// frame, and after a resume, when the frames it refers to may have been missed. Pictures are
// counted after each phase to show what was decoded.
TEST_F(RenderCodedVideo, WaitsForAKeyFrameAndAfterAResumeForTheNextOne) {
  std::vector<std::vector<uint8_t>> pictures;
  m_proxy->SetRawDataCallback(reinterpret_cast<uint64_t>(&pictures), &Collect, nullptr);
  Write(Frame(1));  // not a key frame: no decoder yet
  Play();
  // The sizes in this line are the header's units of 8 pixels. The 0,0 shows that no earlier frame
  // had set a size.
  EXPECT_EQ(testsupport::CountCallbackLog("SoftDecAndDraw change: wh[0,0 to 80,45], layer[1,1 to 1,1]"), 1u);
  EXPECT_TRUE(pictures.empty());
  for (size_t i = 0; i < 3; ++i) {
    // Frames 0, 1 and 2 in order: with the key frame in front, the same frame 1 that was dropped
    // above now has its reference and decodes.
    Write(Frame(i));
    Play(2);
  }
  EXPECT_EQ(pictures.size(), 3u);
  // PauseRender returns 1 when it changes the state and 0 when the render is already in the wanted
  // one.
  ASSERT_EQ(m_proxy->PauseRender(true), 1);
  EXPECT_EQ(m_proxy->PauseRender(true), 0) << "no change";
  ASSERT_EQ(m_proxy->PauseRender(false), 1);
  for (size_t i = 3; i < 6; ++i) {
    Write(Frame(i));
    Play(2);
  }
  // Source and current format are equal here, so it is not the size that keeps frames 3 to 5 out:
  // after the pause the render wants a key frame even for an unchanged format.
  EXPECT_EQ(testsupport::CountCallbackLog("format changed[src:3 640 360 cur:3 640 360], but is not keyframe"), 1u)
      << "three frames within a second: one line";
  EXPECT_EQ(pictures.size(), 3u);
  // The clip is encoded with a key frame every 60 frames, so index 60 is the second one. It is
  // stamped 1198, one step after frame 5 at 1165, so that the stream's time runs on without a gap.
  const ClipFrame& next = TheClip().frames[60];
  Write(Coded(next.payload, true, 80, 45, 1000 + 6 * 33));  // the next key frame opens a decoder again
  Play(2);
  EXPECT_EQ(pictures.size(), 4u);
}

TEST_F(RenderCodedVideo, SizesComeFromTheHeaderAndCraftedOnesAreRefused) {
  struct Case {
    const char* name;
    // In units of 8 pixels, as in the header. 512 stands for 4096 pixels and is still taken; 513
    // stands for 4104 and is refused.
    uint32_t w8, h8;
    int32_t wantWidth, wantHeight;
    // The I420 size, width * height * 3 / 2: 640 x 360 gives 345600 and 1280 x 720 gives 1382400.
    uint32_t wantImage;
    // Null for a size that must be accepted; otherwise the line that must be logged once for the
    // refusal.
    const char* log;
  };
  const Case cases[] = {
      {"640 x 360", 80, 45, 640, 360, 345600, nullptr},
      {"header 160 x 90", 160, 90, 1280, 720, 1382400, nullptr},
      {"4096 wide", 512, 45, 4096, 360, 4096 * 360 * 3 / 2, nullptr},
      {"width 0", 0, 45, 0, 0, 0, "SoftDecAndDraw:width[0] or height[45] error"},
      {"4095 x 4095 fields", 4095, 4095, 0, 0, 0, "SoftDecAndDraw:width[4095] or height[4095] error"},
      {"4104 high", 80, 513, 0, 0, 0, "SoftDecAndDraw:width[80] or height[513] error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new proxy for each case, so that no format, decode buffer or log limit of the case before
    // can decide the result.
    m_proxy = std::make_unique<RenderProxyCodecVideo>(1, kWindow, nullptr, 7);
    m_proxy->Start();
    testsupport::TakeCallbackLog();
    // The counter is per thread. It works here because Play ticks on this thread, so a buffer
    // taken for the frame would show. The 4095 x 4095 fields would mean 32760 x 32760 pixels,
    // about 1.6 GB of I420.
    testsupport::ResetLargestAllocationOnThisThread();
    Write(Frame(0, c.w8, c.h8));
    Play(2);
    const BITMAPINFOHEADER format = m_proxy->PictureFormat();
    if (c.log) {
      EXPECT_EQ(testsupport::CountCallbackLog(c.log), 1u);
      EXPECT_EQ(m_proxy->DecodeBufferCapacity(), 0u);
      EXPECT_LE(testsupport::LargestAllocationOnThisThread(), size_t(16) << 20) << "nothing above 16 MiB";
      continue;
    }
    // The payload is the same 640 x 360 key frame in each case, so a format of 1280 x 720 or 4096
    // x 360 can come only from the header.
    EXPECT_EQ(format.biWidth, c.wantWidth);
    EXPECT_EQ(format.biHeight, c.wantHeight);
    EXPECT_EQ(format.biSizeImage, c.wantImage);
    EXPECT_EQ(format.biCompression, WVideo::FOURCC_I420);
    EXPECT_GE(m_proxy->DecodeBufferCapacity(), format.biSizeImage);
  }
}

TEST_F(RenderCodedVideo, SvcLayerSizesNeverLetThePictureOutgrowTheDecodeBuffer) {
  // The header shows 1280 x 720; the SVC item says the layer is 640 x 360.
  const ClipFrame& key = TheClip().frames[0];
  // Two sizes compete here: 1382400 bytes for the header's picture and 345600 for the layer's. A
  // buffer taken by the layer size would be four times too small for the format the proxy reports.
  Write(Coded(key.payload, true, 160, 90, 1000, SvcItem(1, 1, 80, 45)));
  Play(2);
  const BITMAPINFOHEADER format = m_proxy->PictureFormat();
  EXPECT_EQ(format.biWidth, 1280);
  EXPECT_GE(m_proxy->DecodeBufferCapacity(), format.biSizeImage);
}

TEST_F(RenderCodedVideo, DropsFramesThatChangeLayersWithoutAKeyFrameAndHeaderOnlyFrames) {
  std::vector<std::vector<uint8_t>> pictures;
  m_proxy->SetRawDataCallback(reinterpret_cast<uint64_t>(&pictures), &Collect, nullptr);
  // This key frame has no SVC item, so the decoder is opened with the default layers. That is the
  // state the next frame departs from.
  Write(Frame(0));
  Play(2);
  ASSERT_EQ(pictures.size(), 1u);
  testsupport::TakeCallbackLog();
  const ClipFrame& next = TheClip().frames[1];
  // Frame 1 would decode after frame 0, and its size is unchanged. The item's spatial layer 2 is
  // the one thing that differs, and without a key frame that is enough to drop it.
  Write(Coded(next.payload, false, 80, 45, 1033, SvcItem(1, 2, 80, 45)));
  Play(2);
  EXPECT_EQ(testsupport::CountCallbackLog("SoftDecAndDraw change: wh[80,45 to 80,45], layer[1,2 to 1,1]"), 1u);
  Write(Coded({}, false, 80, 45, 1066));  // 8 bytes: dropped before the queue
  Play(2);
  EXPECT_EQ(pictures.size(), 1u);
  // Counts any line with this prefix since the log was emptied. The one hit is the layer change
  // above, so the short frame added none.
  EXPECT_EQ(testsupport::CountCallbackLog("SoftDecAndDraw"), 1u) << "the 8-byte frame never reached the decoder";
}

// Calls the reader directly with whole frames, without a proxy. An item must be at least as long
// as its value needs and must end within the extension; otherwise the reader reports nothing
// found.
TEST(RenderCodedVideoSvcItem, ReadsOnlyWholeItemsWithinTheExtension) {
  const std::vector<uint8_t> svc = SvcItem(2, 1, 80, 45);
  // The expected value is the item's four value bytes put together again, lowest first: 0x02D05012
  // for layers 2 and 1 with 80 x 45.
  const uint32_t word = 2u | 1u << 4 | 80u << 8 | 45u << 20;
  struct Case {
    const char* name;
    std::vector<uint8_t> extension;
    bool found;
  };
  // The second row fills the extension to its limit: a 2-byte item of type 3, then the 5 bytes of
  // the SVC item, 7 in all. An item of length 0 would keep a walk over the items on the spot. The
  // item that claims 6 bytes of a 5-byte extension would take its last byte from the payload.
  const Case cases[] = {
      {"an SVC item", svc, true},
      {"another item, then the SVC item", {uint8_t(2 << 5 | 3), 0, svc[0], svc[1], svc[2], svc[3], svc[4]}, true},
      {"an SVC item of 4 bytes", {uint8_t(4 << 5), svc[1], svc[2], svc[3]}, false},
      {"an item of length 0", {uint8_t(0), 1, 2, 3, 4}, false},
      {"an item longer than the extension", {uint8_t(6 << 5), svc[1], svc[2], svc[3], svc[4]}, false},
      {"no extension", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> frame = Coded({1, 2, 3}, true, 80, 45, 1000, c.extension);
    uint32_t info = 0;
    EXPECT_EQ(wvideo::GetSvcInfoFromFrame(frame.data(), uint32_t(frame.size()), &info), c.found);
    if (c.found) {
      EXPECT_EQ(info, word);
    }
  }
}

TEST_F(RenderCodedVideo, ReadsTheLastKeyFrameAndTheLastPictureAsNv21) {
  const std::vector<uint8_t> key = Frame(0);
  Write(key);
  Play(2);
  std::vector<uint8_t> buffer(key.size());
  // The length goes in as the buffer's capacity and comes back as the frame's size. With too
  // little room the call returns 0 but still reports the size, so a caller can allocate and ask
  // again.
  uint32_t length = uint32_t(key.size() - 1);
  EXPECT_EQ(m_proxy->ReadLastFrame(buffer.data(), &length), 0);
  EXPECT_EQ(length, key.size()) << "one byte short: the needed length";
  length = uint32_t(buffer.size());
  ASSERT_EQ(m_proxy->ReadLastFrame(buffer.data(), &length), 1);
  // The frame comes back as it was written, with the 8-byte header in front of the payload.
  EXPECT_EQ(buffer, key);

  const std::vector<uint8_t>& yuv = TheClip().decoded;
  const size_t image = 640 * 360 * 3 / 2;
  std::vector<uint8_t> picture(image);
  uint32_t out = 0;
  BITMAPINFOHEADER format{};
  // Two refusals are checked before the first good read: a buffer one byte short of the 345600
  // needed, and no place for the output length.
  EXPECT_EQ(m_proxy->ReadLastPicture(picture.data(), uint32_t(image - 1), &out, &format), E_OUTOFMEMORY);
  EXPECT_EQ(m_proxy->ReadLastPicture(picture.data(), uint32_t(image), nullptr, &format), E_INVALIDARG);
  // The format is still zeroed here, so no pixel format is asked for. The picture comes out as
  // I420, and the call writes that into the format.
  ASSERT_EQ(m_proxy->ReadLastPicture(picture.data(), uint32_t(image), &out, &format), S_OK);
  EXPECT_EQ(format.biCompression, WVideo::FOURCC_I420);
  EXPECT_TRUE(std::equal(picture.begin(), picture.end(), yuv.begin()));
  // On input the compression field chooses the output format, so setting it asks for a conversion
  // of the same picture.
  format.biCompression = WVideo::FOURCC_NV21;
  ASSERT_EQ(m_proxy->ReadLastPicture(picture.data(), uint32_t(image), &out, &format), S_OK);
  EXPECT_EQ(format.biCompression, WVideo::FOURCC_NV21);
  EXPECT_EQ(out, image);
  // In I420 the U plane follows the 230400 luma bytes and the V plane comes 57600 bytes after
  // that. NV21 keeps the luma and interleaves the chroma with V first, which is why each pair
  // below is checked as v, then u.
  const uint8_t* u = yuv.data() + 640 * 360;
  const uint8_t* v = u + 320 * 180;
  EXPECT_TRUE(std::equal(picture.begin(), picture.begin() + 640 * 360, yuv.begin()));
  // The first two samples, one on the second chroma row and the last one. Index 321 is row 1,
  // column 1, so its pair starts at 230400 + 640 + 2 = 231042. Index 57599 lands on 345598 and
  // 345599, the last two bytes of the picture, so a wrong stride would show.
  for (size_t i : {size_t(0), size_t(1), size_t(321), size_t(320 * 180 - 1)}) {
    SCOPED_TRACE(i);
    const size_t row = i / 320, col = i % 320;
    EXPECT_EQ(picture[640 * 360 + row * 640 + 2 * col], v[i]);
    EXPECT_EQ(picture[640 * 360 + row * 640 + 2 * col + 1], u[i]);
  }
}

TEST_F(RenderCodedVideo, ReportsFrameRatesAtTheIntervalAndTheFirstPictureOnce) {
  testsupport::ReversedDataRecorder reports;
  CommonSinkRecorder sink;
  m_proxy->SetReversedDataCallback(&reports);
  m_proxy->SetCommonDataSink(&sink);
  // The first value is the interval in milliseconds. The second is handed back in the `reserved`
  // field of the reports, which is checked below.
  ASSERT_EQ(m_proxy->StartFrameRateReport(1000, 9), S_OK);
  // Decoded frame rate is known after the first 5-second window.
  for (size_t i = 0; i < 90; ++i) {
    Write(Frame(i));
    Play(1);
  }
  // Plays the clip a second time with stamps that run on from 1000 + 90 * 33 = 3970. At 40 ms a
  // tick one pass covers 3.6 s and two cover 7.2 s, which takes the clock beyond the 5-second
  // window. The second pass can start at once because frame 0 is a key frame.
  for (size_t i = 0; i < 90; ++i) {
    std::vector<uint8_t> again = Frame(i);
    Write(Coded(TheClip().frames[i].payload, TheClip().frames[i].key, 80, 45, 1000 + uint32_t(90 + i) * 33));
    Play(1);
  }
  const std::vector<testsupport::PlayDelayReport> got = reports.Reports();
  ASSERT_FALSE(got.empty());
  for (const auto& r : got) {
    EXPECT_EQ(r.reserved, 9u);
    EXPECT_GE(r.timeStamp, 1000u);
  }
  // After 180 frames there is exactly one event, so the first picture is announced once and not
  // again when the clip repeats.
  EXPECT_EQ(sink.Events(), (std::vector<std::pair<uint32_t, int32_t>>{{1, 1}}));

  // Stopped, then started with interval 0: stays off.
  testsupport::ReversedDataRecorder later;
  // An empty recorder takes the place of the first, so a report that came before the stop cannot
  // be mistaken for one after it.
  m_proxy->SetReversedDataCallback(&later);
  ASSERT_EQ(m_proxy->StopFrameRateReport(), S_OK);
  ASSERT_EQ(m_proxy->StartFrameRateReport(0, 9), S_OK);
  // 60 ticks of 40 ms are 2.4 s, more than two of the earlier 1000 ms intervals, so a report still
  // running would have shown up.
  for (size_t i = 0; i < 60; ++i) {
    Write(Coded(TheClip().frames[i].payload, TheClip().frames[i].key, 80, 45, 1000 + uint32_t(180 + i) * 33));
    Play(1);
  }
  EXPECT_TRUE(later.Reports().empty());
  EXPECT_GE(testsupport::CountCallbackLog("{\"title\":\"vidrenderdec\",\"stmid\":7,\"dectype\":\"soft\",\"decw\":640"),
            1u);
}

// A receiver that has another thread read the render's state and waits for the answer,
// bounded: a notification sent under the render lock would never get it.
class AsksAnotherThread final : public ICommonDataSink {
 public:
  // Destroying a std::thread that is still joinable ends the process, so the readers are joined
  // here even if a test leaves early.
  ~AsksAnotherThread() { Join(); }
  int32_t OnCommonData(uint32_t, const uint8_t*, uint32_t) override { return 0; }
  int32_t OnRenderEvent(uint32_t, int32_t) override {
    Ask();
    return 0;
  }
  static int OnNotify(uint32_t, uint64_t, uint64_t, uint32_t, uint64_t user, const WBASE_NOTIFY*) {
    reinterpret_cast<AsksAnotherThread*>(user)->Ask();
    return 0;
  }
  // Starts a thread that calls GetState and waits up to two seconds for it. If the calling tick
  // holds the lock GetState needs, the reader is stuck until the tick ends, the wait times out and
  // `answered` falls behind `asked`.
  void Ask() {
    ++asked;
    // Shared between this call and the reader: after a timeout Ask returns, and the reader sets
    // the promise later, when a local one would be gone.
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> answer = done->get_future();
    RenderProxyCodecVideo* target = proxy;
    m_readers.emplace_back([target, done] {
      wvideo::VideoRenderState state{};
      target->GetState(&state);
      done->set_value();
    });
    if (answer.wait_for(std::chrono::seconds(2)) == std::future_status::ready) ++answered;
  }
  // The readers left waiting finish once the tick has let the lock go.
  void Join() {
    for (std::thread& reader : m_readers) reader.join();
    m_readers.clear();
  }
  RenderProxyCodecVideo* proxy = nullptr;
  // Plain integers are enough, as the callbacks run in ticks on the test's own thread and the
  // reader threads do not touch the counts.
  int asked = 0;
  int answered = 0;

 private:
  std::vector<std::thread> m_readers;
};

TEST_F(RenderCodedVideo, NotificationsLeaveTheRenderLockFreeForOtherThreads) {
  // Two receivers, one for the notify callback and one for the common data sink, so that a lock
  // held on one path cannot be hidden by the other path's count.
  AsksAnotherThread events, sink;
  WBASE_NOTIFY notify{};
  notify.nNotifyMode = WBASE_NOTIFYMODE_CALLBACK;
  notify.pCallback = &AsksAnotherThread::OnNotify;
  notify.nUserData = reinterpret_cast<uint64_t>(&events);
  // The notification goes in through the constructor, so the fixture's proxy, which was built
  // without one, is replaced. The receivers get their proxy pointer before the first frame is
  // written and so before the first callback.
  m_proxy = std::make_unique<RenderProxyCodecVideo>(1, kWindow, &notify, 7);
  events.proxy = sink.proxy = m_proxy.get();
  m_proxy->Start();
  m_proxy->SetCommonDataSink(&sink);
  Write(Frame(0));
  Play(2);
  events.Join();
  sink.Join();
  EXPECT_EQ(events.asked, 1) << "the render event of the new picture size";
  EXPECT_EQ(events.answered, 1);
  EXPECT_EQ(sink.asked, 1) << "the first picture";
  EXPECT_EQ(sink.answered, 1);
}

TEST_F(RenderCodedVideo, TwoFailedHardwareKeyFramesFallBackToSoftware) {
  // One hardware decoder slot and a self-rendering decoder that fails every frame.
  auto* centre = new CConfigCenter(nullptr, nullptr, "");
  centre->NonDelegatingAddRef();
  centre->Set("sonvix.video.gpu.dec.num", "1");
  CHWAccController::Instance().SetConfigCenter(centre);
  WVideo::CVideoCodecLoader& loader = WVideo::CVideoCodecLoader::Instance();
  ASSERT_TRUE(loader.Init(nullptr));
  loader.AddHardwareDecoderForTesting(codectest::FakeHardwareDecoderDesc(), 3);
  codectest::FakeHardwareDecoderState& fake = codectest::FakeHardwareDecoder();
  fake.decodes = 0;

  std::vector<std::vector<uint8_t>> pictures;
  m_proxy->SetRawDataCallback(reinterpret_cast<uint64_t>(&pictures), &Collect, nullptr);
  Write(Frame(0));
  Play(2);
  EXPECT_EQ(fake.open.load(), 1) << "the hardware decoder is tried first";
  // Adding 0 reads the counter without changing it: the one slot is taken while the hardware
  // decoder is open.
  EXPECT_EQ(centre->IncreaseCounter("sonvix.video.gpu.dec.num", 0), 1);
  // 3 is the codec id that `Coded` writes by default. The codec is ruled out for hardware only
  // after the second key frame has failed too.
  EXPECT_FALSE(CHWAccController::Instance().IsUnSupportedDecCodecID(3)) << "one failure is not enough";
  EXPECT_TRUE(pictures.empty());
  // The second failure has to be on a key frame as well, as the log line counts failed key frames.
  // Frame 60 also decodes without any frame before it, so software can take it over directly.
  const ClipFrame& key = TheClip().frames[60];
  Write(Coded(key.payload, true, 80, 45, 1033));
  Play(2);
  EXPECT_EQ(fake.decodes.load(), 2);
  EXPECT_EQ(testsupport::CountCallbackLog("DecAndDraw:HW Decode failed:stmid[7] CodecID[3] dwFailedKFCnt[2]"), 1u);
  EXPECT_TRUE(CHWAccController::Instance().IsUnSupportedDecCodecID(3));
  EXPECT_EQ(fake.open.load(), 0);
  EXPECT_EQ(centre->IncreaseCounter("sonvix.video.gpu.dec.num", 0), 0) << "the slot is given back";
  ASSERT_EQ(pictures.size(), 1u) << "software decodes the second key frame";
  const size_t image = 640 * 360 * 3 / 2;
  ASSERT_EQ(pictures[0].size(), image);
  // Compared with ffmpeg's picture 60, at 60 * 345600 = 20736000 bytes into its output.
  EXPECT_TRUE(std::equal(pictures[0].begin(), pictures[0].end(), TheClip().decoded.begin() + long(60 * image)));

  // The proxy goes first, while the config centre and the fake decoder it was using are still in
  // place. The controller and the loader are process-wide, so they are put back here to keep the
  // fake out of later tests.
  m_proxy.reset();
  CHWAccController::Instance().SetConfigCenter(nullptr);
  loader.ResetForTesting();
  centre->NonDelegatingRelease();
}

// Holds a tick between its stopped check and the render lock until the test lets it go.
struct TickGate {
  // Guards both flags. `paused` is set by the tick when it reaches the hook, `go` by the test when
  // the tick may continue.
  std::mutex mutex;
  std::condition_variable changed;
  bool paused = false;
  bool go = false;
};
// The hook is a plain function without arguments, so it finds the gate of the running test through
// this global.
TickGate* g_tickGate = nullptr;

void PauseTheTick() {
  std::unique_lock<std::mutex> hold(g_tickGate->mutex);
  g_tickGate->paused = true;
  g_tickGate->changed.notify_all();
  // Waits for `go` with a limit of ten seconds, so a test that fails early does not leave the
  // ticking thread hanging.
  g_tickGate->changed.wait_for(hold, std::chrono::seconds(10), [] { return g_tickGate->go; });
}

TEST_F(RenderCodedVideo, ATickCaughtBetweenItsStoppedCheckAndTheLockOpensNothingAfterStop) {
  std::vector<std::vector<uint8_t>> pictures;
  m_proxy->SetRawDataCallback(reinterpret_cast<uint64_t>(&pictures), &Collect, nullptr);
  Write(Frame(0));
  TickGate gate;
  g_tickGate = &gate;
  // Set before the thread starts, so that its first tick already runs into the gate.
  wvideo::SetCodedTickHookForTesting(&PauseTheTick);
  std::thread tick([&] { Play(2); });
  {
    std::unique_lock<std::mutex> hold(gate.mutex);
    // Once `paused` is set, the tick has found the render running and has not yet taken the lock.
    // Stopping earlier would let the stopped check catch it, and the gap would go untested.
    EXPECT_TRUE(gate.changed.wait_for(hold, std::chrono::seconds(10), [&] { return gate.paused; }));
  }
  // Stop runs to its end while the tick is held, which it can because the tick does not have the
  // render lock yet. When let go, the tick must look at the stopped state again under the lock, or
  // it would open a decoder for a render that nobody closes any more.
  m_proxy->Stop();
  {
    std::lock_guard<std::mutex> hold(gate.mutex);
    gate.go = true;
  }
  gate.changed.notify_all();
  tick.join();
  // Taken back after the join, when no tick can be inside the hook, and before the gate goes out
  // of scope.
  wvideo::SetCodedTickHookForTesting(nullptr);
  g_tickGate = nullptr;
  EXPECT_EQ(m_proxy->DecodeBufferCapacity(), 0u) << "no decode buffer after Stop";
  EXPECT_EQ(testsupport::CountCallbackLog("ReCreateDecoder"), 0u) << "no decoder after Stop";
  EXPECT_TRUE(pictures.empty());
  uint32_t length = 0;
  // With a kept key frame this call would have put the needed length into `length`, as a buffer
  // that is too small does. The 0 therefore shows that nothing is kept.
  EXPECT_EQ(m_proxy->ReadLastFrame(nullptr, &length), 0);
  EXPECT_EQ(length, 0u) << "no key frame kept after Stop";
}

// A pause that lands after a tick's paused check, before it takes the decode token (here
// from inside the window-size query, which sits between the two): the tick leaves that
// render for this pass at once instead of waiting a second for the token.
TEST_F(RenderCodedVideo, APauseRacingATickSkipsTheRenderForThisPass) {
  struct Racer {
    RenderProxyCodecVideo* proxy = nullptr;
    std::atomic<int> queries{0};
    static bool OnSize(uint64_t user, wvideo::RenderRect*) {
      auto* racer = reinterpret_cast<Racer*>(user);
      // Pauses at the first query alone. The pause runs on a thread of its own, as it would from
      // another part of a program, and the join makes sure it is complete before the tick moves
      // on.
      if (racer->queries++ == 0) std::thread([racer] { racer->proxy->PauseRender(true); }).join();
      return false;
    }
  } racer;
  racer.proxy = m_proxy.get();
  // Registers just the window-size query and no picture callback, so the query is the one place
  // where the test cuts into the tick.
  m_proxy->SetRawDataCallback(reinterpret_cast<uint64_t>(&racer), nullptr, &Racer::OnSize);
  Write(Frame(0));
  uint32_t elapsed = 0, next = 0;
  const auto start = std::chrono::steady_clock::now();
  m_proxy->RenderTick(m_clock.Advance(40), &elapsed, &next);
  const auto took = std::chrono::steady_clock::now() - start;
  ASSERT_EQ(racer.queries.load(), 1);
  // The limit lies between the two outcomes: leaving at once takes next to no time, waiting for
  // the token takes a second.
  EXPECT_LT(took, std::chrono::milliseconds(500));
  EXPECT_TRUE(m_proxy->IsPaused());
  // Resumed, the render decodes again on its next key frame.
  m_proxy->PauseRender(false);
  // The query is removed before ticks run again, so the count stays at one and the racer is no
  // longer called.
  m_proxy->SetRawDataCallback(0, nullptr, nullptr);
  Write(Frame(0));
  Play(3);
  EXPECT_GE(testsupport::CountCallbackLog("ReCreateDecoder sucess"), 1u);
}

// The coded renders of one manager take their frame copies from the manager's pool; a
// render a caller still holds when the manager goes gives them back to a live pool.
TEST(RenderCodedVideoPool, TheCodedRendersOfAManagerShareItsPool) {
  WVideo_Initialize(nullptr, testsupport::LogSourceLine, nullptr);
  rendertest::TestRenderClock clock(300000);
  rendertest::RecordingRenderScope render;
  auto manager = std::make_unique<wvideo::RenderProxyManager>();
  WBASE_NOTIFY notify{};
  // Two coded renders with different stream ids on one manager. Neither takes an object from the
  // pool until a frame is written.
  const uint32_t first = manager->AddRender(kWindow, &notify, 1, WVideo::FOURCC_H264);
  const uint32_t second = manager->AddRender(kWindow, &notify, 2, WVideo::FOURCC_H264);
  jwutil::JwBytesObjectPool* pool = manager->GetBytesPool();
  ASSERT_EQ(pool->GetObjectCount(), 0u);
  // Without executors the frames stay queued, each in an object of the pool.
  const std::vector<uint8_t> frame = Coded(std::vector<uint8_t>(100, 7), true, 80, 45, 1000);
  for (uint32_t id : {first, second})
    ASSERT_TRUE(manager->WriteData(id, frame.data(), uint32_t(frame.size()), nullptr, false));
  // One object for each queued frame, both counted in the manager's pool. A render with a pool of
  // its own would leave this count short.
  EXPECT_EQ(pool->GetObjectCount(), 2u);
  // A shared pointer that keeps the second render, with its queued frame, alive after the manager
  // has gone.
  std::shared_ptr<wvideo::RenderProxyWrapper> kept = manager->FindRender(second);
  ASSERT_NE(kept, nullptr);
  manager.reset();
  kept.reset();  // its queued frame goes back to the pool it shares
}

// The real path: the manager's executors tick on the process clock while a sender
// thread writes with 0-80 ms of seeded jitter.
TEST(RenderCodedVideoPlayout, JitteredWritesGivePicturesIdenticalToFfmpegs) {
  const Clip& clip = TheClip();
  ASSERT_TRUE(clip.ok);
  WVideo_Initialize(nullptr, testsupport::LogSourceLine, nullptr);
  rendertest::RecordingRenderScope render;
  // The callback runs on an executor's thread while the test waits on its own, so here the
  // pictures are guarded by a mutex. It is declared before the manager and so outlives it and its
  // callbacks.
  struct Collected {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::vector<uint8_t>> pictures;
  } collected;
  wvideo::RenderProxyManager manager;
  manager.SetThreadNum(2);
  WBASE_NOTIFY notify{};
  const uint32_t id = manager.AddRender(kWindow, &notify, 7, WVideo::FOURCC_H264);
  manager.SetRawDataCallback(
      id, reinterpret_cast<uint64_t>(&collected),
      [](uint64_t user, const VideoSampleInfo* picture) {
        auto* c = reinterpret_cast<Collected*>(user);
        std::lock_guard<std::mutex> hold(c->mutex);
        c->pictures.emplace_back(picture->data, picture->data + picture->length);
        c->changed.notify_all();
      },
      nullptr);
  std::thread sender([&] {
    // A fixed seed makes the same delays come back at each run, so a failure can be repeated.
    std::mt19937 random(80);
    std::uniform_int_distribution<int> jitter(0, 80);
    const auto start = std::chrono::steady_clock::now();
    for (size_t i = 0; i < clip.frames.size(); ++i) {
      // Each frame is due at 33 * i plus its jitter, counted from the start, so delays do not add
      // up: frame 2 goes out 66 to 146 ms after the start. If the frame before it went out later
      // than that, sleep_until returns at once, so the order is kept.
      std::this_thread::sleep_until(start + std::chrono::milliseconds(33 * i + uint32_t(jitter(random))));
      const std::vector<uint8_t> bytes =
          Coded(clip.frames[i].payload, clip.frames[i].key, 80, 45, 5000 + uint32_t(i) * 33);
      manager.WriteData(id, bytes.data(), uint32_t(bytes.size()), nullptr, false);
    }
  });
  sender.join();
  {
    std::unique_lock<std::mutex> hold(collected.mutex);
    // The frames still queued play out after the sender has ended. A render that loses one runs
    // into the 20-second limit and fails on the count below instead of hanging.
    collected.changed.wait_for(hold, std::chrono::seconds(20),
                               [&] { return collected.pictures.size() >= clip.frames.size(); });
  }
  // The render is taken down before the pictures are compared, in the order announce, then
  // destroy, so no more pictures are added meanwhile.
  manager.PreDestroyRender(id);
  manager.DestroyRender(id);
  const size_t image = 640 * 360 * 3 / 2;
  std::lock_guard<std::mutex> hold(collected.mutex);
  ASSERT_EQ(collected.pictures.size(), clip.frames.size());
  ASSERT_EQ(clip.decoded.size(), image * clip.frames.size());
  for (size_t i = 0; i < collected.pictures.size(); ++i) {
    ASSERT_EQ(collected.pictures[i].size(), image) << i;
    // Compared index by index, so a lost, doubled or swapped picture fails as well as a wrongly
    // decoded one.
    ASSERT_TRUE(std::equal(collected.pictures[i].begin(), collected.pictures[i].end(),
                           clip.decoded.begin() + long(i * image)))
        << "picture " << i;
  }
}

}  // namespace


namespace {

// What a callback of a coded render does, once, from inside the render's tick: destroy
// its own render, or add another.
struct TickCallbackProbe final : public ICommonDataSink, public IReversedDataCb {
  wvideo::RenderProxyManager* manager = nullptr;
  uint32_t ownId = 0;
  bool add = false;
  // Makes the probe act once although its callback comes again with later frames. The flags are
  // atomic because the callback runs on the executor's thread while the test polls them.
  std::atomic<bool> fired{false};
  std::atomic<bool> returned{false};
  std::atomic<int64_t> tookMs{-1};
  std::atomic<uint32_t> addedId{0};

  void Act() {
    if (fired.exchange(true)) return;
    const auto start = std::chrono::steady_clock::now();
    if (add) {
      addedId.store(manager->AddRender(kWindow, nullptr, 9, WVideo::FOURCC_I420));
    } else {
      manager->DestroyRender(ownId);
    }
    // Stored before `returned`, so a test that sees `returned` set reads the final time and not
    // the initial -1.
    tookMs.store(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
    returned.store(true);
  }
  int32_t OnCommonData(uint32_t, const uint8_t*, uint32_t) override { return 0; }
  int32_t OnRenderEvent(uint32_t, int32_t) override {
    Act();
    return 0;
  }
  int32_t OnReverseTimestamp(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) override {
    Act();
    return 0;
  }
  int32_t OnReverseKeyframeRequest() override { return 0; }
  static void OnPicture(uint64_t user, const VideoSampleInfo*) { reinterpret_cast<TickCallbackProbe*>(user)->Act(); }
  static int OnNotify(uint32_t, uint64_t event, uint64_t, uint32_t, uint64_t user, const WBASE_NOTIFY*) {
    // The notify callback gets the event kind as an argument, and the probe reacts to the format
    // event alone.
    if (event == wvideo::kRenderEventFormat) reinterpret_cast<TickCallbackProbe*>(user)->Act();
    return 0;
  }
};

enum class Callback { kRawData, kFormatEvent, kFirstPicture, kFrameRateReport };

// Polls every 2 ms for up to five seconds and returns whether the condition came true, so the
// caller decides what a timeout means.
template <typename Pred>
bool WaitForCondition(Pred pred) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// Each callback a coded render makes during its tick destroys its own render, or adds
// one, on the executor's thread: the call returns at once, the render goes at the end
// of the pass, and the other render of the executor goes on ticking.
TEST(RenderTickCallbacks, DestroyOrAddRenderFromInsideATick) {
  ASSERT_TRUE(TheClip().ok);
  struct Case {
    const char* what;
    Callback callback;
    bool add;
  } cases[] = {
      {"raw data destroys", Callback::kRawData, false},
      {"format event destroys", Callback::kFormatEvent, false},
      {"first picture destroys", Callback::kFirstPicture, false},
      {"frame-rate report destroys", Callback::kFrameRateReport, false},
      {"raw data adds", Callback::kRawData, true},
  };
  WVideo_Initialize(nullptr, testsupport::LogSourceLine, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rendertest::RecordingProxyScope scope;  // the bystander's raw proxy counts its ticks
    rendertest::TestRenderClock clock(400000);
    testsupport::TakeCallbackLog();
    // Declared before the manager and so destroyed after it: the manager's renders are gone before
    // the probe that their callbacks point to.
    TickCallbackProbe probe;
    wvideo::RenderProxyManager manager;
    // A single executor puts both renders on the same thread. That is what lets the bystander show
    // whether the executor survived the callback.
    manager.SetThreadNum(1);
    probe.manager = &manager;
    probe.add = c.add;
    WBASE_NOTIFY notify{};
    if (c.callback == Callback::kFormatEvent) {
      notify.nNotifyMode = WBASE_NOTIFYMODE_CALLBACK;
      notify.pCallback = &TickCallbackProbe::OnNotify;
      notify.nUserData = reinterpret_cast<uint64_t>(&probe);
    }
    const uint32_t bystander = manager.AddRender(kWindow, nullptr, 2, WVideo::FOURCC_I420);
    const uint32_t id = manager.AddRender(kWindow, &notify, 7, WVideo::FOURCC_H264);
    // The probe needs the id before its callback can come. No frame has been written yet, so even
    // the notification handed to AddRender cannot have arrived by now.
    probe.ownId = id;
    switch (c.callback) {
      case Callback::kRawData:
        manager.SetRawDataCallback(id, reinterpret_cast<uint64_t>(&probe), &TickCallbackProbe::OnPicture, nullptr);
        break;
      case Callback::kFirstPicture:
        ASSERT_EQ(manager.SetCommonDataSink(id, &probe), S_OK);
        break;
      case Callback::kFrameRateReport:
        ASSERT_TRUE(manager.SetReversedDataCallback(id, &probe));
        ASSERT_EQ(manager.StartFrameRateReport(id, 1000, 3), S_OK);
        break;
      case Callback::kFormatEvent:
        break;
    }
    // The render clock runs ahead of real time, so the 5 s window of the decoded rate
    // that frame-rate reports wait for passes within a second or two.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Writes until the callback has returned, going round the clip with stamps that keep rising.
    // The render clock gains 33 ms for about 4 ms of real time, so 5 seconds of it take some 152
    // frames.
    for (uint32_t i = 0; !probe.returned.load() && std::chrono::steady_clock::now() < deadline; ++i) {
      const ClipFrame& f = TheClip().frames[i % TheClip().frames.size()];
      const std::vector<uint8_t> bytes = Coded(f.payload, f.key, 80, 45, 1000 + i * 33);
      manager.WriteData(id, bytes.data(), uint32_t(bytes.size()), nullptr, false);
      clock.Advance(33);
      std::this_thread::sleep_for(std::chrono::milliseconds(4));
    }
    ASSERT_TRUE(probe.returned.load()) << "the callback never came";
    // The callback runs inside the render's tick, so a destroy that waited for that tick to end
    // would wait for itself.
    EXPECT_LT(probe.tookMs.load(), 1000);
    // Taken after the callback has returned. The count must then grow by more than three, which
    // rules out the pass that was already under way.
    const uint64_t ticks = rendertest::TicksOf(bystander);
    EXPECT_TRUE(WaitForCondition([&] { return rendertest::TicksOf(bystander) > ticks + 3; }))
        << "the executor stopped ticking its other render";
    if (c.add) {
      EXPECT_TRUE(WaitForCondition([&] { return rendertest::TicksOf(probe.addedId.load()) > 0; }));
      // The bystander, the coded render and the one added by the callback. After a destroy the
      // bystander alone is left.
      EXPECT_EQ(manager.GetRenderCount(), 3u);
    } else {
      EXPECT_EQ(manager.FindRender(id), nullptr);
      EXPECT_EQ(manager.GetRenderCount(), 1u);
    }
    EXPECT_EQ(testsupport::CountCallbackLog("RemoveRender waits"), 0u);
  }
}

}  // namespace

namespace {

// A raw-data callback that, once, signals it is inside the tick, waits, then destroys its
// own render.
struct SlowDestroyProbe {
  wvideo::RenderProxyManager* manager = nullptr;
  uint32_t ownId = 0;
  std::atomic<bool> entered{false};
  std::atomic<bool> returned{false};
  static void OnPicture(uint64_t user, const VideoSampleInfo*) {
    auto* self = reinterpret_cast<SlowDestroyProbe*>(user);
    // `entered` does two jobs: it lets the callback act once, and it tells the test that a tick is
    // now inside the callback.
    if (self->entered.exchange(true)) return;
    // Gives the test time to call StopAll while this tick is still running, so that the destroy
    // starts with the stop already waiting.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    self->manager->DestroyRender(self->ownId);
    self->returned.store(true);
  }
};

// The executors are stopped while a tick's callback is about to destroy its render: the
// stop waits for that tick, so it must not hold what the destroy takes.
TEST(RenderTickCallbacks, StoppingTheExecutorsWhileACallbackDestroysItsRender) {
  ASSERT_TRUE(TheClip().ok);
  WVideo_Initialize(nullptr, testsupport::LogSourceLine, nullptr);
  rendertest::TestRenderClock clock(400000);
  SlowDestroyProbe probe;
  wvideo::RenderProxyManager manager;
  manager.SetThreadNum(1);
  probe.manager = &manager;
  probe.ownId = manager.AddRender(kWindow, nullptr, 7, WVideo::FOURCC_H264);
  manager.SetRawDataCallback(probe.ownId, reinterpret_cast<uint64_t>(&probe), &SlowDestroyProbe::OnPicture, nullptr);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (uint32_t i = 0; !probe.entered.load() && std::chrono::steady_clock::now() < deadline; ++i) {
    const ClipFrame& f = TheClip().frames[i % TheClip().frames.size()];
    const std::vector<uint8_t> bytes = Coded(f.payload, f.key, 80, 45, 1000 + i * 33);
    manager.WriteData(probe.ownId, bytes.data(), uint32_t(bytes.size()), nullptr, false);
    clock.Advance(33);
    std::this_thread::sleep_for(std::chrono::milliseconds(4));
  }
  ASSERT_TRUE(probe.entered.load()) << "the callback never came";
  std::atomic<bool> stopped{false};
  // The stop runs on a thread of its own, so that the test can notice a deadlock through the
  // timeout instead of being caught in it.
  std::thread stopper([&] {
    manager.GetExeCenter()->StopAll();
    stopped.store(true);
  });
  if (!WaitForCondition([&] { return stopped.load(); })) {
    // Both threads wait for each other for good: report and leave rather than hang.
    ADD_FAILURE() << "stopping the executors and the callback's destroy wait for each other";
    std::fflush(nullptr);
    // Leaves without running destructors, as those would wait for the stuck threads. The flush
    // comes first because _Exit need not write out buffered output.
    std::_Exit(1);
  }
  stopper.join();
  // StopAll waits for the running tick, so once it has returned the callback has finished too and
  // its render is gone from the manager.
  EXPECT_TRUE(probe.returned.load());
  EXPECT_EQ(manager.FindRender(probe.ownId), nullptr);
}

}  // namespace

namespace {

// Two renders on two executors whose raw-data callbacks, both inside their ticks at once,
// destroy each other's render.
struct CrossDestroyProbe {
  wvideo::RenderProxyManager* manager = nullptr;
  uint32_t otherId = 0;
  // Points to the other probe's `entered`, which is how each callback knows that its peer is
  // inside a tick as well.
  std::atomic<bool>* peerEntered = nullptr;
  std::atomic<bool> entered{false};
  std::atomic<bool> returned{false};
  static void OnPicture(uint64_t user, const VideoSampleInfo*) {
    auto* self = reinterpret_cast<CrossDestroyProbe*>(user);
    if (self->entered.exchange(true)) return;
    // Holds the callback until the peer is inside its own tick, which makes the two destroys
    // overlap. The limit of two seconds lets the test go on if the peer does not come.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!self->peerEntered->load() && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The target is in the middle of its own tick. If destroying it waited for that tick, each
    // thread would wait for the other for good.
    self->manager->DestroyRender(self->otherId);
    self->returned.store(true);
  }
};

TEST(RenderTickCallbacks, CallbacksOnTwoExecutorsDestroyEachOthersRender) {
  ASSERT_TRUE(TheClip().ok);
  WVideo_Initialize(nullptr, testsupport::LogSourceLine, nullptr);
  rendertest::TestRenderClock clock(400000);
  wvideo::RenderProxyManager manager;
  manager.SetThreadNum(2);
  CrossDestroyProbe a, b;
  a.manager = b.manager = &manager;
  a.peerEntered = &b.entered;
  b.peerEntered = &a.entered;
  const uint32_t idA = manager.AddRender(kWindow, nullptr, 7, WVideo::FOURCC_H264);
  const uint32_t idB = manager.AddRender(kWindow, nullptr, 8, WVideo::FOURCC_H264);
  a.otherId = idB;
  b.otherId = idA;
  auto* center = manager.GetExeCenter();
  // The ticks can overlap only on different executors. On a shared one the second callback could
  // not start until the first had returned.
  ASSERT_NE(center->GetAssignedIndex(manager.FindRender(idA).get()),
            center->GetAssignedIndex(manager.FindRender(idB).get()));
  manager.SetRawDataCallback(idA, reinterpret_cast<uint64_t>(&a), &CrossDestroyProbe::OnPicture, nullptr);
  manager.SetRawDataCallback(idB, reinterpret_cast<uint64_t>(&b), &CrossDestroyProbe::OnPicture, nullptr);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Both renders get the same frames until both callbacks have been entered. After that no more
  // input is needed, as the callbacks finish on their own.
  for (uint32_t i = 0; !(a.entered.load() && b.entered.load()) && std::chrono::steady_clock::now() < deadline;
       ++i) {
    const ClipFrame& f = TheClip().frames[i % TheClip().frames.size()];
    const std::vector<uint8_t> bytes = Coded(f.payload, f.key, 80, 45, 1000 + i * 33);
    manager.WriteData(idA, bytes.data(), uint32_t(bytes.size()), nullptr, false);
    manager.WriteData(idB, bytes.data(), uint32_t(bytes.size()), nullptr, false);
    clock.Advance(33);
    std::this_thread::sleep_for(std::chrono::milliseconds(4));
  }
  ASSERT_TRUE(a.entered.load() && b.entered.load()) << "the callbacks never came";
  if (!WaitForCondition([&] { return a.returned.load() && b.returned.load(); })) {
    ADD_FAILURE() << "the two destroys wait for each other's tick";
    std::fflush(nullptr);
    std::_Exit(1);
  }
  // Each render was destroyed from the other's callback, so none is left in the manager.
  EXPECT_EQ(manager.GetRenderCount(), 0u);
}

// A sender's faulty frames arrive at its frame rate; each kind of fault is logged at most
// once a second, so three seconds of them give three or four lines, not 75.
TEST_F(RenderCodedVideo, FaultyFramesOfASenderAreLoggedOnceASecond) {
  struct Case {
    const char* name;
    const char* log;
    int before;  // 0 nothing, 1 a decoder, 2 a decoder, then a pause and a resume
    // Builds faulty frame i. The index goes into the stamp, 40 ms apart, so the frames are alike
    // except for their time.
    std::function<std::vector<uint8_t>(uint32_t)> frame;
  };
  const Case cases[] = {
      {"refused size", "SoftDecAndDraw:width[0] or height[45] error", 0,
       [](uint32_t i) { return Coded(TheClip().frames[1].payload, false, 0, 45, 1000 + i * 40); }},
      {"layer change without a key frame", "SoftDecAndDraw change", 1,
       [](uint32_t i) {
         return Coded(TheClip().frames[1].payload, false, 80, 45, 1000 + i * 40, SvcItem(1, 2, 80, 45));
       }},
      {"format change without a key frame", "but is not keyframe", 2,
       [](uint32_t i) { return Coded(TheClip().frames[1].payload, false, 80, 45, 1000 + i * 40); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_proxy = std::make_unique<RenderProxyCodecVideo>(1, kWindow, nullptr, 7);
    m_proxy->Start();
    // Brings the proxy to the state in which the frame counts as faulty: a size is refused without
    // any preparation, a layer change needs a decoder to differ from, and the format case needs a
    // resume that waits for a key frame.
    if (c.before > 0) {
      Write(Frame(0));
      Play(2);
    }
    if (c.before == 2) {
      ASSERT_EQ(m_proxy->PauseRender(true), 1);
      ASSERT_EQ(m_proxy->PauseRender(false), 1);
    }
    // Emptied after the preparation, so that the lines counted below come from the faulty frames
    // alone.
    testsupport::TakeCallbackLog();
    // 75 ticks of 40 ms make 3 seconds on the render clock. The bounds of 2 to 4 lines leave room
    // for where the one-second windows happen to start and end.
    for (uint32_t i = 0; i < 75; ++i) {  // 25 frames a second
      Write(c.frame(i));
      uint32_t elapsed = 0, next = 0;
      m_proxy->RenderTick(m_clock.Advance(40), &elapsed, &next);
    }
    const size_t lines = testsupport::CountCallbackLog(c.log);
    EXPECT_GE(lines, 2u);
    EXPECT_LE(lines, 4u);
  }
}

// A stream whose codec id has no decoder (a sender that wrote 0) is counted, not logged
// at every frame: three seconds of it give at most one failed open a second, and the
// next stream of a known codec plays at once.
TEST_F(RenderCodedVideo, FramesOfACodecWithoutADecoderAreLoggedOnceASecond) {
  std::vector<std::vector<uint8_t>> pictures;
  m_proxy->SetRawDataCallback(reinterpret_cast<uint64_t>(&pictures), &Collect, nullptr);
  testsupport::TakeCallbackLog();
  for (uint32_t i = 0; i < 75; ++i) {  // 25 frames a second, every fifth a key frame
    const ClipFrame& f = TheClip().frames[i % 60];
    // The key flag in the header follows i % 5, whatever the payload is, and the codec id is 0.
    // That gives 15 key frames in three seconds, each of them a reason to try a decoder.
    Write(Coded(f.payload, i % 5 == 0, 80, 45, 1000 + i * 40, {}, 0));
    uint32_t elapsed = 0, next = 0;
    m_proxy->RenderTick(m_clock.Advance(40), &elapsed, &next);
  }
  const size_t failures = testsupport::CountCallbackLog("DecAndDraw:Start Decompress Failed,Encoder Type = 0");
  EXPECT_GE(failures, 2u);
  EXPECT_LE(failures, 4u);
  // Bounds the open attempts themselves and not just the failure lines, as opening a decoder costs
  // more than writing a log line.
  EXPECT_LE(testsupport::CountCallbackLog("ReCreateDecoder"), 2 * failures) << "one open tried a second";
  EXPECT_GE(testsupport::CountCallbackLog("frames of Encoder Type = 0 dropped without a decoder"), 1u);
  EXPECT_TRUE(pictures.empty());
  // Back to codec 3 with a key frame. The limit on failed opens belongs to the codec that failed
  // and must not hold up this one.
  Write(Frame(0));
  Play(2);
  EXPECT_EQ(pictures.size(), 1u) << "a known codec opens its decoder";
}

// A sender that changes its codec id at every key frame between two ids no decoder takes
// gets one failed open a second for each id, not one a frame.
TEST_F(RenderCodedVideo, ASenderSwitchingBetweenUndecodableCodecsIsStillLoggedOnceASecond) {
  std::vector<std::vector<uint8_t>> pictures;
  m_proxy->SetRawDataCallback(reinterpret_cast<uint64_t>(&pictures), &Collect, nullptr);
  testsupport::TakeCallbackLog();
  for (uint32_t i = 0; i < 75; ++i) {  // 25 key frames a second, of codec 0, 1, 0, 1, ...
    const ClipFrame& f = TheClip().frames[i % 60];
    // Each frame is a key frame and its codec id differs from the one before. A limit that
    // remembered just the last failing id would start afresh at every frame.
    Write(Coded(f.payload, true, 80, 45, 1000 + i * 40, {}, i % 2));
    uint32_t elapsed = 0, next = 0;
    m_proxy->RenderTick(m_clock.Advance(40), &elapsed, &next);
  }
  const size_t failures = testsupport::CountCallbackLog("DecAndDraw:Start Decompress Failed");
  // The bounds are twice those for a single id: two ids, each with 2 to 4 failed opens in three
  // seconds.
  EXPECT_GE(failures, 4u);
  EXPECT_LE(failures, 8u) << "a new codec id at every frame opened a decoder at every frame";
  EXPECT_LE(testsupport::CountCallbackLog("ReCreateDecoder"), 2 * failures);
  EXPECT_TRUE(pictures.empty());
  Write(Frame(0));
  Play(2);
  EXPECT_LE(pictures.size(), 1u);
}

}  // namespace
