// The requests of the link to the recording assistant: each well-formed for xmllint and
// with the exact element sequence, the grid and overlay places of the live output (the
// overlay's small pictures never leave the canvas), and kqcore assistant printing one.
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <climits>
#include <list>
#include <string>

#include "tests/support/TempDir.h"
#include "tests/winsessions/ProtocolKit.h"
#include "windows/client/meetingcore/AssistantLinkRequests.h"

namespace meetingcore::assistanttest {
namespace {

using sessiontest::Printed;

// The element as one line: name, "#id" of the command, "=val", children in brackets.
std::string Shape(const TiXmlElement* e) {
  // Builds the line depth first and keeps the order of the children, so a swapped pair shows as a
  // difference. An element cmd with id 1 and one child A of val 2 becomes "cmd#1(A=2)". Other
  // attributes and text nodes are left out.
  std::string out = e->Value();
  if (const char* id = e->Attribute("id")) out += std::string("#") + id;
  // An empty val still prints the equals sign, so "RecordPath=" means present but empty, while
  // "RecordPath" alone would mean no val at all.
  if (const char* val = e->Attribute("val")) out += std::string("=") + val;
  std::string children;
  for (const TiXmlElement* c = e->FirstChildElement(); c; c = c->NextSiblingElement())
    children += (children.empty() ? "" : ",") + Shape(c);
  // An element without children gets no brackets, so an empty list looks like a plain leaf.
  return children.empty() ? out : out + "(" + children + ")";
}

// xmllint's verdict on the printed request: "" when it is well-formed.
std::string Xmllint(const TiXmlElement& cmd) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "request.xml", Printed(cmd));
  // The exit code is echoed after the merged messages, so a well-formed request gives exactly
  // "rc=0\n" and a bad one has the parser's complaints in front. The --noout option keeps the
  // document itself out of the result.
  return testsupport::ShellOutput("xmllint --noout '" + (dir / "request.xml") + "' 2>&1; echo rc=$?");
}

// Spells out the expected text of one video input by hand, independent of the builder. The crop
// argument is 0 or 1 and appears as CropMode 2 or 3; the background is black unless the sharing
// colours are asked for.
std::string Input(uint32_t handle, int crop, bool shareBackground, int x, int y, int w, int h) {
  const std::string bg = shareBackground ? "Red=20,Green=22,Blue=24" : "Red=0,Green=0,Blue=0";
  return "Input=" + std::to_string(handle) + "(CropMode=" + std::to_string(crop + 2) +
         ",BorderWidth=1,BorderColor(Red=57,Green=62,Blue=68),BackgroundColor(" + bg + "),Layout(X=" +
         std::to_string(x) + ",Y=" + std::to_string(y) + ",Width=" + std::to_string(w) + ",Height=" +
         std::to_string(h) + "))";
}

// Ends inside the open VideoInputList, so each expected string must add its inputs and then "))",
// one bracket for the list and one for the command. The context 7 and the audio inputs 11 and 12
// match what Output passes.
std::string OutputHead(int width, int height) {
  return "cmd#4103(ContextID=7,OutPutFrameRate=25,VideoQualityLevel=2,OutUrlList(OutUrl=rtmp://live.example/a),"
         "CanvasSize(Width=" + std::to_string(width) + ",Height=" + std::to_string(height) +
         "),IsHaveAudioStream=1,AudioInputList(Input=11,Input=12),VideoInputList(";
}

// The default type 3 makes the normal layout a grid, and type 1 puts the main picture beside a
// column. The sharing layout is fixed at type 2, small pictures laid over a main one that fills
// the canvas.
LiveOutputSettings Settings(int width, int height, int normalType = 3) {
  LiveOutputSettings s;
  s.nCanvasWidth = width;
  s.nCanvasHeight = height;
  s.strOutputAddr = "rtmp://live.example/a";
  s.normalLayout = {1, normalType, 1};
  s.shareLayout = {1, 2, 1};
  return s;
}

std::list<LiveVideoInput> Inputs(std::initializer_list<std::pair<int, int>> typesAndIds) {
  std::list<LiveVideoInput> inputs;
  uint32_t handle = 1;
  // Braced initialisers are evaluated from left to right, so 100 + handle still sees the value
  // before the increment: the first input gets 101 and handle 1, the second 102 and handle 2.
  for (auto [type, id] : typesAndIds) inputs.push_back({uint8_t(type), uint8_t(id), 100 + handle, 0, handle++});
  return inputs;
}

