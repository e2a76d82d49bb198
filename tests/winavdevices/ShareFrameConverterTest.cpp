// A shared desktop's frames as the recording takes them: ffmpeg's testsrc2 pictures in
// BGRA converted by the share's converter and compared with ffmpeg's own conversion (and
// its nearest-neighbour scale) of the same pictures; frames the record's size does not
// cover are dropped; frames of a steady size allocate nothing after the first.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/AllocationCounter.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"
#include "windows/client/meetingcore/ShareFrameConverter.h"

namespace {

using meetingcore::ShareFrameConverter;
using meetingcore::ShareFramePicture;

// A file that cannot be opened gives an empty vector, which the size checks in the test turn into
// a failure.
std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The -y lets ffmpeg overwrite, which is needed because in.bgra and ref.yuv keep their names from
// case to case. A failed start or a status other than 0 gives false, and the callers then return
// no bytes instead of reading an older file.
bool RunFfmpeg(std::vector<std::string> args, const std::string& log) {
  std::vector<std::string> argv{"ffmpeg", "-nostdin", "-v", "error", "-y"};
  argv.insert(argv.end(), args.begin(), args.end());
  testsupport::ChildProcess ffmpeg(argv, log);
  return ffmpeg.Started() && ffmpeg.Wait(60000) == 0;
}

std::string Size(int w, int h) { return std::to_string(w) + "x" + std::to_string(h); }

// One testsrc2 picture in BGRA, rows of width * 4 bytes.
std::vector<uint8_t> TestPicture(const testsupport::TempDir& dir, int w, int h) {
  // For 1279x721 the source is drawn at 1280x722 and cut from its top left corner. The size is
  // part of the file name, so the cases do not share a picture.
  const std::string out = dir / ("src-" + Size(w, h) + ".bgra");
  // testsrc2 draws even sizes only: an odd one is cut from the next even picture.
  if (!RunFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=" + Size((w + 1) & ~1, (h + 1) & ~1) + ":rate=1", "-vf",
                  "format=bgra,crop=" + std::to_string(w) + ":" + std::to_string(h) + ":0:0", "-frames:v", "1", "-pix_fmt",
                  "bgra", "-f", "rawvideo", out},
                 dir / "ffmpeg.log"))
    return {};
  return ReadAll(out);
}

// ffmpeg's yuv420p of the same BGRA picture through the filter given.
std::vector<uint8_t> FfmpegI420(const testsupport::TempDir& dir, const std::vector<uint8_t>& bgra, int w, int h,
                                const std::string& filter) {
  const std::string in = dir / "in.bgra", out = dir / "ref.yuv";
  // The stream is a temporary, closed at the end of this statement, so the whole picture is in the
  // file before ffmpeg opens it.
  std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(bgra.data()), std::streamsize(bgra.size()));
  std::vector<std::string> args{"-f", "rawvideo", "-pix_fmt", "bgra", "-s", Size(w, h), "-i", in};
  // With no filter ffmpeg only converts the colours and keeps the size.
  if (!filter.empty()) args.insert(args.end(), {"-vf", filter});
  args.insert(args.end(), {"-pix_fmt", "yuv420p", "-f", "rawvideo", out});
  if (!RunFfmpeg(args, dir / "ffmpeg.log")) return {};
  return ReadAll(out);
}

// Ten times the logarithm of 255 squared over the mean squared error, in dB. Bytes that are all
// off by one give about 48.1. Equal inputs would divide by zero, so they answer 99, above any
// limit used here.
double Psnr(const uint8_t* a, const uint8_t* b, size_t n) {
  double sum = 0;
  for (size_t i = 0; i < n; ++i) {
    const double d = double(a[i]) - double(b[i]);
    sum += d * d;
  }
  if (sum == 0) return 99;
  return 10 * std::log10(255.0 * 255.0 / (sum / double(n)));
}

// The frame only points into the vector, so the pixels must live until Convert has returned. Rows
// are packed, with no padding after width * 4 bytes.
VncShareFrame Frame(const std::vector<uint8_t>& bgra, int w, int h) {
  VncShareFrame frame;
  frame.width = w;
  frame.height = h;
  frame.stride = w * 4;
  frame.data = bgra.data();
  frame.size = uint32_t(bgra.size());
  return frame;
}

struct ConversionCase {
  int width, height;
  const char* reference;  // ffmpeg's filter for the reference picture
  uint32_t outWidth, outHeight;
  // The lowest PSNR accepted, in dB: 45 allows a mean squared error of about 2, and 30 one of
  // about 65.
  double minPsnr;
};

