// The raw node against FFmpeg's own filters, and the coded-stream node's key-frame scan.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Sonvix/WVideo/PreProcess/VideoPreProcessNodeH264.h"
#include "Sonvix/WVideo/PreProcess/VideoPreProcessNodeYuv.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/TempDir.h"

namespace {

using Bytes = std::vector<uint8_t>;
using WVideo::CVideoPreProcessBaseH264;
using WVideo::CVideoPreProcessBaseYuv;
using WVideo::NodeParam;

// Runs one picture at a time through two preprocessing nodes and checks what comes out. For the
// raw node, FFmpeg makes a source frame and a reference, helpers build the capture format and call
// the node, and the results are compared by PSNR, or byte for byte where nothing may be lost. For
// the coded-stream node, hand-built NAL units test which pictures count as key frames, and a real
// encoded stream tests the size lookup. A node must be given its format before it processes a
// picture; only the size lookup is called without one. The FFmpeg cases need the ffmpeg program on
// the path.
Bytes ReadBytes(const std::string& path) {
  const std::string text = testsupport::ReadFile(path);
  return Bytes(text.begin(), text.end());
}

// PSNR over all three planes of two I420 pictures of the same size.
double Psnr(const Bytes& a, const Bytes& b) {
  // A size mismatch or an empty picture scores 0, below every floor used here, and also keeps the
  // mean from dividing by zero.
  if (a.size() != b.size() || a.empty()) return 0;
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    const double d = double(a[i]) - double(b[i]);
    sum += d * d;
  }
  // Equal pictures have no error, and the formula would divide by zero; 99 lies above every floor
  // in use.
  if (sum == 0) return 99;
  // One mean over all bytes, so luma, two thirds of an I420 picture, weighs most. If every byte is
  // off by 3, the mean square is 9 and the result about 38.6 dB, which passes a floor of 38; off
  // by 4 gives about 36.1 dB and fails.
  return 10 * std::log10(255.0 * 255.0 / (sum / double(a.size())));
}

BITMAPINFOHEADER Capture(uint32_t compression, int bits, int width, int height) {
  BITMAPINFOHEADER format{};
  format.biSize = 40;
  format.biWidth = width;
  format.biHeight = height;
  format.biPlanes = 1;
  format.biBitCount = uint16_t(bits);
  format.biCompression = compression;
  // Widened before multiplying: 20000 x 20000 x 12 bits is 4.8 billion, too much for an int, while
  // the 600,000,000 bytes left after the division fit the field.
  format.biSizeImage = uint32_t(int64_t(width) * height * bits / 8);
  return format;
}

BITMAPINFOHEADER CaptureI420(int width, int height) { return Capture(WVideo::FOURCC_I420, 12, width, height); }

// Sets the node up for the capture and the encoder input; answers the output format.
BITMAPINFOHEADER SetUpNode(CVideoPreProcessBaseYuv& node, const BITMAPINFOHEADER& capture, int rotation, bool mirror,
                           bool vflip, int encWidth, int encHeight) {
  NodeParam param{};
  param.format = capture;
  param.rotation = rotation;
  param.hflip = mirror ? 1 : 0;
  param.vflip = vflip ? 1 : 0;
  // The node writes its output format back into param.format, so what is returned below is the
  // node's answer and no longer the capture passed in.
  EXPECT_TRUE(node.SetPreProcessNodeParam(&param));
  const BITMAPINFOHEADER encode = CaptureI420(encWidth, encHeight);
  node.SetEncodeFormat(&encode, nullptr, false);
  return param.format;
}

// Runs one picture through the node; the output bytes, empty when the node refused it.
Bytes ProcessOne(CVideoPreProcessBaseYuv& node, Bytes picture, uint32_t type, int width, int height) {
  VideoSampleInfo in{};
  in.width = uint32_t(width);
  in.height = uint32_t(height);
  in.dataType = type;
  // The picture was taken by value, so the node works on a private copy and a caller can reuse its
  // own bytes for the next run.
  in.data = picture.data();
  in.length = uint32_t(picture.size());
  VideoSampleInfo out{};
  if (!node.Process(&in, &out)) return {};
  // Copied out before the local picture goes away, so the result holds whether out.data points
  // into the node's memory or into the input.
  return Bytes(out.data, out.data + out.length);
}