std::string Output(const std::list<LiveVideoInput>& inputs, int layoutFlag, const LiveOutputSettings& settings) {
  TiXmlElement cmd("cmd");
  // The true here is what appears as IsHaveAudioStream=1 in the expected head.
  BuildOutputParamCmd(&cmd, 7, {11, 12}, inputs, layoutFlag, true, &settings);
  // The check sits in the helper, so each request is validated while the case table is still being
  // built, before the shapes are compared.
  EXPECT_EQ(Xmllint(cmd), "rc=0\n");
  return Shape(&cmd);
}

TEST(AssistantOutputRequest, PlacesTheInputs) {
  struct Case {
    const char* name;
    std::string actual, expected;
  };
  // The numbers follow from the canvas. Five inputs on 1920x1080 make two rows of 360, so the top
  // margin is (1080 - 720) / 2 = 180, and the last row of two starts at (1920 - 1280) / 2 = 320.
  // Small pictures are a fifth of each side, 384x216, and the first one sits at 1920 - 384 = 1536.
  // Crop 1 is expected for the inputs {2, 240} and {3, 0}, the sharing background only for {2,
  // 240}.
  const Case cases[] = {
      {"five grid inputs: 2 rows of 3, cells 640x360 from y 180, the last row centred",
       Output(Inputs({{2, 0}, {2, 1}, {2, 2}, {2, 3}, {2, 4}}), 0, Settings(1920, 1080)),
       OutputHead(1920, 1080) + Input(1, 0, false, 0, 180, 640, 360) + "," + Input(2, 0, false, 640, 180, 640, 360) +
           "," + Input(3, 0, false, 1280, 180, 640, 360) + "," + Input(4, 0, false, 320, 540, 640, 360) + "," +
           Input(5, 0, false, 960, 540, 640, 360) + "))"},
      {"one grid input fills the width, centred vertically",
       Output(Inputs({{2, 0}}), 0, Settings(1920, 1200)),
       OutputHead(1920, 1200) + Input(1, 0, false, 0, 60, 1920, 1080) + "))"},
      {"a grid without cameras: the one input fills the width from the left edge, centred vertically",
       Output(Inputs({{1, 240}}), 0, Settings(1920, 1200)),
       OutputHead(1920, 1200) + Input(1, 0, false, 0, 60, 1920, 1080) + "))"},
      {"a sharing input takes the sharing overlay although the normal layout is a grid",
       Output(Inputs({{2, 240}, {2, 1}}), 0, Settings(1920, 1080)),
       OutputHead(1920, 1080) + Input(1, 1, true, 0, 0, 1920, 1080) + "," + Input(2, 0, false, 1536, 0, 384, 216) +
           "))"},
      {"layout flag 1: every input the whole canvas",
       Output(Inputs({{2, 0}, {3, 0}, {1, 253}}), 1, Settings(1280, 720)),
       OutputHead(1280, 720) + Input(1, 0, false, 0, 0, 1280, 720) + "," + Input(2, 1, false, 0, 0, 1280, 720) + "," +
           Input(3, 0, false, 0, 0, 1280, 720) + "))"},
      {"an overlay normal layout: main picture beside a right column",
       Output(Inputs({{1, 240}, {2, 1}}), 0, Settings(1000, 500, 1)),
       "cmd#4103(ContextID=7,OutPutFrameRate=25,VideoQualityLevel=2,OutUrlList(OutUrl=rtmp://live.example/a),"
       "CanvasSize(Width=1000,Height=500),IsHaveAudioStream=1,AudioInputList(Input=11,Input=12),VideoInputList(" +
           Input(1, 0, false, 0, 0, 800, 500) + "," + Input(2, 0, false, 800, 0, 200, 100) + "))"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected) << c.name;
}

TEST(AssistantOutputRequest, WithoutSettingsNothingIsWritten) {
  TiXmlElement cmd("cmd");
  // With null settings the builder must leave the element untouched, without even a command
  // number.
  BuildOutputParamCmd(&cmd, 7, {11}, Inputs({{2, 0}}), 0, true, nullptr);
  EXPECT_EQ(Shape(&cmd), "cmd");
  // Shape shows only id and val, so this makes sure that no other attribute was added either.
  EXPECT_EQ(cmd.FirstAttribute(), nullptr);
}

TEST(AssistantOverlay, EveryRowOfBothTables) {
  // 1000 x 500: small pictures of 200 x 100; index 2 is the second small picture.
  struct Case {
    int variant, type, edge;
    uint32_t index;
    LayoutRect rect;
  };
  // Rectangles are left, top, right, bottom, and index 0 is the main picture. For type 2, variant
  // 1 with edge 1 fills the right column from the top, edge 3 the left column from the bottom,
  // edge 4 the top row from the left and edge 2 the bottom row from the right. Variant 0 takes
  // edge 1 as the top row from the right, 3 as the bottom row from the left, 4 as the left column
  // from the top and 2 as the right column from the bottom. Edge 0 with variant 1 and variant 3
  // with edge 9 land where edge 2 does.
  const Case cases[] = {
      {0, 1, 0, 0, {0, 0, 800, 500}},     {0, 2, 0, 0, {0, 0, 1000, 500}},   {0, 3, 0, 0, {0, 0, 1000, 500}},
      {0, 1, 0, 2, {800, 100, 1000, 200}}, {0, 3, 4, 2, {800, 100, 1000, 200}},
      {1, 2, 1, 2, {800, 100, 1000, 200}}, {1, 2, 3, 2, {0, 300, 200, 400}},   {1, 2, 4, 2, {200, 0, 400, 100}},
      {1, 2, 2, 2, {600, 400, 800, 500}},  {1, 2, 0, 2, {600, 400, 800, 500}},
      {0, 2, 1, 2, {600, 0, 800, 100}},    {0, 2, 3, 2, {200, 400, 400, 500}}, {0, 2, 4, 2, {0, 100, 200, 200}},
      {0, 2, 2, 2, {800, 300, 1000, 400}}, {3, 2, 9, 2, {800, 300, 1000, 400}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "variant " << c.variant << " type " << c.type << " edge " << c.edge);
    EXPECT_EQ(GetOverlayLayoutRect(c.index, {c.variant, c.type, c.edge}, 1000, 500), c.rect);
    // The general function must agree with the overlay one for these rows, including those of type
    // 3.
    EXPECT_EQ(CalcLayoutRect(c.index, {c.variant, c.type, c.edge}, 1000, 500), c.rect);
  }
}

TEST(AssistantOverlay, SmallPicturesPastTheFifthStayOnTheCanvas) {
  const LiveLayout layouts[] = {{0, 1, 0}, {1, 2, 1}, {1, 2, 3}, {1, 2, 4}, {1, 2, 2},
                                {0, 2, 1}, {0, 2, 3}, {0, 2, 4}, {0, 2, 2}};
  for (const LiveLayout& layout : layouts) {
    SCOPED_TRACE(testing::Message() << "variant " << layout.nVariant << " type " << layout.nType << " edge "
                                    << layout.nEdge);
    // Index 0 is the main picture and 1 to 5 fill one line of fifths, so 6 and 7 are the ones that
    // need a second line.
    for (uint32_t i = 0; i < 8; ++i) {
      const LayoutRect r = GetOverlayLayoutRect(i, layout, 1920, 1080);
      // Besides staying inside, the rectangle must have a real width and height, so clamping a
      // picture to nothing at the border would fail.
      EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= 1920 && r.bottom <= 1080 && r.left < r.right &&
                  r.top < r.bottom)
          << "index " << i << ": " << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    }
  }
  // The sixth small picture starts the line beside the first: right column, then the
  // column left of it, from the top again.
  EXPECT_EQ(GetOverlayLayoutRect(6, {1, 2, 1}, 1000, 500), (LayoutRect{600, 0, 800, 100}));
  // Here the line is a row along the top, filled from the right, so the second line lies below it:
  // picture 7 is its second, from 600 to 800 and 100 to 200. In the clamped case below, a fifth of
  // 65535 is 13107 and picture 9 is fourth from the right, so its left side is 65535 - 4 * 13107 =
  // 13107.
  EXPECT_EQ(GetOverlayLayoutRect(7, {0, 2, 1}, 1000, 500), (LayoutRect{600, 100, 800, 200}));
  // A canvas side past any screen counts as 65535, a negative one as 0.
  EXPECT_EQ(GetOverlayLayoutRect(9, {1, 2, 2}, INT32_MAX, INT32_MIN), (LayoutRect{13107, 0, 26214, 0}));
}

