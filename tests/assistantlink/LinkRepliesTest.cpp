#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include "tests/assistantlink/LinkKit.h"
#include "tests/support/FreePort.h"
#include "tests/support/ScriptedAssistant.h"

using linktest::Endpoint;
using linktest::WaitUntil;
using testsupport::ScriptedAssistant;

namespace {

constexpr char kNoProgram[] = "/nonexistent/";

std::string Reply(int id, const std::vector<std::pair<std::string, int>>& fields) {
  std::string body = "<cmd id=\"" + std::to_string(id) + "\">";
  for (const auto& [name, value] : fields) body += "<" + name + " val=\"" + std::to_string(value) + "\" />";
  return body + "</cmd>";
}

std::string Added(int result, int handle, int user, int type, int media) {
  return Reply(4357, {{"Result", result}, {"ContextID", 10001}, {"InputHandle", handle}, {"UserID", user},
                      {"MediaType", type}, {"MediaID", media}});
}

struct InputCall {
  uint32_t user;
  uint8_t type;
  uint8_t media;
  int32_t added;
  bool operator==(const InputCall&) const = default;
};

// The endpoint with a scripted assistant connected and adopted.
class ScriptedLink : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(endpoint.link->Init(&endpoint.container, [] {}));
    ASSERT_TRUE(assistant.Connect(uint16_t(endpoint.link->GetPort())));
    ASSERT_TRUE(WaitUntil([&] { return endpoint.link->GetSessionId() != 0; }));
  }
  // A context as a 4356 with this result leaves it.
  void StartPushLive(int result) {
    assistant.Answer(4100, {Reply(4356, {{"ContextID", 10001}, {"Result", result}})});
    WAVEFORMATEX format{1, 1, 16000, 32000, 2, 16, 0};
    ASSERT_TRUE(endpoint.link->StartPushLive(
        format,
        [this](uint32_t u, uint8_t t, uint8_t m, int32_t a) {
          std::lock_guard<std::mutex> hold(calls);
          inputs.push_back({u, t, m, a});
        },
        [this](uint32_t r) {
          std::lock_guard<std::mutex> hold(calls);
          created.push_back(r);
        }));
    ASSERT_TRUE(endpoint.WaitForLog("OnStartPushLiveResponse ContextID=10001 Result=" + std::to_string(result)));
  }

  Endpoint endpoint{kNoProgram, testsupport::FreePort()};
  ScriptedAssistant assistant{testsupport::Framework()};
  // The callbacks run on the link thread; the test reads what they kept under calls.
  std::vector<InputCall> Inputs() {
    std::lock_guard<std::mutex> hold(calls);
    return inputs;
  }
  std::vector<uint32_t> Created() {
    std::lock_guard<std::mutex> hold(calls);
    return created;
  }

  std::mutex calls;
  std::vector<InputCall> inputs;
  std::vector<uint32_t> created;
};

