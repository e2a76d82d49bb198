// tools/vdevice as a child process: the video device through the framework, fed by a
// virtual camera serving ffmpeg's testsrc2 at 1280 x 720 and 30 fps, its recorded
// stream checked with ffprobe.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"

namespace {

// VDEVICE_PATH is a macro that must expand to a string literal. Vdevice() pastes it unquoted into
// a shell command, so the path must hold no spaces or shell characters.
const std::string kTool = VDEVICE_PATH;
// The trailing space parts the option from the command word each test appends, as in kCamera +
// "list".
const std::string kCamera = "--testsrc 1280x720@30 ";

struct Result {
  int status;
  std::string out, err;
};

// Every run writes to the same two files in `dir`, so runs that share a directory must follow one
// another; the Result keeps its own copy of the text. `timeout` ends a tool that hangs and then
// gives a non-zero status itself, so a hang shows up as a failed run.
Result Vdevice(const testsupport::TempDir& dir, const std::string& args) {
  Result result;
  result.status = testsupport::Shell("timeout 90 " + kTool + " " + args + " >" + (dir / "stdout") + " 2>" +
                                     (dir / "stderr"));
  result.out = testsupport::ReadFile(dir / "stdout");
  result.err = testsupport::ReadFile(dir / "stderr");
  return result;
}

// "W,H" of every frame ffprobe decodes; empty when ffprobe complains about the stream.
std::vector<std::string> ProbedSizes(const std::string& path) {
  // "-v error" keeps ffprobe quiet unless something is wrong, and "2>&1" puts any complaint among
  // the frame lines, where the digit check below finds it.
  const std::string out = testsupport::ShellOutput("timeout 60 ffprobe -v error -show_frames -show_entries "
                                                   "frame=width,height -of csv=p=0 " + path + " 2>&1");
  std::vector<std::string> sizes;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    if (line.empty()) continue;
    // Side data (SEI) may follow the two fields on the same line.
    const size_t second = line.find(',', line.find(',') + 1);
    // For "1280,720,x" the second comma is at 8 and the size is "1280,720". With only two fields
    // `second` is npos and substr takes the whole line.
    const std::string size = line.substr(0, second);
    // One such line empties the whole result, so a damaged stream can't pass on the frames that
    // did decode.
    if (size.find_first_not_of("0123456789,") != std::string::npos) return {};  // an error line
    sizes.push_back(size);
  }
  return sizes;
}

// The tool's "layer S WxH frames N keys K bytes B" lines: spatial id -> (size, frames).
std::map<int, std::pair<std::string, int>> Layers(const std::string& out) {
  std::map<int, std::pair<std::string, int>> layers;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string word, size, framesWord;
    int id = -1, frames = 0;
    // The chain stops at the first word that doesn't parse, so other output lines are skipped.
    // "layer 2 1280x720 frames 88 keys 3 bytes 5000" gives layers[2] = {"1280x720", 88}; a later
    // line with the same id replaces the earlier one.
    if (words >> word >> id >> size >> framesWord >> frames && word == "layer" && framesWord == "frames")
      layers[id] = {size, frames};
  }
  return layers;
}

TEST(VDeviceTool, BadArgumentsFailWithOneLine) {
  testsupport::TempDir dir;
  // The send lines mostly depart from a complete command in one respect: no source or two, a size
  // without a height, the odd width 641, a frame rate of 0, no output file, an unknown option.
  const char* cases[] = {
      "",
      "bogus",
      "list extra",
      "--testsrc 1280x720 list",
      "send --size 640x480 --fps 30 --seconds 2 out.h264",
      "send --camera a --placeholder b.png --size 640x480 --fps 30 --seconds 2 out.h264",
      "send --camera a --size 640 --fps 30 --seconds 2 out.h264",
      "send --camera a --size 641x480 --fps 30 --seconds 2 out.h264",
      "send --camera a --size 640x480 --fps 0 --seconds 2 out.h264",
      "send --camera a --size 640x480 --fps 30 --seconds 2",
      "send --camera a --size 640x480 --fps 30 --seconds 2 --net 1:x out.h264",
      "send --camera a --size 640x480 --fps 30 --seconds 2 --net 2:300000 out.h264",
      "send --camera a --size 640x480 --fps 30 --seconds 2 --fast out.h264",
      "send --camera nope --size 640x480 --fps 30 --seconds 2 out.h264",
      "send --placeholder /nonexistent.png --size 640x480 --fps 30 --seconds 2 out.h264",
  };
  for (const char* args : cases) {
    SCOPED_TRACE(args);
    const Result result = Vdevice(dir, args);
    EXPECT_NE(result.status, 0);
    // rfind with position 0 can match only at the start of the text, so this is a "starts with"
    // check.
    EXPECT_EQ(result.err.rfind("vdevice: ", 0), 0u) << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
  }
}