// The source frame and its I420 form are made once for the whole suite and shared; tests only read
// them, while each test builds its own node.
class RawNode : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_dir = new testsupport::TempDir();
    const std::string bgra = *s_dir / "in.bgra";
    ASSERT_EQ(testsupport::Shell("timeout 60 ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=s=640x480 -frames:v 1 "
                                 "-pix_fmt bgra -f rawvideo " + bgra),
              0);
    // Converted from the very BGRA file the node is fed, so both sides start from the same pixels
    // and differ only in their conversion.
    ASSERT_EQ(testsupport::Shell("timeout 60 ffmpeg -nostdin -v error -y -f rawvideo -pix_fmt bgra -s 640x480 -i " +
                                 bgra + " -pix_fmt yuv420p -f rawvideo " + *s_dir / "ref.yuv"),
              0);
  }
  static void TearDownTestSuite() {
    delete s_dir;
    s_dir = nullptr;
  }
  // FFmpeg's filters over its own I420 of the frame.
  static Bytes Reference(const std::string& filter) {
    // One file name serves every call and -y overwrites it, so the bytes are read back before the
    // next filter runs.
    const std::string out = *s_dir / "filtered.yuv";
    EXPECT_EQ(testsupport::Shell("timeout 60 ffmpeg -nostdin -v error -y -f rawvideo -pix_fmt yuv420p -s 640x480 -i " +
                                 *s_dir / "ref.yuv" + " -vf " + filter + " -pix_fmt yuv420p -f rawvideo " + out),
              0);
    return ReadBytes(out);
  }
  static Bytes Bgra() { return ReadBytes(*s_dir / "in.bgra"); }

  static testsupport::TempDir* s_dir;
};
testsupport::TempDir* RawNode::s_dir = nullptr;

TEST_F(RawNode, RotatesMirrorsAndScalesAsFfmpegDoes) {
  // The filter strings spell out the order the node must follow: rotate, then mirror, then scale.
  // transpose=1 is a clockwise quarter turn and transpose=2 a counterclockwise one. The quarter
  // turns with a 480 x 640 encoder input need no scaling, so they test the rotation alone.
  struct Case {
    int rotation;
    bool mirror;
    int encWidth, encHeight;
    const char* filter;
    double psnr = 38.0;
  } cases[] = {
      {0, false, 640, 480, "null"},  // also: the BGRA rows come out top-down
      {90, false, 480, 640, "transpose=1"},
      {180, false, 640, 480, "hflip,vflip"},
      {270, false, 480, 640, "transpose=2"},
      {0, true, 640, 480, "hflip"},
      {90, true, 480, 640, "transpose=1,hflip"},
      {0, false, 320, 176, "scale=320:176:flags=area"},
      // 640 rows into 176 is a 3.6:1 box: libyuv's integer boxes and FFmpeg's weighted
      // area part at the sharp edges of the pattern (35.6 dB measured).
      {90, true, 320, 176, "transpose=1,hflip,scale=320:176:flags=area", 35.0},
  };
  for (const Case& c : cases) {
    // A new node for each case, so no buffers or settings carry over from the one before.
    CVideoPreProcessBaseYuv node(1);
    SetUpNode(node, Capture(0, 32, 640, 480), c.rotation, c.mirror, false, c.encWidth, c.encHeight);
    const Bytes out = ProcessOne(node, Bgra(), 0, 640, 480);
    const Bytes expected = Reference(c.filter);
    ASSERT_EQ(out.size(), expected.size()) << c.filter;
    EXPECT_GE(Psnr(out, expected), c.psnr) << c.filter;
  }
}

TEST_F(RawNode, BgraFlipRulesCancelSoRowsStayTopDown) {
  CVideoPreProcessBaseYuv node(1);
  SetUpNode(node, Capture(0, 32, 640, 480), 0, false, false, 640, 480);
  EXPECT_TRUE(node.HasConverter());
  const Bytes out = ProcessOne(node, Bgra(), 0, 640, 480);
  const Bytes expected = Reference("null");
  // 640 x 480 x 3 / 2: one full luma plane and two chroma planes of a quarter each.
  ASSERT_EQ(out.size(), 460800u);
  // The top luma rows alone: a flipped picture would carry the bottom ones here.
  const Bytes top(out.begin(), out.begin() + 640 * 48), topExpected(expected.begin(), expected.begin() + 640 * 48);
  EXPECT_GE(Psnr(top, topExpected), 38.0);
}