TEST_F(ScriptedLink, ARefusedContextAddsNoInputAndCallsNobody) {
  StartPushLive(30000);
  usleep(200'000);
  EXPECT_FALSE(endpoint.link->IsContextReady());
  EXPECT_TRUE(assistant.ReceivedWithId(4101).empty());
  EXPECT_TRUE(Created().empty());
}

TEST_F(ScriptedLink, AReadyContextAddsTheMeetingAudioAndCallsBack) {
  assistant.Answer(4101, {Added(0, 100, 0, 1, 0)});
  StartPushLive(0);
  ASSERT_TRUE(assistant.WaitForReceived(4103, 1, 5000));
  EXPECT_EQ(assistant.ReceivedWithId(4101).front(),
            "<cmd id=\"4101\"><ContextID val=\"10001\" /><UserID val=\"0\" /><MediaType val=\"1\" />"
            "<MediaID val=\"0\" /></cmd>");
  EXPECT_EQ(Created(), std::vector<uint32_t>{0});
  EXPECT_TRUE(Inputs().empty()) << "the meeting audio is not reported as an input";
  ASSERT_EQ(endpoint.link->GetBookedInputs().size(), 1u);
}

TEST_F(ScriptedLink, AnAddThatBookedNothingSendsNoLayout) {
  const struct {
    const char* behaviour;
    std::string reply;
  } rows[] = {
      {"the input is there already", Added(30012, 100, 0, 1, 0)},
      {"no handle although it succeeded", Added(0, -1, 0, 1, 0)},
      {"no such context", Added(30001, -1, 0, 1, 0)},
  };
  assistant.Answer(4100, {Reply(4356, {{"ContextID", 10001}, {"Result", 0}})});
  for (const auto& row : rows) {
    SCOPED_TRACE(row.behaviour);
    const size_t before = endpoint.log.CountContaining("OnAddInputResponse");
    assistant.Answer(4101, {row.reply});
    WAVEFORMATEX format{1, 1, 16000, 32000, 2, 16, 0};
    ASSERT_TRUE(endpoint.link->StartPushLive(format, nullptr, nullptr));
    ASSERT_TRUE(WaitUntil([&] { return endpoint.log.CountContaining("OnAddInputResponse") > before; }));
    usleep(100'000);
    EXPECT_TRUE(endpoint.link->GetBookedInputs().empty());
    EXPECT_TRUE(assistant.ReceivedWithId(4103).empty());
  }
}

TEST_F(ScriptedLink, ARemovedInputIsReportedAndTheLayoutSentAgain) {
  assistant.Answer(4101, {Added(0, 100, 0, 1, 0), Added(0, 101, 7, 3, 0)});
  assistant.Answer(4102, {Reply(4358, {{"ContextID", 10001}, {"InputHandle", 101}, {"Result", 0}})});
  StartPushLive(0);
  ASSERT_TRUE(assistant.WaitForReceived(4103, 1, 5000));
  endpoint.link->UpdateInput(7, 3, 0, 1);
  ASSERT_TRUE(assistant.WaitForReceived(4103, 2, 5000));
  endpoint.link->UpdateInput(7, 3, 0, 0);
  ASSERT_TRUE(assistant.WaitForReceived(4103, 3, 5000));
  EXPECT_EQ(assistant.ReceivedWithId(4102).front(),
            "<cmd id=\"4102\"><ContextID val=\"10001\" /><InputID val=\"101\" /></cmd>");
  EXPECT_EQ(Inputs(), (std::vector<InputCall>{{7, 3, 0, 1}, {7, 3, 0, 0}}));
  ASSERT_EQ(endpoint.link->GetBookedInputs().size(), 1u);
  EXPECT_EQ(endpoint.link->GetBookedInputs().front().dwInputHandle, 100u);
}

TEST_F(ScriptedLink, NothingGoesOutForInputsBeforeTheContextOrForUnbookedOnes) {
  endpoint.link->UpdateInput(0, 1, 0, 1);
  endpoint.link->UpdateInput(7, 2, 0, 1);
  EXPECT_FALSE(endpoint.link->SendOutputParam());
  assistant.Answer(4101, {Added(0, 100, 0, 1, 0)});
  StartPushLive(0);
  ASSERT_TRUE(assistant.WaitForReceived(4103, 1, 5000));
  EXPECT_TRUE(Inputs().empty()) << "the audio update before the context called nobody";
  EXPECT_FALSE(endpoint.link->RemoveInput(9, 2, 0));
  usleep(200'000);
  EXPECT_TRUE(assistant.ReceivedWithId(4102).empty());
  EXPECT_EQ(assistant.ReceivedWithId(4101).size(), 1u) << "only the meeting audio";
}

TEST_F(ScriptedLink, ABodyWithoutAnIdIsNoSignOfLife) {
  const uint32_t start = linktest::g_tick.load();
  linktest::g_tick = start + 3001;
  ASSERT_TRUE(assistant.WaitForReceived(4105, 1, 5000));
  linktest::g_tick = start + 5000;
  ASSERT_TRUE(assistant.SendBody("<cmd />"));
  ASSERT_TRUE(endpoint.WaitForLog("process msg failed,session "));
  // Ticks 3 s apart: the first past 10 s after the start finds the link silent.
  for (const auto& [at, beats] : {std::pair{6002u, 2u}, std::pair{9003u, 3u}}) {
    linktest::g_tick = start + at;
    ASSERT_TRUE(assistant.WaitForReceived(4105, beats, 5000));
  }
  EXPECT_FALSE(endpoint.LogHas("Heart Beat Timeout Count"));
  linktest::g_tick = start + 12004;
  EXPECT_TRUE(endpoint.WaitForLog("StreamMsgProcessor::Heart Beat Timeout Count=0.\n"));
}

TEST_F(ScriptedLink, PrintedRequestsShowNeitherTheStreamKeyNorAPassword) {
  endpoint.container.config.WriteLiveOutputParam(
      {1280, 720, "rtmp://pusher:hunter2@127.0.0.1:1935/live/secret?auth=token", 0, {0, 3, 0}, {1, 2, 1}});
  assistant.Answer(4101, {Added(0, 100, 0, 1, 0)});
  StartPushLive(0);
  ASSERT_TRUE(assistant.WaitForReceived(4103, 1, 5000));
  EXPECT_NE(assistant.ReceivedWithId(4103).front().find("pusher:hunter2@127.0.0.1:1935/live/secret?auth=token"),
            std::string::npos)
      << "the assistant is sent the whole address";
  ASSERT_TRUE(endpoint.WaitForLog("<OutUrl val=\"rtmp://127.0.0.1:1935/live/***\" />"));
  for (const char* secret : {"hunter2", "pusher", "secret", "token"}) EXPECT_EQ(endpoint.log.CountContaining(secret), 0u) << secret;
}

TEST_F(ScriptedLink, ARecordRequestCarriesTheQualityAndNoOverlongPath) {
  meetingcore::ScreenRecordSettings settings;
  settings.nMode = 2;
  settings.nQuality = 7;
  settings.nCaptureArea = 1;
  const meetingcore::ScreenRecordParam param = meetingcore::MakeScreenRecordParam(settings, nullptr, 1920, 1080);
  const std::wstring longPath = L"/" + std::wstring(259, L'r');  // 260 bytes of UTF-8
  std::atomic<int64_t> result{-1};
  assistant.Answer(4096, {Reply(4352, {{"Result", 0}})});
  ASSERT_TRUE(endpoint.link->SendStartRecordRequest(param, longPath, [&](uint32_t r) { result = r; }));
  ASSERT_TRUE(assistant.WaitForReceived(4096, 1, 5000));
  EXPECT_EQ(assistant.ReceivedWithId(4096).front(),
            "<cmd id=\"4096\"><Size val=\"68\" /><HasVideo val=\"1\" /><Profile val=\"0\" /><ClipUponWnd val=\"0\" />"
            "<CapWnd val=\"0\" /><CapLeft val=\"0\" /><CapTop val=\"0\" /><CapWidth val=\"1920\" />"
            "<CapHeight val=\"1080\" /><VideoFrameRate val=\"6\" /><VideoBitrate val=\"500000\" />"
            "<HasAudio val=\"0\" /><AudioSampleRate val=\"0\" /><AudioChannels val=\"0\" />"
            "<BitsPerSample val=\"0\" /><AudioBitrate val=\"0\" /><MP4 val=\"1\" /><RecordPath val=\"\" /></cmd>");
  ASSERT_TRUE(WaitUntil([&] { return result.load() >= 0; }));
  EXPECT_EQ(result.load(), 0);
}

}  // namespace

namespace {

struct Booked {
  uint32_t user;
  uint8_t type;
  uint8_t media;
};

struct Placed {
  int handle;
  bool share;
  int x, y, w, h;
};

std::string Int(const char* name, int value) { return std::string("<") + name + " val=\"" + std::to_string(value) + "\" />"; }

std::string Colour(const char* name, int r, int g, int b) {
  return std::string("<") + name + ">" + Int("Red", r) + Int("Green", g) + Int("Blue", b) + "</" + name + ">";
}

std::string ExpectedLayout(int width, int height, const std::vector<Placed>& placed) {
  std::string body = "<cmd id=\"4103\">" + Int("ContextID", 10001) + Int("OutPutFrameRate", 25) +
                     Int("VideoQualityLevel", 2) + "<OutUrlList><OutUrl val=\"rtmp://127.0.0.1/live/secret\" />" +
                     "</OutUrlList><CanvasSize>" + Int("Width", width) + Int("Height", height) + "</CanvasSize>" +
                     Int("IsHaveAudioStream", 0) + "<AudioInputList>" + Int("Input", 100) +
                     "</AudioInputList><VideoInputList>";
  for (const Placed& p : placed) {
    body += "<Input val=\"" + std::to_string(p.handle) + "\">" + Int("CropMode", p.share ? 3 : 2) +
            Int("BorderWidth", 1) + Colour("BorderColor", 57, 62, 68) +
            (p.share ? Colour("BackgroundColor", 20, 22, 24) : Colour("BackgroundColor", 0, 0, 0)) + "<Layout>" +
            Int("X", p.x) + Int("Y", p.y) + Int("Width", p.w) + Int("Height", p.h) + "</Layout></Input>";
  }
  return body + "</VideoInputList></cmd>";
}

TEST_F(ScriptedLink, TheLayoutRequestPlacesTheSelectedInputs) {
  const struct {
    const char* behaviour;
    meetingcore::LiveOutputSettings live;
    std::vector<Booked> booked;  // handles 101, 102, ... in this order
    std::vector<std::pair<uint32_t, uint32_t>> positions;  // user, position in the video order
    std::vector<Placed> placed;
  } rows[] = {
      {"four cameras keep the two lowest positions, in a grid",
       {1920, 1080, "", 0, {0, 3, 0}, {1, 2, 1}},
       {{11, 2, 0}, {12, 2, 0}, {13, 2, 0}, {14, 2, 0}},
       {{11, 4}, {12, 1}, {13, 3}, {14, 2}},
       {{102, false, 0, 270, 960, 540}, {104, false, 960, 270, 960, 540}}},
      {"the shared video leads and the camera takes a place of the share layout",
       {1280, 720, "", 4, {0, 3, 0}, {1, 2, 1}},
       {{11, 2, 0}, {0, 2, 240}},
       {},
       {{102, true, 0, 0, 1280, 720}, {101, false, 1024, 0, 256, 144}}},
      {"a single camera covers the canvas whatever the style",
       {1280, 720, "", 0, {0, 1, 0}, {1, 2, 1}},
       {{11, 2, 0}},
       {},
       {{101, false, 0, 0, 1280, 720}}},
      {"style 1 leaves the right column to the small pictures",
       {1280, 720, "", 0, {0, 1, 0}, {1, 2, 1}},
       {{11, 2, 0}, {12, 2, 0}},
       {{11, 1}, {12, 2}},
       {{101, false, 0, 0, 1024, 720}, {102, false, 1024, 0, 256, 144}}},
      {"a camera that is not sending is left out, a share of another kind too",
       {1280, 720, "", 2, {0, 3, 0}, {1, 2, 1}},
       {{11, 2, 0}, {15, 2, 0}, {0, 2, 240}},
       {},
       {{101, false, 0, 0, 1280, 720}}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.behaviour);
    ScriptedAssistant assistant2(testsupport::Framework());
    Endpoint end(kNoProgram, testsupport::FreePort());
    meetingcore::LiveOutputSettings live = row.live;
    live.strOutputAddr = "rtmp://127.0.0.1/live/secret";
    end.container.config.WriteLiveOutputParam(live);
    meetingcore::VideoOrderList order;
    for (const auto& [user, position] : row.positions) order.push_back({2, 0, user, position});
    end.container.config.WriteVideoOrderList(order);
    for (uint32_t user = 11; user <= 14; ++user) {
      meetingcore::RoomUserInfo info;
      info.dwUserID = user;
      info.mapVideoChannel[0].bState = 2;
      end.container.users.AddUser(info);
    }
    std::vector<std::string> adds = {Added(0, 100, 0, 1, 0)};
    for (size_t i = 0; i < row.booked.size(); ++i)
      adds.push_back(Added(0, int(101 + i), int(row.booked[i].user), row.booked[i].type, row.booked[i].media));
    assistant2.Answer(4101, adds);
    assistant2.Answer(4100, {Reply(4356, {{"ContextID", 10001}, {"Result", 0}})});
    ASSERT_TRUE(end.link->Init(&end.container, [] {}));
    ASSERT_TRUE(assistant2.Connect(uint16_t(end.link->GetPort())));
    ASSERT_TRUE(WaitUntil([&] { return end.link->GetSessionId() != 0; }));
    WAVEFORMATEX format{1, 1, 16000, 32000, 2, 16, 0};
    ASSERT_TRUE(end.link->StartPushLive(format, nullptr, nullptr));
    ASSERT_TRUE(assistant2.WaitForReceived(4103, 1, 5000));
    for (size_t i = 0; i < row.booked.size(); ++i) {
      end.link->UpdateInput(row.booked[i].user, row.booked[i].type, row.booked[i].media, 1);
      ASSERT_TRUE(assistant2.WaitForReceived(4103, i + 2, 5000));
    }
    EXPECT_EQ(assistant2.ReceivedWithId(4103).back(), ExpectedLayout(live.nCanvasWidth, live.nCanvasHeight, row.placed));
    // The log shows the request with the stream name masked.
    EXPECT_EQ(end.log.CountContaining("secret"), 0u);
    EXPECT_GT(end.log.CountContaining("<OutUrl val=\"rtmp://127.0.0.1/live/***\" />"), 0u);
  }
}

}  // namespace