TEST(AssistantRecordRequests, ScreenRecordAndContext) {
  ScreenRecordParam p;
  // The fields get the distinct values 1 to 17 in the order in which they are written, so two
  // swapped fields cannot cancel out.
  p.nSize = 1, p.nHasVideo = 2, p.nProfile = 3, p.nClipUponWnd = 4, p.nCapWnd = 5, p.nCapLeft = 6, p.nCapTop = 7;
  p.nCapWidth = 8, p.nCapHeight = 9, p.nVideoFrameRate = 10, p.nVideoBitrate = 11, p.nHasAudio = 12;
  p.nAudioSampleRate = 13, p.nAudioChannels = 14, p.nBitsPerSample = 15, p.nAudioBitrate = 16, p.nMP4 = 17;
  const std::string fields =
      "cmd#4096(Size=1,HasVideo=2,Profile=3,ClipUponWnd=4,CapWnd=5,CapLeft=6,CapTop=7,CapWidth=8,CapHeight=9,"
      "VideoFrameRate=10,VideoBitrate=11,HasAudio=12,AudioSampleRate=13,AudioChannels=14,BitsPerSample=15,"
      "AudioBitrate=16,MP4=17,RecordPath";
  struct Case {
    const char* name;
    std::wstring path;
    std::string expected;
  };
  // With its terminator this path takes 260 bytes, the most that fits.
  const std::wstring longest(259, L'a');
  // The limit counts UTF-8 bytes, not characters: 130 times é is 260 bytes, which leaves no room
  // for the terminator. Such a path is written as an empty RecordPath and not cut short, while the
  // rest of the request stays the same.
  const Case cases[] = {
      {"a path in UTF-8", L"/rec/\u4f1a\u8bae.mp4", fields + "=/rec/\xe4\xbc\x9a\xe8\xae\xae.mp4)"},
      {"259 bytes fit the 260-byte buffer", longest, fields + "=" + std::string(259, 'a') + ")"},
      {"260 bytes of UTF-8 do not", std::wstring(130, L'\u00e9'), fields + "=)"},
      {"nor 264", L"/rec" + std::wstring(130, L'\u00e9'), fields + "=)"},
  };
  for (const Case& c : cases) {
    TiXmlElement cmd("cmd");
    BuildScreenRecordCmd(&cmd, p, c.path);
    EXPECT_EQ(Xmllint(cmd), "rc=0\n") << c.name;
    EXPECT_EQ(Shape(&cmd), c.expected) << c.name;
  }

  // The values are consistent with each other: 2 channels of 16 bits make a block of 4 bytes, and
  // 48000 blocks a second make 192000 bytes. The request lists them in another order than the
  // structure, with the average bytes last.
  WAVEFORMATEX format{1, 2, 48000, 192000, 4, 16, 0};
  TiXmlElement context("cmd");
  BuildCreateContextCmd(&context, format);
  EXPECT_EQ(Xmllint(context), "rc=0\n");
  EXPECT_EQ(Shape(&context),
            "cmd#4100(WaveFormatTag=1,WaveChannels=2,WaveSamplesPerSec=48000,WaveBitsPerSample=16,WaveSize=0,"
            "WaveBlockAlign=4,WaveAvgBytesPerSec=192000)");
  // A null element must be ignored. There is nothing to compare, so these two calls pass by
  // returning.
  BuildCreateContextCmd(nullptr, format);
  BuildScreenRecordCmd(nullptr, p, L"x");
}