TEST_F(RawNode, OutputLengthsAndFormats) {
  // The reported size is the one after rotation but before scaling, while the length belongs to
  // the encoder's size. In the second row the node reports 640 x 360, yet delivers 320 x 176 x 3 /
  // 2 = 84480 bytes.
  struct Case {
    int width, height, rotation, encWidth, encHeight;
    int outWidth, outHeight;  // reported back by SetPreProcessNodeParam
    size_t length;
  } cases[] = {
      {640, 480, 0, 640, 480, 640, 480, 460800},
      {640, 360, 0, 320, 176, 640, 360, 84480},
      {640, 480, 90, 480, 640, 480, 640, 460800},
      {640, 480, 45, 640, 480, 640, 480, 460800},  // 45 degrees counts as 0
  };
  for (const Case& c : cases) {
    CVideoPreProcessBaseYuv node(1);
    const BITMAPINFOHEADER out =
        SetUpNode(node, Capture(0, 32, c.width, c.height), c.rotation, false, false, c.encWidth, c.encHeight);
    EXPECT_EQ(out.biWidth, c.outWidth) << c.rotation;
    EXPECT_EQ(out.biHeight, c.outHeight) << c.rotation;
    EXPECT_EQ(out.biCompression, WVideo::FOURCC_I420);
    // A flat grey picture is enough, since only the length is checked.
    EXPECT_EQ(ProcessOne(node, Bytes(size_t(c.width * c.height * 4), 0x40), 0, c.width, c.height).size(), c.length)
        << c.width << "x" << c.height;
  }
}

TEST_F(RawNode, RotationOf45IsNone) {
  CVideoPreProcessBaseYuv rotated(1), plain(1);
  SetUpNode(rotated, Capture(0, 32, 640, 480), 45, false, false, 640, 480);
  SetUpNode(plain, Capture(0, 32, 640, 480), 0, false, false, 640, 480);
  EXPECT_EQ(ProcessOne(rotated, Bgra(), 0, 640, 480), ProcessOne(plain, Bgra(), 0, 640, 480));
}

TEST_F(RawNode, MirrorOfI420WithoutRotationNeedsNoConverter) {
  const Bytes i420 = ReadBytes(*s_dir / "ref.yuv");
  CVideoPreProcessBaseYuv node(1);
  SetUpNode(node, CaptureI420(640, 480), 0, true, false, 640, 480);
  // I420 in and no turn to make: the mirror alone must not set up a converter.
  EXPECT_FALSE(node.HasConverter());
  const Bytes out = ProcessOne(node, i420, WVideo::FOURCC_I420, 640, 480);
  EXPECT_EQ(out, Reference("hflip"));  // a lossless step: equal bytes
}

TEST_F(RawNode, RefusesAPictureShorterThanItsFormat) {
  CVideoPreProcessBaseYuv node(1);
  SetUpNode(node, CaptureI420(640, 480), 90, false, false, 480, 640);
  // Two paths must each check the length: rotation here, with 1000 bytes, and the plain mirror
  // below, just one byte short of 460800.
  EXPECT_TRUE(ProcessOne(node, Bytes(1000, 0), WVideo::FOURCC_I420, 640, 480).empty());
  CVideoPreProcessBaseYuv mirror(1);
  SetUpNode(mirror, CaptureI420(640, 480), 0, true, false, 640, 480);
  EXPECT_TRUE(ProcessOne(mirror, Bytes(460799, 0), WVideo::FOURCC_I420, 640, 480).empty());
}

TEST_F(RawNode, AfterAFailedScratchAllocationRefusesPicturesUntilAFormatFits) {
  CVideoPreProcessBaseYuv node(1);
  // No scratch pair of 20000 x 20000 x 3 bytes is made.
  SetUpNode(node, CaptureI420(20000, 20000), 0, true, false, 20000, 20000);
  Bytes small(460800, 0x10);
  // The picture is complete for its own 640 x 480, so the refusal comes from the state the failed
  // set-up left behind.
  EXPECT_TRUE(ProcessOne(node, small, WVideo::FOURCC_I420, 640, 480).empty());
  // A later format that fits gets its buffers and works again.
  SetUpNode(node, Capture(0, 32, 640, 480), 0, false, false, 640, 480);
  const Bytes out = ProcessOne(node, Bgra(), 0, 640, 480);
  ASSERT_EQ(out.size(), 460800u);
  EXPECT_GE(Psnr(out, Reference("null")), 38.0);
}

