// Picture sizes of upload candidates against ImageMagick's own reading.
#include <gtest/gtest.h>

#include <string>

#include "filetransfer/manager/JpegSize.h"
#include "tests/support/TempDir.h"

namespace filemanager_jpeg {

using filemanager::ReadJpegSize;
using testsupport::Shell;
using testsupport::ShellOutput;

TEST(JpegSize, EqualsWhatImageMagickReads) {
  testsupport::TempDir dir;
  struct Case {
    const char* name;
    const char* options;
  };
  const Case cases[] = {
      {"baseline.jpg", "-size 321x123 gradient:red-blue"},
      {"progressive.jpg", "-size 640x17 plasma:fractal -interlace JPEG"},
      {"grey.jpg", "-size 99x1000 gradient: -colorspace Gray"},
  };
  for (const Case& c : cases) {
    const std::string path = dir / c.name;
    ASSERT_EQ(Shell(std::string("convert ") + c.options + " " + path), 0) << c.name;
    const std::string expected = ShellOutput("identify -format \"%w %h\" " + path);
    const filemanager::PictureSize size = ReadJpegSize(path);
    EXPECT_EQ(std::to_string(size.width) + " " + std::to_string(size.height), expected) << c.name;
  }
}

TEST(JpegSize, BrokenOrForeignFilesGiveNoSize) {
  testsupport::TempDir dir;
  ASSERT_EQ(Shell("convert -size 200x100 gradient: " + (dir / "real.png")), 0);
  ASSERT_EQ(Shell("cp " + (dir / "real.png") + " " + (dir / "renamed.jpg")), 0);
  ASSERT_EQ(Shell("convert -size 200x100 plasma:fractal " + (dir / "whole.jpg")), 0);
  const std::string whole = testsupport::ReadFile(dir / "whole.jpg");
  ASSERT_GT(whole.size(), 400u);
  testsupport::WriteFile(dir / "cut-in-data.jpg", whole.substr(0, whole.size() / 2));
  testsupport::WriteFile(dir / "cut-in-header.jpg", whole.substr(0, 100));
  testsupport::WriteFile(dir / "empty.jpg", "");
  for (const char* name : {"renamed.jpg", "cut-in-data.jpg", "cut-in-header.jpg", "empty.jpg", "missing.jpg"}) {
    const filemanager::PictureSize size = ReadJpegSize(dir / name);
    EXPECT_EQ(size.width, 0u) << name;
    EXPECT_EQ(size.height, 0u) << name;
  }
  EXPECT_EQ(ReadJpegSize(dir / "whole.jpg").width, 200u);
}

}  // namespace filemanager_jpeg
