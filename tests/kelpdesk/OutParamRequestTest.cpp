/*
 * Feeds output requests as XML text straight to the functions that read them into an
 * OutParamRequest, with no Kelpdesk process involved. The helper parses the text, reads head and
 * body into the same object and returns the body's result, so a test can check both the code and
 * the fields. Result 0 means accepted; 30014, 30017 and 30018 are the codes the running program
 * also sends back in its replies.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/WXmlParser.h"
#include "windows/assistant/streammanager/OutParamRequest.h"

namespace {

using streammanager::OutParamRequest;

// The request's body read as the dispatcher reads it; its result code.
uint16_t Read(const std::string& inner, OutParamRequest* out) {
  const std::string body = "<cmd id=\"4103\">" + inner + "</cmd>";
  TiXmlElement request("");
  // Not fatal: a text that does not parse is reported here, and the reading still goes on with
  // whatever was loaded.
  EXPECT_NE(WXmlParser_LoadCommand(&request, body.c_str(), static_cast<int>(body.size())), nullptr);
  // The head goes first into the same object and returns nothing that is kept; the result code
  // comes from the body alone.
  streammanager::ReadOutParamHead(&request, out);
  return streammanager::ReadOutParamBody(&request, out);
}

TEST(OutParamRequest, DefaultsOfAMissingField) {
  struct Case {
    const char* what;
    std::string inner;
    int32_t quality;
    int32_t haveAudio;
  };
  // A missing quality level and one of -1 both end as 2. The audio flag, when absent, follows from
  // the audio inputs: one input makes it 1. A flag that was sent wins, so 0 stays 0 even with an
  // input listed.
  const Case cases[] = {
      {"no quality level, no audio", "<OutUrlList />", 2, 0},
      {"a quality of -1", "<VideoQualityLevel val=\"-1\" /><OutUrlList />", 2, 0},
      {"a quality given", "<VideoQualityLevel val=\"3\" /><OutUrlList />", 3, 0},
      {"no audio flag, an audio input", "<OutUrlList /><AudioInputList><Input val=\"100\" /></AudioInputList>", 2, 1},
      {"the flag as sent", "<OutUrlList /><IsHaveAudioStream val=\"0\" /><AudioInputList><Input val=\"100\" />"
                           "</AudioInputList>", 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new object for each row, so that no value carries over from the row before.
    OutParamRequest out;
    EXPECT_EQ(Read(c.inner, &out), 0);
    EXPECT_EQ(out.qualityLevel, c.quality);
    EXPECT_EQ(out.audio.IsHaveAudioStream, c.haveAudio);
    // No row sends a frame rate or a context, and -1 is how both show that they were not given.
    EXPECT_EQ(out.frameRate, -1);
    EXPECT_EQ(out.contextId, -1);
  }
}

TEST(OutParamRequest, UrlsAndAudioInputsInOrder) {
  OutParamRequest out;
  // Traced through: of the URL elements the one without val and the one named Other are dropped,
  // while an empty val is kept, which leaves three. Of the audio inputs the second 102 is dropped,
  // and the one without val counts as id 0 instead of being skipped.
  ASSERT_EQ(Read("<OutUrlList><OutUrl val=\"rtmp://a/b/c\" /><OutUrl /><OutUrl val=\"\" /><Other val=\"x\" />"
                 "<OutUrl val=\"rtmp://d/e/f\" /></OutUrlList><AudioInputList><Input val=\"102\" /><Input val=\"100\" />"
                 "<Input val=\"102\" /><Input /></AudioInputList>",
                 &out),
            0);
  EXPECT_EQ(out.urls, (std::vector<std::string>{"rtmp://a/b/c", "", "rtmp://d/e/f"})) << "no val: skipped";
  EXPECT_EQ(out.audio.inputs, (std::vector<uint32_t>{102, 100, 0})) << "a repeated id counts once";
}

TEST(OutParamRequest, VideoInputsKeepWhatTheInputBeforeGave) {
  OutParamRequest out;
  // The first input gives every setting, the second just its green value and its x, and the third
  // names 101 again with other values.
  ASSERT_EQ(Read("<OutUrlList /><CanvasSize><Width val=\"640\" /><Height val=\"360\" /></CanvasSize><VideoInputList>"
                 "<Input val=\"101\"><CropMode val=\"3\" /><BorderWidth val=\"2\" /><BorderColor><Red val=\"57\" />"
                 "<Green val=\"62\" /><Blue val=\"68\" /></BorderColor><Layout><X val=\"0\" /><Y val=\"0\" />"
                 "<Width val=\"320\" /><Height val=\"360\" /></Layout></Input>"
                 "<Input val=\"102\"><BorderColor><Green val=\"1\" /></BorderColor><Layout><X val=\"320\" /></Layout>"
                 "</Input>"
                 "<Input val=\"101\"><CropMode val=\"2\" /><Layout><X val=\"9\" /></Layout></Input>"
                 "</VideoInputList>",
                 &out),
            0);
  ASSERT_TRUE(out.canvasSet);
  // Three Input elements but two handles, so two entries.
  ASSERT_EQ(out.video.inputs.size(), 2u);
  const auto& first = out.video.inputs.at(101);
  EXPECT_EQ(first.cropMode, 3u) << "a handle read twice keeps its first entry";
  EXPECT_EQ(first.x, 0);
  // The order counts from 1, in the order the handles are first read.
  EXPECT_EQ(first.layoutOrder, 1u);
  const auto& second = out.video.inputs.at(102);
  // Crop mode, border width, red, blue, width and height were not sent for 102 and come from 101.
  // Only green 1 and x 320 are its own.
  EXPECT_EQ(second.cropMode, 3u);
  EXPECT_EQ(second.borderWidth, 2u);
  EXPECT_EQ(second.borderColour[0], 57u);
  EXPECT_EQ(second.borderColour[1], 1u);
  EXPECT_EQ(second.borderColour[2], 68u);
  EXPECT_EQ(second.x, 320);
  EXPECT_EQ(second.width, 320);
  EXPECT_EQ(second.height, 360);
  EXPECT_EQ(second.layoutOrder, 2u);
}

TEST(OutParamRequest, ResultsOfTheRequestsItRefuses) {
  struct Case {
    const char* what;
    std::string inner;
    uint16_t result;
  };
  // A canvas side must be even and from 16 to 4096. The failing sizes break one rule at a time: 14
  // and 4098 are even but out of range, 721 and 641 are in range but odd. Without a canvas, one
  // distinct input is allowed, so the same handle twice passes while two handles give 30018.
  const Case cases[] = {
      {"no URL list", "<CanvasSize />", 30014},
      {"a canvas, an input without layout",
       "<OutUrlList /><CanvasSize><Width val=\"640\" /><Height val=\"360\" /></CanvasSize><VideoInputList>"
       "<Input val=\"1\"><Layout /></Input><Input val=\"2\" />"
       "</VideoInputList>",
       30017},
      {"no canvas, two inputs", "<OutUrlList /><VideoInputList><Input val=\"1\" /><Input val=\"2\" /></VideoInputList>",
       30018},
      {"a canvas without its sizes", "<OutUrlList /><CanvasSize />", 30014},
      {"an odd height", "<OutUrlList /><CanvasSize><Width val=\"1280\" /><Height val=\"721\" /></CanvasSize>", 30014},
      {"an odd width", "<OutUrlList /><CanvasSize><Width val=\"641\" /><Height val=\"360\" /></CanvasSize>", 30014},
      {"a side under 16", "<OutUrlList /><CanvasSize><Width val=\"14\" /><Height val=\"360\" /></CanvasSize>", 30014},
      {"a side over 4096", "<OutUrlList /><CanvasSize><Width val=\"4098\" /><Height val=\"2160\" /></CanvasSize>",
       30014},
      {"a negative side", "<OutUrlList /><CanvasSize><Width val=\"-640\" /><Height val=\"360\" /></CanvasSize>", 30014},
      {"the smallest canvas", "<OutUrlList /><CanvasSize><Width val=\"16\" /><Height val=\"16\" /></CanvasSize>", 0},
      {"the largest canvas", "<OutUrlList /><CanvasSize><Width val=\"4096\" /><Height val=\"4096\" /></CanvasSize>", 0},
      {"no canvas, the same input twice",
       "<OutUrlList /><VideoInputList><Input val=\"1\" /><Input val=\"1\" /></VideoInputList>", 0},
  };
  for (const Case& c : cases) {
    OutParamRequest out;
    EXPECT_EQ(Read(c.inner, &out), c.result) << c.what;
  }
  // Without a canvas the single input fills a default picture of 320 x 240 from the corner, the
  // same rectangle the running program logs for such a request.
  OutParamRequest whole;
  ASSERT_EQ(Read("<OutUrlList /><VideoInputList><Input val=\"1\" /></VideoInputList>", &whole), 0);
  const auto& input = whole.video.inputs.at(1);
  EXPECT_EQ(whole.video.width, 320u);
  EXPECT_EQ(whole.video.height, 240u);
  EXPECT_EQ(input.x, 0);
  EXPECT_EQ(input.y, 0);
  EXPECT_EQ(input.width, 320);
  EXPECT_EQ(input.height, 240);
}

}  // namespace