TEST(VDeviceTool, ListPrintsIndexUniqueIdAndName) {
  testsupport::TempDir dir;
  const Result result = Vdevice(dir, kCamera + "list");
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("0\ttestsrc2\ttestsrc2\n"), std::string::npos) << result.out;
}

// The single-layer stream of the camera at the planned size, and of the still picture
// (always 640 x 480) while the camera is off.
TEST(VDeviceTool, ASingleLayerStreamPassesFfprobeAtThePlannedSize) {
  testsupport::TempDir dir;
  // 200 x 100 is neither the requested size nor 640 x 480, so the size ffprobe reports can't be
  // the picture's own.
  ASSERT_EQ(testsupport::Shell("timeout 60 ffmpeg -nostdin -v error -f lavfi -i color=blue:s=200x100 -frames:v 1 " +
                               (dir / "off.png")),
            0);
  struct Case {
    std::string source, size;
  };
  const Case cases[] = {
      {"--camera testsrc2", "1280,720"},
      {"--placeholder " + (dir / "off.png"), "640,480"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    // Both cases ask for 1280x720 and have the virtual camera present, so the source alone decides
    // the size that comes out.
    const Result result =
        Vdevice(dir, kCamera + "send " + c.source + " --size 1280x720 --fps 30 --seconds 2 " + (dir / "one.h264"));
    ASSERT_EQ(result.status, 0) << result.err;
    const std::vector<std::string> sizes = ProbedSizes(dir / "one.h264");
    // Two seconds at 30 fps would be about 60 pictures; five leaves room for a slow machine. It
    // also keeps the loop below from passing on an empty list.
    ASSERT_GE(sizes.size(), 5u) << result.out;
    for (const std::string& size : sizes) EXPECT_EQ(size, c.size);
    const auto layers = Layers(result.out);
    ASSERT_EQ(layers.size(), 1u) << result.out;
    EXPECT_EQ(layers.begin()->second.second, int(sizes.size())) << "every encoded picture decodes";
  }
}

TEST(VDeviceTool, ANetworkBitRateOf300kMovesTheStreamTo768x432) {
  testsupport::TempDir dir;
  const Result result = Vdevice(dir, kCamera + "send --camera testsrc2 --size 1280x720 --fps 30 --net 1:300000 "
                                              "--seconds 4 " + (dir / "net.h264"));
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.err.find("network bit rate 300000"), std::string::npos) << result.err;
  const std::vector<std::string> sizes = ProbedSizes(dir / "net.h264");
  // front() and back() below need at least one element.
  ASSERT_FALSE(sizes.empty());
  EXPECT_EQ(sizes.front(), "1280,720");
  EXPECT_EQ(sizes.back(), "768,432");
  // One switch, never back.
  const auto low = std::find(sizes.begin(), sizes.end(), "768,432");
  // `low` splits the list at the first small picture, and the two checks cover both halves. Large,
  // large, small, small passes; large, small, large fails the second check.
  EXPECT_TRUE(std::all_of(sizes.begin(), low, [](const std::string& s) { return s == "1280,720"; }));
  EXPECT_TRUE(std::all_of(low, sizes.end(), [](const std::string& s) { return s == "768,432"; }));
}

TEST(VDeviceTool, SvcModeGivesThreeSpatialLayers) {
  testsupport::TempDir dir;
  const Result result =
      Vdevice(dir, kCamera + "send --camera testsrc2 --size 1280x720 --fps 30 --svc --seconds 3 " + (dir / "svc.h264"));
  ASSERT_EQ(result.status, 0) << result.err;
  const auto layers = Layers(result.out);
  // Three entries, together with ids 0, 1 and 2 each found below, leave no room for any other id.
  ASSERT_EQ(layers.size(), 3u) << result.out;
  for (int id = 0; id < 3; ++id) {
    SCOPED_TRACE(id);
    // Must stop the test here, since at() throws for a missing id.
    ASSERT_EQ(layers.count(id), 1u);
    EXPECT_GT(layers.at(id).second, 0);
  }
  // The tool writes sizes with an "x", unlike the comma form that ProbedSizes returns.
  EXPECT_EQ(layers.at(2).first, "1280x720") << "the top layer is the camera's size";
}

}  // namespace