// A whole picture that needs no scratch step of its own is refused too: nothing is
// written through a missing buffer, and the answer is not a success.
TEST_F(RawNode, WhenMemoryRunsOutEveryPictureIsRefusedUntilTheNextFormat) {
  CVideoPreProcessBaseYuv node(1);
  {
    // Refusal lasts only for this block. The pictures below run with memory available again, so
    // the node has to remember that its buffers are missing.
    testsupport::RefuseNothrowAllocations fail;
    SetUpNode(node, CaptureI420(640, 480), 0, true, false, 640, 480);
  }
  const Bytes i420 = ReadBytes(*s_dir / "ref.yuv");
  EXPECT_TRUE(ProcessOne(node, i420, WVideo::FOURCC_I420, 640, 480).empty());
  // Asked twice, because the first refusal must not clear that state.
  EXPECT_TRUE(ProcessOne(node, i420, WVideo::FOURCC_I420, 640, 480).empty());
  // The same format again gets its buffers.
  SetUpNode(node, CaptureI420(640, 480), 0, true, false, 640, 480);
  EXPECT_EQ(ProcessOne(node, i420, WVideo::FOURCC_I420, 640, 480), Reference("hflip"));
}

TEST_F(RawNode, PreviewSeesTheProcessedPicture) {
  // Read right after processing with no waiting, so the callback has to run inside the Process
  // call.
  struct Seen {
    uint32_t width = 0, height = 0, type = 0;
    uint8_t key = 0;
  } seen;
  CVideoPreProcessBaseYuv node(1);
  node.SetProcessedFrameCallback(
      [](void* user, VideoSampleInfo* sample) {
        auto* s = static_cast<Seen*>(user);
        s->width = sample->width;
        s->height = sample->height;
        s->type = sample->dataType;
        s->key = sample->keyFrame;
      },
      &seen);
  SetUpNode(node, Capture(0, 32, 640, 480), 270, false, false, 320, 176);
  ASSERT_FALSE(ProcessOne(node, Bgra(), 0, 640, 480).empty());
  // The preview gets the turned picture before it is scaled: 640 x 480 turned by 270 is 480 x 640,
  // though the encoder takes 320 x 176.
  EXPECT_EQ(seen.width, 480u);
  EXPECT_EQ(seen.height, 640u);
  EXPECT_EQ(seen.type, WVideo::FOURCC_I420);
  EXPECT_EQ(seen.key, 1);
}

TEST(MjpgNode, MotionJpegWithVerticalFlipMatchesFfmpegsDecodeFlipped) {
  testsupport::TempDir dir;
  const std::string jpeg = dir / "in.mjpg";
  ASSERT_EQ(testsupport::Shell("timeout 60 ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=s=640x480 -frames:v 1 "
                               "-c:v mjpeg -q:v 2 -f mjpeg " + jpeg),
            0);
  // Full-range samples as they are: the node hands the decoder's planes on untouched.
  ASSERT_EQ(testsupport::Shell("timeout 60 ffmpeg -nostdin -v error -y -i " + jpeg +
                               " -vf vflip -pix_fmt yuvj420p -f rawvideo " + dir / "ref.yuv"),
            0);
  CVideoPreProcessBaseYuv node(1);
  SetUpNode(node, Capture(WVideo::FOURCC_MJPG, 24, 640, 480), 0, false, true, 640, 480);
  const Bytes out = ProcessOne(node, ReadBytes(jpeg), WVideo::FOURCC_MJPG, 640, 480);
  const Bytes expected = ReadBytes(dir / "ref.yuv");
  ASSERT_EQ(out.size(), 460800u);
  // Both sides decode the same JPEG and nothing is scaled, so the floor can be higher than for the
  // BGRA cases.
  EXPECT_GE(Psnr(out, expected), 40.0);
}

// --- The coded-stream node ---

Bytes Nal(int type, size_t payload) {
  // A four-byte start code, then the H.264 header byte: type 5 gives 0x65, an IDR slice, and type
  // 7 gives 0x67, an SPS. The 0x88 filler contains no zeros, so it can't form another start code.
  Bytes nal = {0, 0, 0, 1, uint8_t(0x60 | type)};
  nal.insert(nal.end(), payload, 0x88);
  return nal;
}

NodeParam CodedParam(uint32_t type) {
  NodeParam param{};
  param.format.biCompression = type;
  param.format.biWidth = 1280;
  param.format.biHeight = 720;
  return param;
}

bool IsKey(CVideoPreProcessBaseH264& node, Bytes picture) {
  VideoSampleInfo in{};
  in.data = picture.data();
  in.length = uint32_t(picture.size());
  VideoSampleInfo out{};
  // Neither 0 nor 1, so the check below proves that the node wrote the flag itself.
  out.keyFrame = 7;
  // For H.264 and H.265 the return value says whether this is a key frame, unlike the raw node,
  // where false means refused. The data pointer and length must come through unchanged, as the
  // node passes the caller's buffer on without a copy.
  const bool key = node.Process(&in, &out);
  EXPECT_EQ(out.keyFrame, key ? 1 : 0);
  EXPECT_EQ(out.data, in.data);
  EXPECT_EQ(out.length, in.length);
  return key;
}