// A picture within 1920x1080 loses its odd column and row, so 1279x721 becomes 1278x720. A larger
// one is scaled instead: 1921x1080 is not cut by one column but resized to 1920x1080, and is held
// to the lower limit.
TEST(ShareFrameConversion, MatchesFfmpegCroppedToEvenSizesAndScaledToAtMost1080p) {
  const ConversionCase cases[] = {
      {1920, 1080, "", 1920, 1080, 45},
      {1279, 721, "crop=1278:720:0:0", 1278, 720, 45},
      {1921, 1080, "scale=1920:1080:flags=neighbor", 1920, 1080, 30},
      {2560, 1440, "scale=1920:1080:flags=neighbor", 1920, 1080, 30},
  };
  testsupport::TempDir dir;
  // One converter serves all the rows, so it must also cope with a size that changes between
  // frames.
  ShareFrameConverter converter;
  for (const ConversionCase& c : cases) {
    SCOPED_TRACE(Size(c.width, c.height));
    const std::vector<uint8_t> bgra = TestPicture(dir, c.width, c.height);
    ASSERT_EQ(bgra.size(), size_t(c.width) * c.height * 4) << "ffmpeg made no picture";
    ShareFramePicture picture;
    ASSERT_TRUE(converter.Convert(Frame(bgra, c.width, c.height), &picture));
    EXPECT_EQ(picture.width, c.outWidth);
    EXPECT_EQ(picture.height, c.outHeight);
    // A full luma plane and two chroma planes of a quarter each: 1920x1080 gives 3110400 bytes.
    const size_t size = size_t(c.outWidth) * c.outHeight * 3 / 2;
    ASSERT_EQ(picture.size, size);
    const std::vector<uint8_t> reference = FfmpegI420(dir, bgra, c.width, c.height, c.reference);
    // Must hold before Psnr runs, which reads size bytes from both pictures without checking.
    ASSERT_EQ(reference.size(), size);
    // Over the whole picture, all three planes, as ffmpeg's psnr filter averages them.
    const size_t luma = size_t(c.outWidth) * c.outHeight;
    EXPECT_GE(Psnr(picture.data, reference.data(), size), c.minPsnr)
        << "luma " << Psnr(picture.data, reference.data(), luma) << " dB, chroma "
        << Psnr(picture.data + luma, reference.data() + luma, size - luma) << " dB";
  }
}

TEST(ShareFrameConversion, DropsFramesWhoseDataSizeDoesNotCoverTheirRows) {
  // The buffer holds all 8192 bytes of a 64x32 picture in every row below. Only the size stated in
  // the frame varies, so the outcome depends on that check and not on the memory behind it.
  const std::vector<uint8_t> pixels(64 * 32 * 4, 0x80);
  struct DropCase {
    const char* what;
    int width, height, stride;
    uint32_t size;
    bool converted;
  };
  // In the fourth row, 32 rows at a stride of 256 bytes span about 8 KB while the frame states
  // 4096. In the fifth, a stride of 252 is less than the 256 bytes one row of 64 pixels takes.
  const DropCase cases[] = {
      {"whole", 64, 32, 64 * 4, 64 * 32 * 4, true},
      {"one byte short of W x H x 4", 64, 32, 64 * 4, 64 * 32 * 4 - 1, false},
      {"half the rows", 64, 32, 64 * 4, 64 * 16 * 4, false},
      {"rows longer than the data", 32, 32, 64 * 4, 32 * 32 * 4, false},
      {"stride below a row", 64, 32, 63 * 4, 64 * 32 * 4, false},
      {"no size at all", 64, 32, 64 * 4, 0, false},
  };
  ShareFrameConverter converter;
  for (const DropCase& c : cases) {
    VncShareFrame frame;
    frame.width = c.width;
    frame.height = c.height;
    frame.stride = c.stride;
    frame.data = pixels.data();
    frame.size = c.size;
    ShareFramePicture picture;
    EXPECT_EQ(converter.Convert(frame, &picture), c.converted) << c.what;
  }
}

TEST(ShareFrameConversion, FramesOfASteadySizeAllocateNothingAfterTheFirst) {
  // The first size is converted as it is and the second is scaled down, so both paths are held to
  // the rule.
  for (const auto& [w, h] : {std::pair{1280, 720}, std::pair{2560, 1440}}) {
    const std::vector<uint8_t> pixels(size_t(w) * h * 4, 0x40);
    ShareFrameConverter converter;
    ShareFramePicture picture;
    // The first conversion may allocate its buffers; counting starts only after it.
    ASSERT_TRUE(converter.Convert(Frame(pixels, w, h), &picture));
    testsupport::AllocationCount count;
    // Frame() fills a struct with a pointer and numbers and allocates nothing, so whatever is
    // counted here comes from Convert.
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(converter.Convert(Frame(pixels, w, h), &picture));
    EXPECT_EQ(count.Made(), 0u) << Size(w, h);
  }
}

}  // namespace