TEST(KqcoreAssistant, PrintsTheOutputRequest) {
  // The code echoed here is that of xmllint, the last command in the pipe, so it judges the
  // printed text and not the exit code of kqcore.
  const std::string out = testsupport::ShellOutput(std::string(KQCORE_PATH) +
                                                   " assistant 4103 --canvas 1920x1080 --inputs "
                                                   "2:0:7,2:1:8,2:2:9,2:3:10,2:4:11 | "
                                                   "xmllint --noout - 2>&1; echo rc=$?");
  EXPECT_EQ(out, "rc=0\n");
  // Layout 2 keeps the first listed input as the main picture, so the sharing input, listed
  // second, becomes the small one at 1536,0. The third number of each --inputs entry is not the
  // printed handle: the inputs given 7 and 8 appear as Input=1 and Input=2.
  const std::string request = testsupport::ShellOutput(std::string(KQCORE_PATH) +
                                                       " assistant 4103 --canvas 1920x1080 --inputs 2:0:7,2:240:8"
                                                       " --layout 2");
  TiXmlElement cmd("cmd");
  ASSERT_NE(WXmlParser_LoadCommand(&cmd, request.c_str(), int(request.size())), nullptr) << request;
  const std::string shape = Shape(&cmd);
  EXPECT_NE(shape.find("cmd#4103(ContextID=1,"), std::string::npos) << shape;
  EXPECT_NE(shape.find("VideoInputList(" + Input(1, 0, false, 0, 0, 1920, 1080) + "," +
                       Input(2, 1, true, 1536, 0, 384, 216) + ")"),
            std::string::npos)
      << shape;
  // A canvas width of zero is refused with exit code 2. The code is searched for because error
  // text may come before it in the merged output.
  EXPECT_NE(testsupport::ShellOutput(std::string(KQCORE_PATH) + " assistant 4103 --canvas 0x9 --inputs 2:0:1 2>&1;"
                                     " echo rc=$?")
                .find("rc=2"),
            std::string::npos);
  // An input that is not made of three numbers is refused in the same way.
  EXPECT_NE(testsupport::ShellOutput(std::string(KQCORE_PATH) + " assistant 4103 --canvas 640x360 --inputs 2:x 2>&1;"
                                     " echo rc=$?")
                .find("rc=2"),
            std::string::npos);
}

}  // namespace
}  // namespace meetingcore::assistanttest