TEST(CodedNode, ScansAtMost200BytesForAKeyFrame) {
  CVideoPreProcessBaseH264 node;
  NodeParam param = CodedParam(WVideo::FOURCC_H264);
  ASSERT_TRUE(node.SetPreProcessNodeParam(&param));
  EXPECT_EQ(param.format.biCompression, WVideo::FOURCC_H264);  // the record stays as it was
  EXPECT_EQ(param.format.biWidth, 1280);

  EXPECT_TRUE(IsKey(node, Nal(5, 400)));
  EXPECT_FALSE(IsKey(node, Nal(1, 400)));
  // An SPS and PPS of 190 bytes, then the IDR slice within the first 200 bytes.
  Bytes early = Nal(7, 180);
  // The first unit takes 5 + 180 = 185 bytes, so the IDR header byte sits at offset 189. In the
  // late picture the first unit takes 215, which puts it at 219.
  for (uint8_t b : Nal(5, 300)) early.push_back(b);
  EXPECT_TRUE(IsKey(node, early));
  // The same IDR slice beginning past byte 200 is not seen.
  Bytes late = Nal(7, 210);
  for (uint8_t b : Nal(5, 300)) late.push_back(b);
  EXPECT_FALSE(IsKey(node, late));
  // Two bytes: nothing to scan.
  EXPECT_FALSE(IsKey(node, Bytes{0x00, 0x65}));
}

TEST(CodedNode, ScanLengthNeverGoesNegative) {
  struct Case {
    uint32_t length;
    int scanned;
  } cases[] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 1}, {202, 199}, {203, 200}, {100000, 200}};
  for (const Case& c : cases) EXPECT_EQ(WVideo::CodedKeyScanLength(c.length), c.scanned) << c.length;
}

TEST(CodedNode, H265KeyFramesAndOtherFormats) {
  CVideoPreProcessBaseH264 hevc;
  NodeParam param = CodedParam(WVideo::FOURCC_H265);
  hevc.SetPreProcessNodeParam(&param);
  // H.265 keeps the type one bit higher than H.264 does, hence the shift: 19 becomes 0x26. The
  // header is two bytes long, and the final 1 is its second byte.
  Bytes idr = {0, 0, 0, 1, 19 << 1, 1};  // IDR_W_RADL
  idr.insert(idr.end(), 100, 0x88);
  EXPECT_TRUE(IsKey(hevc, idr));

  // Another stream type leaves the key flag as the caller had it.
  CVideoPreProcessBaseH264 other;
  NodeParam mjpg = CodedParam(WVideo::FOURCC_MJPG);
  other.SetPreProcessNodeParam(&mjpg);
  // These bytes would be a key frame under H.264; the format set on the node must keep them from
  // being scanned as such.
  Bytes data = Nal(5, 100);
  VideoSampleInfo in{};
  in.data = data.data();
  in.length = uint32_t(data.size());
  VideoSampleInfo out{};
  out.keyFrame = 1;
  // With no scan to report, the return value is simply true.
  EXPECT_TRUE(other.Process(&in, &out));
  EXPECT_EQ(out.keyFrame, 1);
}

TEST(CodedNode, CodedSizeComesFromTheSps) {
  testsupport::TempDir dir;
  const std::string stream = dir / "one.h264";
  // 352 and 288 are both multiples of 16, so the coded size needs no cropping to match the
  // picture.
  ASSERT_EQ(testsupport::Shell("timeout 60 ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=s=352x288 -frames:v 1 "
                               "-c:v libx264 -f h264 " + stream),
            0);
  Bytes data = ReadBytes(stream);
  CVideoPreProcessBaseH264 node;
  VideoSampleInfo frame{};
  frame.dataType = WVideo::FOURCC_H264;
  frame.data = data.data();
  frame.length = uint32_t(data.size());
  // The node was never given a format: the type in the frame itself selects the parser, and the
  // size is written back into that same frame. That is why changing only the type below is enough
  // to make the call fail.
  ASSERT_TRUE(node.GetCodedSize(&frame));
  EXPECT_EQ(frame.width, 352u);
  EXPECT_EQ(frame.height, 288u);
  frame.dataType = WVideo::FOURCC_I420;
  EXPECT_FALSE(node.GetCodedSize(&frame));
}

}  // namespace
