// The pictures shown for inputs without pictures: 24-bit bitmaps turned into I420, and
// every other file left out before it could size the planes wrongly.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "tests/support/TempDir.h"
#include "windows/assistant/streammanager/BitmapPicture.h"
#include "platform/winport/ProgramPath.h"

namespace {

using streammanager::BitmapResult;
using streammanager::OwnedPicture;
using streammanager::ParseBitmapPicture;

void Put32(std::vector<uint8_t>* file, size_t at, int32_t value) {
  for (int i = 0; i < 4; ++i) (*file)[at + i] = uint8_t(uint32_t(value) >> (8 * i));
}

// A bottom-up 24-bit bitmap whose top half is red and bottom half blue.
std::vector<uint8_t> Bitmap(int32_t width, int32_t height) {
  const int32_t rows = height < 0 ? -height : height;
  const size_t stride = (size_t(width < 0 ? 0 : width) * 3 + 3) / 4 * 4;
  std::vector<uint8_t> file(54 + stride * size_t(rows), 0);
  file[0] = 'B';
  file[1] = 'M';
  Put32(&file, 2, int32_t(file.size()));
  Put32(&file, 10, 54);
  Put32(&file, 14, 40);
  Put32(&file, 18, width);
  Put32(&file, 22, height);
  file[26] = 1;
  file[28] = 24;
  for (int32_t row = 0; row < rows; ++row) {
    const bool top = row >= rows / 2;  // stored bottom-up
    for (int32_t x = 0; x < width; ++x) {
      uint8_t* p = file.data() + 54 + size_t(row) * stride + size_t(x) * 3;
      p[0] = top ? 0 : 255;  // blue
      p[2] = top ? 255 : 0;  // red
    }
  }
  return file;
}

TEST(BitmapPicture, TurnsBottomUpRowsIntoAnUprightPicture) {
  const std::vector<uint8_t> file = Bitmap(4, 4);
  OwnedPicture picture;
  ASSERT_EQ(ParseBitmapPicture(file.data(), file.size(), &picture), BitmapResult::kOk);
  EXPECT_EQ(picture.info.width, 4u);
  EXPECT_EQ(picture.info.height, 4u);
  EXPECT_EQ(picture.info.format, kMixFourccI420);
  ASSERT_EQ(picture.info.size, 24u);
  // Red on top (Y about 81, V high), blue below (Y about 41, U high).
  EXPECT_NEAR(picture.info.data[0], 81, 3);
  EXPECT_NEAR(picture.info.data[12], 41, 3);
  const uint8_t* u = picture.info.data + 16;
  const uint8_t* v = u + 4;
  EXPECT_GT(v[0], 200);
  EXPECT_GT(u[2], 200);
}

// The same picture behind an information header of that many bytes (124: version 5).
std::vector<uint8_t> WithInfoHeader(std::vector<uint8_t> file, int32_t infoBytes) {
  file.insert(file.begin() + 54, size_t(infoBytes - 40), 0);
  Put32(&file, 2, int32_t(file.size()));
  Put32(&file, 10, 14 + infoBytes);
  Put32(&file, 14, infoBytes);
  return file;
}

TEST(BitmapPicture, FindsTheRowsAfterALongerInformationHeader) {
  const std::vector<uint8_t> file = WithInfoHeader(Bitmap(4, 4), 124);
  OwnedPicture picture;
  ASSERT_EQ(ParseBitmapPicture(file.data(), file.size(), &picture), BitmapResult::kOk);
  EXPECT_NEAR(picture.info.data[0], 81, 3);
  EXPECT_NEAR(picture.info.data[12], 41, 3);
}

struct BadCase {
  const char* name;
  std::function<std::vector<uint8_t>()> file;
  BitmapResult expected;
};

class BitmapPictureRefuses : public ::testing::TestWithParam<BadCase> {};

TEST_P(BitmapPictureRefuses, AndLeavesThePictureEmpty) {
  const std::vector<uint8_t> file = GetParam().file();
  OwnedPicture picture;
  EXPECT_EQ(ParseBitmapPicture(file.data(), file.size(), &picture), GetParam().expected);
  EXPECT_TRUE(picture.Empty());
  EXPECT_TRUE(picture.planes.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Files, BitmapPictureRefuses,
    ::testing::Values(
        BadCase{"TopDownRows", [] { return Bitmap(4, -4); }, BitmapResult::kUnsupported},
        BadCase{"OddWidth", [] { return Bitmap(5, 4); }, BitmapResult::kUnsupported},
        BadCase{"OddHeight", [] { return Bitmap(4, 5); }, BitmapResult::kUnsupported},
        BadCase{"OnePixelWide", [] { return Bitmap(1, 4); }, BitmapResult::kUnsupported},
        BadCase{"WiderThan4096", [] { return Bitmap(4098, 2); }, BitmapResult::kUnsupported},
        BadCase{"ThirtyTwoBits",
                [] {
                  auto file = Bitmap(4, 4);
                  file[28] = 32;
                  return file;
                },
                BitmapResult::kUnsupported},
        BadCase{"Compressed",
                [] {
                  auto file = Bitmap(4, 4);
                  file[30] = 1;
                  return file;
                },
                BitmapResult::kUnsupported},
        BadCase{"NotABitmap",
                [] {
                  auto file = Bitmap(4, 4);
                  file[0] = 'P';
                  return file;
                },
                BitmapResult::kUnsupported},
        BadCase{"RowsStartPastTheEnd",
                [] {
                  std::vector<uint8_t> file = Bitmap(4, 4);
                  Put32(&file, 10, int32_t(file.size()) + 1);
                  return file;
                },
                BitmapResult::kTruncated},
        BadCase{"RowsStartInsideTheHeaders",
                [] {
                  std::vector<uint8_t> file = Bitmap(4, 4);
                  Put32(&file, 10, 40);
                  return file;
                },
                BitmapResult::kUnsupported},
        BadCase{"LastRowCutShort",
                [] {
                  auto file = Bitmap(6, 4);
                  file.resize(file.size() - 1);
                  return file;
                },
                BitmapResult::kTruncated},
        BadCase{"HeadersCutShort",
                [] {
                  auto file = Bitmap(4, 4);
                  file.resize(53);
                  return file;
                },
                BitmapResult::kTooShort}),
    [](const ::testing::TestParamInfo<BadCase>& p) { return std::string(p.param.name); });

TEST(BitmapPicture, TheInstalledPicturesAreTaken) {
  for (const char* name : {"Resource/default_video.bmp", "Resource/unopen_audio_video.bmp"}) {
    SCOPED_TRACE(name);
    OwnedPicture picture;
    EXPECT_EQ(streammanager::ReadBitmapPicture(winport::ProgramFolder() + name, &picture), BitmapResult::kOk);
    EXPECT_EQ(picture.info.width, 640u);
    EXPECT_EQ(picture.info.height, 360u);
  }
}

TEST(BitmapPicture, AMissingFileIsReportedAsSuch) {
  testsupport::TempDir dir;
  OwnedPicture picture;
  EXPECT_EQ(streammanager::ReadBitmapPicture(dir / "none.bmp", &picture), BitmapResult::kOpenFailed);
  EXPECT_TRUE(picture.Empty());
}

}  // namespace
