#include <gtest/gtest.h>
#include <unistd.h>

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
        format, [this](uint32_t u, uint8_t t, uint8_t m, int32_t a) { inputs.push_back({u, t, m, a}); },
        [this](uint32_t r) { created.push_back(r); }));
    ASSERT_TRUE(endpoint.WaitForLog("OnStartPushLiveResponse ContextID=10001 Result=" + std::to_string(result)));
  }

  Endpoint endpoint{kNoProgram, testsupport::FreePort()};
  ScriptedAssistant assistant{testsupport::Framework()};
  std::vector<InputCall> inputs;
  std::vector<uint32_t> created;
};

TEST_F(ScriptedLink, ARefusedContextAddsNoInputAndCallsNobody) {
  StartPushLive(30000);
  usleep(200'000);
  EXPECT_FALSE(endpoint.link->IsContextReady());
  EXPECT_TRUE(assistant.ReceivedWithId(4101).empty());
  EXPECT_TRUE(created.empty());
}

TEST_F(ScriptedLink, AReadyContextAddsTheMeetingAudioAndCallsBack) {
  assistant.Answer(4101, {Added(0, 100, 0, 1, 0)});
  StartPushLive(0);
  ASSERT_TRUE(assistant.WaitForReceived(4103, 1, 5000));
  EXPECT_EQ(assistant.ReceivedWithId(4101).front(),
            "<cmd id=\"4101\"><ContextID val=\"10001\" /><UserID val=\"0\" /><MediaType val=\"1\" />"
            "<MediaID val=\"0\" /></cmd>");
  EXPECT_EQ(created, std::vector<uint32_t>{0});
  EXPECT_TRUE(inputs.empty()) << "the meeting audio is not reported as an input";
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
  EXPECT_EQ(inputs, (std::vector<InputCall>{{7, 3, 0, 1}, {7, 3, 0, 0}}));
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
  EXPECT_TRUE(inputs.empty()) << "the audio update before the context called nobody";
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

TEST_F(ScriptedLink, ARecordRequestCarriesTheQualityAndNoOverlongPath) {
  meetingcore::ScreenRecordSettings settings;
  settings.nMode = 2;
  settings.nQuality = 7;
  settings.nCaptureArea = 1;
  const meetingcore::ScreenRecordParam param = meetingcore::MakeScreenRecordParam(settings, nullptr, 1920, 1080);
  const std::wstring longPath = L"/" + std::wstring(259, L'r');  // 260 bytes of UTF-8
  std::vector<uint32_t> results;
  assistant.Answer(4096, {Reply(4352, {{"Result", 0}})});
  ASSERT_TRUE(endpoint.link->SendStartRecordRequest(param, longPath, [&](uint32_t r) { results.push_back(r); }));
  ASSERT_TRUE(assistant.WaitForReceived(4096, 1, 5000));
  EXPECT_EQ(assistant.ReceivedWithId(4096).front(),
            "<cmd id=\"4096\"><Size val=\"68\" /><HasVideo val=\"1\" /><Profile val=\"0\" /><ClipUponWnd val=\"0\" />"
            "<CapWnd val=\"0\" /><CapLeft val=\"0\" /><CapTop val=\"0\" /><CapWidth val=\"1920\" />"
            "<CapHeight val=\"1080\" /><VideoFrameRate val=\"6\" /><VideoBitrate val=\"500000\" />"
            "<HasAudio val=\"0\" /><AudioSampleRate val=\"0\" /><AudioChannels val=\"0\" />"
            "<BitsPerSample val=\"0\" /><AudioBitrate val=\"0\" /><MP4 val=\"1\" /><RecordPath val=\"\" /></cmd>");
  ASSERT_TRUE(WaitUntil([&] { return !results.empty(); }));
  EXPECT_EQ(results, std::vector<uint32_t>{0});
}

}  // namespace
