// Local meeting recording through the container, with the fake kit's screen recorder
// and audio group: the start record the settings give, the file names, the failures,
// the mix audio that reaches the file, and the recorder's sinks under concurrent use.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Sonvix/WRecordFile/Mp4ReMuxer.h"
#include "clientcommon/meetingcore/CConfRecorder.h"
#include "clientcommon/meetingcore/CStandardConfRecorder.h"
#include "clientcommon/meetingcore/ConfConfig.h"
#include "clientcommon/meetingcore/CoreLog.h"
#include "clientcommon/meetingcore/UserConfigRecords.h"
#include "platform/screen/MainScreen.h"
#include "tests/confcontainer/ContainerFixture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FakeComponents.h"
#include "tests/support/TextLogRecorder.h"
#include "tests/support/XvfbServer.h"

namespace containertest {

namespace recorder {

constexpr uint32_t kLocalUser = 5001;

class Recorder : public ContainerFixture {
 protected:
  void TearDown() override {
    CStandardConfRecorder::SetClockForTest(nullptr);
    meetingcore::SetCoreLog(nullptr);
    if (m_container) m_container->DestroyComponent();
    ContainerFixture::TearDown();
  }

  // Starts the container, makes the room's devices and binds the recorder.
  void Enter(bool withAudio = true) {
    if (!withAudio) kit.FailCreation("AudioDevice");
    if (!m_started) Start();
    m_started = true;
    CConfDataContainer& c = *m_container;
    c.SetLocalUserID(kLocalUser);
    ASSERT_TRUE(c.CreateComponent());
    c.UpdateAudioDevice();
    ASSERT_TRUE(c.InitRecordComponent());
    ASSERT_EQ(c.GetAudioDevice() != nullptr, withAudio);
    param.strRecordPath = Folder();
  }

  std::string Folder() const { return m_home / "rec"; }
  CConfRecorder& Rec() { return *m_container->m_recorder; }
  void Apply() { m_container->GetConfConfig()->WriteRecordParam(param); }
  testsupport::FakeScreenRecorder* Screen() {
    auto all = kit.ScreenRecorders();
    return all.empty() ? nullptr : all.back();
  }

  testsupport::FakeComponents kit;
  RecordParam param;
  bool m_started = false;
};

// The pure rules: quality row, bit-rate units, areas, types and the audio bit rate.
TEST(RecordPlan, FollowsQualityAreaAndType) {
  struct Case {
    int quality, type, area, width, height;
    bool audio;
    uint32_t rate;
    int frameRate, bitrate, outWidth, outHeight;
    uint8_t hasVideo, hasAudio;
    uint32_t fileType;
    int audioBitrate;
    const char* extension;
  };
  const Case cases[] = {
      {1, 2, 3, 1920, 1080, true, 48000, 2, 256000, 1920, 1080, 1, 1, 1, 64000, ".mp4"},
      {2, 2, 3, 1920, 1080, true, 48000, 6, 1000000, 1920, 1080, 1, 1, 1, 64000, ".mp4"},
      {2, 2, 3, 3840, 2160, true, 48000, 6, 4000000, 3840, 2160, 1, 1, 1, 64000, ".mp4"},
      {2, 2, 3, 1280, 720, true, 48000, 6, 1000000, 1280, 720, 1, 1, 1, 64000, ".mp4"},
      {3, 2, 3, 3840, 2160, true, 48000, 15, 12000000, 3840, 2160, 1, 1, 1, 64000, ".mp4"},
      {7, 2, 3, 1920, 1080, true, 48000, 2, 256000, 1920, 1080, 1, 1, 1, 64000, ".mp4"},
      // Every quality on the other two sizes: the quotient counts, but never below two.
      {1, 2, 3, 3840, 2160, true, 48000, 2, 1024000, 3840, 2160, 1, 1, 1, 64000, ".mp4"},
      {1, 2, 3, 1280, 720, true, 48000, 2, 256000, 1280, 720, 1, 1, 1, 64000, ".mp4"},
      {3, 2, 3, 1920, 1080, true, 48000, 15, 3000000, 1920, 1080, 1, 1, 1, 64000, ".mp4"},
      {3, 2, 3, 1280, 720, true, 48000, 15, 3000000, 1280, 720, 1, 1, 1, 64000, ".mp4"},
      {7, 2, 3, 3840, 2160, true, 48000, 2, 1024000, 3840, 2160, 1, 1, 1, 64000, ".mp4"},
      {7, 2, 3, 1280, 720, true, 48000, 2, 256000, 1280, 720, 1, 1, 1, 64000, ".mp4"},
      // The audio bit rate steps up at 48000 samples per second, not below.
      {2, 2, 3, 1920, 1080, true, 47999, 6, 1000000, 1920, 1080, 1, 1, 1, 32000, ".mp4"},
      // Area 1 takes the screen's size; another area an empty rectangle.
      {2, 2, 1, 3840, 2160, true, 48000, 6, 4000000, 3840, 2160, 1, 1, 1, 64000, ".mp4"},
      {2, 2, 2, 1920, 1080, true, 48000, 6, 1000000, 0, 0, 1, 1, 1, 64000, ".mp4"},
      // Types: WMV with video, WMA audio only, another type neither extension nor video.
      {2, 3, 3, 1920, 1080, true, 44100, 6, 1000000, 1920, 1080, 1, 1, 0, 32000, ".wmv"},
      {2, 3, 3, 1920, 1080, false, 0, 6, 1000000, 1920, 1080, 1, 0, 0, 0, ".wmv"},
      {2, 4, 3, 1920, 1080, true, 16000, 0, 0, 0, 0, 0, 1, 0, 32000, ".wma"},
      {2, 4, 3, 1920, 1080, false, 0, 0, 0, 0, 0, 0, 0, 0, 0, ".wma"},
      {2, 5, 3, 1920, 1080, true, 48000, 0, 0, 0, 0, 0, 1, 0, 64000, ""},
  };
  for (const Case& k : cases) {
    RecordParam param;
    param.nRecordQuality = k.quality;
    param.nRecordType = k.type;
    param.nRecordRect = k.area;
    param.nRecordWidth = k.area == 3 ? k.width : 0;
    param.nRecordHeight = k.area == 3 ? k.height : 0;
    const RecordPlan plan = CStandardConfRecorder::Plan(param, k.area == 1 ? k.width : 5, k.area == 1 ? k.height : 5,
                                                        k.audio, k.rate);
    SCOPED_TRACE("quality " + std::to_string(k.quality) + " type " + std::to_string(k.type) + " area " +
                 std::to_string(k.area) + " " + std::to_string(k.width) + "x" + std::to_string(k.height));
    EXPECT_EQ(plan.frameRate, k.frameRate);
    EXPECT_EQ(plan.videoBitrate, k.bitrate);
    EXPECT_EQ(plan.width, k.outWidth);
    EXPECT_EQ(plan.height, k.outHeight);
    EXPECT_EQ(plan.hasVideo, k.hasVideo);
    EXPECT_EQ(plan.hasAudio, k.hasAudio);
    EXPECT_EQ(plan.fileType, k.fileType);
    EXPECT_EQ(plan.audioBitrate, k.audioBitrate);
    EXPECT_STREQ(plan.extension, k.extension);
  }
}

std::time_t FixedClock() {
  std::tm when{};
  when.tm_year = 2024 - 1900;
  when.tm_mon = 2;
  when.tm_mday = 3;
  when.tm_hour = 9;
  when.tm_min = 5;
  when.tm_sec = 7;
  when.tm_isdst = 0;
  return timegm(&when);
}

// The start record reaches the screen recorder in full, with the playback format, and
// the file is named after the local time; a second start in the same second gets "-1".
TEST_F(Recorder, StartRecordCarriesSettingsAndNamesTheFile) {
  setenv("TZ", "UTC", 1);
  tzset();
  Enter();
  kit.Audio()->SetPlayFormat(44100, 1);
  CStandardConfRecorder::SetClockForTest(&FixedClock);
  param.nRecordType = 2;
  param.nRecordQuality = 3;
  param.nRecordRect = 3;
  param.nRecordLeft = 10;
  param.nRecordTop = 20;
  param.nRecordWidth = 3840;
  param.nRecordHeight = 2160;
  param.nRecordProfile = 4;
  param.bClipUponWnd = 1;
  Apply();
  ASSERT_EQ(Rec().StartRecord(), 1);
  ASSERT_NE(Screen(), nullptr);
  const ScreenRecordParam start = *Screen()->LastParam();
  EXPECT_EQ(start.size, sizeof(ScreenRecordParam));
  EXPECT_EQ(start.hasVideo, 1);
  EXPECT_EQ(start.config1, 4u);
  EXPECT_EQ(start.config2, 1);
  EXPECT_EQ(start.hwnd, 0u);
  EXPECT_EQ(start.left, 10);
  EXPECT_EQ(start.top, 20);
  EXPECT_EQ(start.width, 3840);
  EXPECT_EQ(start.height, 2160);
  EXPECT_EQ(start.frameRate, 15);
  EXPECT_EQ(start.videoBitrate, 12000000);
  EXPECT_EQ(start.hasAudio, 1);
  EXPECT_EQ(start.sampleRate, 44100);
  EXPECT_EQ(start.channels, 1);
  EXPECT_EQ(start.bitsPerSample, 16);
  EXPECT_EQ(start.audioBitrate, 32000);
  EXPECT_EQ(start.fileType, 1u);
  const std::string first = Folder() + "/2024-3-3-9-5-7.mp4";
  EXPECT_EQ(Rec().GetRecordFilePath(), first);
  EXPECT_EQ(Screen()->FileName(), first);
  EXPECT_EQ(Rec().GetRecordState(), 2u);

  ASSERT_EQ(Rec().StartRecord(), 1);
  EXPECT_EQ(Rec().GetRecordFilePath(), Folder() + "/2024-3-3-9-5-7-1.mp4");
  EXPECT_TRUE(std::filesystem::exists(first));
  Rec().StopRecord();
  EXPECT_EQ(Rec().GetRecordState(), 0u);
  EXPECT_EQ(Rec().GetRecordFilePath(), Folder() + "/2024-3-3-9-5-7-1.mp4");
  unsetenv("TZ");
  tzset();
}

// Types with and without an audio device, through the whole start.
TEST_F(Recorder, TypesWithAnAudioDevice) {
  Enter();
  struct Case {
    int type;
    int result;
    const char* extension;
    uint8_t hasVideo;
  };
  for (const Case& k : {Case{2, 1, ".mp4", 1}, Case{3, 1, ".wmv", 1}, Case{4, 1, ".wma", 0}, Case{6, 1, "", 0}}) {
    param.nRecordType = k.type;
    Apply();
    SCOPED_TRACE("type " + std::to_string(k.type));
    ASSERT_EQ(Rec().StartRecord(), k.result);
    const std::string path = Rec().GetRecordFilePath();
    EXPECT_EQ(std::filesystem::path(path).extension().string(), k.extension);
    EXPECT_EQ(Screen()->LastParam()->hasVideo, k.hasVideo);
    EXPECT_EQ(Screen()->LastParam()->hasAudio, 1);
    EXPECT_EQ(kit.Audio()->MixSinkCount(), 1u);
    Rec().StopRecord();
    EXPECT_EQ(kit.Audio()->MixSinkCount(), 0u);
  }
}

TEST_F(Recorder, TypesWithoutAnAudioDevice) {
  Enter(false);
  testsupport::TextLogRecorder log;
  meetingcore::SetCoreLog(&log);
  struct Case {
    int type;
    int result;
  };
  for (const Case& k : {Case{2, 1}, Case{3, 1}, Case{4, 0}, Case{6, 0}}) {
    param.nRecordType = k.type;
    Apply();
    SCOPED_TRACE("type " + std::to_string(k.type));
    EXPECT_EQ(Rec().StartRecord(), k.result);
    EXPECT_EQ(Rec().BackEnd() != nullptr, k.result == 1);
    if (k.result == 1) {
      EXPECT_EQ(Screen()->LastParam()->hasAudio, 0);
    }
    Rec().StopRecord();
  }
  EXPECT_EQ(log.Count("Start Screen Recorder failed,no audio and video.\n"), 2u);
  EXPECT_TRUE(kit.AudioGroups().empty());
  // Nothing was left behind under the names of the failed starts.
  size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(Folder())) files += entry.is_regular_file();
  EXPECT_EQ(files, 2u);
}

TEST_F(Recorder, Failures) {
  testsupport::TextLogRecorder log;
  meetingcore::SetCoreLog(&log);
  Start();
  m_started = true;
  // Not bound yet.
  EXPECT_EQ(m_container->m_recorder->StartRecord(), 0);
  EXPECT_TRUE(kit.ScreenRecorders().empty());

  Enter();
  // A folder that cannot be made: a file stands in the way.
  testsupport::WriteFile(m_home / "blocked", "x");
  param.strRecordPath = m_home / "blocked/rec";
  Apply();
  EXPECT_EQ(Rec().StartRecord(), 0);
  EXPECT_EQ(log.Count("Create Record Path " + (m_home / "blocked/rec") + " failed.\n"), 1u);
  EXPECT_EQ(Rec().BackEnd(), nullptr);
  EXPECT_EQ(Screen()->RefCount(), 1u);  // only the kit's reference

  // The screen recorder refuses: -1, no back end, nothing held.
  param.strRecordPath = Folder();
  Apply();
  kit.SetResult("ScreenRecorder.StartRecord", E_FAIL);
  EXPECT_EQ(Rec().StartRecord(), -1);
  EXPECT_EQ(Rec().BackEnd(), nullptr);
  EXPECT_EQ(log.CountContaining("Start Screen Recorder failed,StartRecord failed,wszFileName = " + Folder()), 1u);
  EXPECT_EQ(Screen()->RefCount(), 1u);
  EXPECT_EQ(kit.AudioGroups().back()->RefCount(), 1u);
  EXPECT_EQ(kit.Audio()->MixSinkCount(), 0u);
}

// A component that cannot be made fails the start with its log line and leaves
// nothing held: no back end, no mix sink, the screen recorder released.
TEST_F(Recorder, ComponentCreationFailures) {
  testsupport::TextLogRecorder log;
  meetingcore::SetCoreLog(&log);
  Enter();
  Apply();
  struct Case {
    const char* component;
    const char* line;
  };
  // The group is made after the screen recorder: its case comes first. The log carries
  // the factory's own answer.
  kit.creationFailure = E_OUTOFMEMORY;
  const Case cases[] = {{"AudioGroup", "Create Audio Group Component Failed,hr = 0x8007000e.\n"},
                        {"ScreenRecorder", "Create Screen Recorder Failed.\n"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.component);
    kit.FailCreation(k.component);
    EXPECT_EQ(Rec().StartRecord(), 0);
    EXPECT_EQ(log.Count(k.line), 1u);
    EXPECT_EQ(Rec().BackEnd(), nullptr);
    EXPECT_EQ(kit.Audio()->MixSinkCount(), 0u);
    for (testsupport::FakeScreenRecorder* screen : kit.ScreenRecorders()) EXPECT_EQ(screen->RefCount(), 1u);
  }
  EXPECT_EQ(kit.ScreenRecorders().size(), 1u);
}

TEST_F(Recorder, PauseAndResumeOnlyFromTheirStates) {
  Enter();
  Apply();
  Rec().PauseRecord();  // nothing records: nothing happens
  ASSERT_EQ(Rec().StartRecord(), 1);
  kit.Trace().Clear();
  struct Step {
    void (CConfRecorder::*call)();
    uint32_t state;
  };
  const Step steps[] = {{&CConfRecorder::ResumeRecord, 2}, {&CConfRecorder::PauseRecord, 1},
                        {&CConfRecorder::PauseRecord, 1},  {&CConfRecorder::ResumeRecord, 2},
                        {&CConfRecorder::ResumeRecord, 2}};
  for (const Step& step : steps) {
    (Rec().*step.call)();
    EXPECT_EQ(Rec().GetRecordState(), step.state);
  }
  EXPECT_EQ(kit.Trace().CallsOf("ScreenRecorder.PauseRecord"),
            (std::vector<std::string>{"ScreenRecorder.PauseRecord(1)", "ScreenRecorder.PauseRecord(0)"}));
}

// A failed group still records; the recorded sound comes from the mix.
TEST_F(Recorder, FailedAudioGroupCreateStillRecords) {
  testsupport::TextLogRecorder log;
  meetingcore::SetCoreLog(&log);
  kit.SetResult("AudioGroup.Create", E_FAIL);
  Enter();
  Apply();
  ASSERT_EQ(Rec().StartRecord(), 1);
  EXPECT_EQ(log.CountContaining("Start Screen Recorder failed,m_pAudioGroup Create failed,hr = 0x80004005"), 1u);
  // 48 kHz stereo: a 20 ms frame, then a 200 ms one that goes in two 100 ms pieces.
  for (const uint32_t length : {3840u, 38400u}) {
    const std::vector<uint8_t> frame(length, 1);
    kit.Audio()->DeliverMix(frame.data(), length, 0);
  }
  EXPECT_EQ(Screen()->AudioBytes(), 3840u + 38400u);
  EXPECT_EQ(Screen()->LongestWrite(), 19200u);
}

// The mix as heard reaches the file whole; the sources' own mix (tag 255) does not.
TEST_F(Recorder, MixFramesOfAnyLengthReachTheFile) {
  Enter();
  Apply();
  ASSERT_EQ(Rec().StartRecord(), 1);
  const std::string wav = Screen()->WavPath();
  // 5 s of a 440 Hz sine at half scale, in 20 ms frames of 48 kHz stereo.
  constexpr int kFrames = 250;
  constexpr int kSamples = 960;
  std::vector<int16_t> frame(kSamples * 2);
  for (int f = 0; f < kFrames; ++f) {
    for (int i = 0; i < kSamples; ++i) {
      const double t = double(f * kSamples + i) / 48000.0;
      const auto v = int16_t(std::lround(16384.0 * std::sin(2 * M_PI * 440.0 * t)));
      frame[size_t(2 * i)] = v;
      frame[size_t(2 * i + 1)] = v;
    }
    ASSERT_EQ(kit.Audio()->DeliverMix(reinterpret_cast<const uint8_t*>(frame.data()), 3840, 0), 1u);
    kit.Audio()->DeliverMix(reinterpret_cast<const uint8_t*>(frame.data()), 3840, 255);
  }
  EXPECT_EQ(Screen()->AudioBytes(), uint64_t(kFrames) * 3840u);
  // Neither mix goes into the group, where no source was made for it.
  Rec().SetMixFlag(true);
  kit.Audio()->DeliverMix(reinterpret_cast<const uint8_t*>(frame.data()), 3840, 255);
  EXPECT_TRUE(kit.AudioGroups().back()->Written().empty());
  Rec().StopRecord();
  const std::string info = testsupport::ShellOutput("timeout 20 soxi '" + wav + "' 2>&1");
  if (info.find("Sample Rate") == std::string::npos) GTEST_SKIP() << "soxi missing: " << info;
  EXPECT_NE(info.find("Channels       : 2"), std::string::npos) << info;
  EXPECT_NE(info.find("Sample Rate    : 48000"), std::string::npos) << info;
  EXPECT_NE(info.find("Precision      : 16-bit"), std::string::npos) << info;
  EXPECT_NEAR(std::stod(testsupport::ShellOutput("timeout 20 soxi -D '" + wav + "'")), 5.0, 0.001);
  const std::string stat = testsupport::ShellOutput("timeout 20 sox '" + wav + "' -n stat 2>&1");
  const size_t at = stat.find("RMS     amplitude:");
  ASSERT_NE(at, std::string::npos) << stat;
  EXPECT_NEAR(std::stod(stat.substr(at + 18)), 0.5 / std::sqrt(2.0), 0.01) << stat;
}

// The local user's own streams go into the audio group while the mix flag is clear.
TEST_F(Recorder, LocalStreamsFeedTheAudioGroup) {
  Enter();
  Apply();
  EXPECT_TRUE(Rec().UpdateRecordStream(kLocalUser, 1, 2, true, 9));
  EXPECT_FALSE(Rec().UpdateRecordStream(kLocalUser, 1, 2, true, 9));  // already there
  ASSERT_EQ(Rec().StartRecord(), 1);
  EXPECT_EQ(kit.Trace().CallsOf("MultiAVMP.SetDataSink").back(), "MultiAVMP.SetDataSink(5001,9,1,2,sink)");
  EXPECT_TRUE(Rec().UpdateRecordStream(kLocalUser, 1, 3, true, 0));
  EXPECT_TRUE(Rec().UpdateRecordStream(kLocalUser + 1, 1, 4, true, 0));  // not local: no source
  testsupport::FakeAudioGroup* group = kit.AudioGroups().back();
  EXPECT_EQ(kit.Trace().CallsOf("AudioGroup.AddSource").size(), 2u);
  const uint8_t data[320] = {};
  Rec().OnMediaData(1, 2, data, sizeof data, kLocalUser, 0);
  Rec().OnMediaData(1, 3, data, sizeof data, kLocalUser, 0);
  Rec().OnMediaData(1, 4, data, sizeof data, kLocalUser + 1, 0);
  Rec().OnMediaData(1, 0, data, sizeof data, kLocalUser, 0);  // media id 0 is the mix's
  Rec().SetMixFlag(true);
  Rec().OnMediaData(1, 2, data, sizeof data, kLocalUser, 0);
  auto written = group->Written();
  EXPECT_EQ(written[1], 320u);
  EXPECT_EQ(written[2], 320u);
  EXPECT_EQ(written.count(0), 0u);
  EXPECT_TRUE(Rec().UpdateRecordStream(kLocalUser, 1, 3, false, 0));
  EXPECT_EQ(kit.Trace().CallsOf("AudioGroup.RemoveSource"), (std::vector<std::string>{"AudioGroup.RemoveSource(2)"}));
  Rec().StopRecord();
  EXPECT_EQ(kit.Trace().CallsOf("MultiAVMP.SetDataSink").back(), "MultiAVMP.SetDataSink(0,0,0,0,0)");
}

// An audio thread and a media thread deliver while the main thread starts, pauses,
// resumes and stops and changes the streams; no sink call waits for the main thread's
// component work.
TEST_F(Recorder, SinksNeverWaitForStartAndStop) {
  kit.screenRecorderStartMs = 15;
  Enter();
  Apply();
  ASSERT_EQ(Rec().UpdateRecordStream(kLocalUser, 1, 1, true, 0), true);
  std::atomic<bool> done{false};
  std::atomic<int64_t> longestNs{0};
  auto note = [&](std::chrono::steady_clock::time_point from) {
    const int64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - from).count();
    int64_t seen = longestNs.load();
    while (ns > seen && !longestNs.compare_exchange_weak(seen, ns)) {
    }
  };
  testsupport::FakeAudioDevice* audio = kit.Audio();
  std::thread audioThread([&] {
    const std::vector<uint8_t> frame(3840, 3);
    auto next = std::chrono::steady_clock::now();
    while (!done) {
      const auto from = std::chrono::steady_clock::now();
      audio->DeliverMix(frame.data(), uint32_t(frame.size()), 0);
      note(from);
      next += std::chrono::milliseconds(10);
      std::this_thread::sleep_until(next);
    }
  });
  std::thread mediaThread([&] {
    const std::vector<uint8_t> data(320, 5);
    while (!done) {
      const auto from = std::chrono::steady_clock::now();
      Rec().OnMediaData(1, 1, data.data(), uint32_t(data.size()), kLocalUser, 0);
      note(from);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  for (int i = 0; i < 200; ++i) {
    ASSERT_EQ(Rec().StartRecord(), 1);
    Rec().PauseRecord();
    Rec().UpdateRecordStream(kLocalUser, 1, 2, true, 0);
    Rec().ResumeRecord();
    Rec().UpdateRecordStream(kLocalUser, 1, 2, false, 0);
    Rec().StopRecord();
  }
  done = true;
  audioThread.join();
  mediaThread.join();
  const double longestMs = double(longestNs.load()) / 1e6;
  std::printf("longest mix or media sink call: %.3f ms\n", longestMs);
  EXPECT_LT(longestMs, 10.0);
  EXPECT_EQ(audio->MixSinkCount(), 0u);
}

// Xvfb on a display of its own; empty when it is missing or did not come up. It stays
// up between clients: a server reset after the last one leaves no display for a moment.
class Xvfb : public testsupport::XvfbServer {
 public:
  Xvfb() : XvfbServer("1920x1080x24", {"-noreset"}) {}
};

TEST_F(Recorder, MainScreenSizeComesFromTheDisplay) {
  const char* old = std::getenv("DISPLAY");
  const std::string saved = old ? old : "";
  unsetenv("DISPLAY");
  EXPECT_EQ(CStandardConfRecorder::GetMainScreenWidth(), 0);
  EXPECT_EQ(CStandardConfRecorder::GetMainScreenHeight(), 0);
  {
    Xvfb xvfb;
    if (xvfb.display().empty()) {
      if (old) setenv("DISPLAY", saved.c_str(), 1);
      GTEST_SKIP() << "Xvfb did not start";
    }
    setenv("DISPLAY", xvfb.display().c_str(), 1);
    EXPECT_EQ(CStandardConfRecorder::GetMainScreenWidth(), 1920);
    EXPECT_EQ(CStandardConfRecorder::GetMainScreenHeight(), 1080);
    Enter();
    param.nRecordRect = 1;
    param.nRecordQuality = 2;
    Apply();
    ASSERT_EQ(Rec().StartRecord(), 1);
    EXPECT_EQ(Screen()->LastParam()->width, 1920);
    EXPECT_EQ(Screen()->LastParam()->height, 1080);
    EXPECT_EQ(Screen()->LastParam()->videoBitrate, 1000000);
    Rec().StopRecord();
  }
  if (old) setenv("DISPLAY", saved.c_str(), 1); else unsetenv("DISPLAY");
}

// ffmpeg's test picture played full screen through SDL on the display: moving content
// that costs the encoder bits in every frame. Ready() once its window is on the screen.
class MovingPicture {
 public:
  explicit MovingPicture(const std::string& display) {
    m_player = std::make_unique<testsupport::ChildProcess>(
        std::vector<std::string>{"env", "DISPLAY=" + display, "ffmpeg", "-v", "error", "-re", "-f", "lavfi", "-i",
                                 "testsrc2=size=1920x1080:rate=25", "-pix_fmt", "yuv420p", "-f", "sdl2",
                                 "-window_borderless", "1", "-window_x", "0", "-window_y", "0", "moving-picture"},
        "");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (m_player->Started() && !m_player->Exited() && std::chrono::steady_clock::now() < deadline) {
      const std::string found = testsupport::ShellOutput("DISPLAY=" + display +
                                                         " timeout 5 xdotool search --onlyvisible --name moving-picture");
      if (!found.empty()) {
        m_ready = true;
        return;
      }
      m_player->Wait(100);
    }
  }
  bool Ready() const { return m_ready; }

 private:
  std::unique_ptr<testsupport::ChildProcess> m_player;
  bool m_ready = false;
};

// The built-in screen recorder on an Xvfb screen showing a moving picture: ten seconds of
// quality 2 with the mix played in real time, read back by ffprobe.
TEST_F(Recorder, RealScreenRecorderWritesTheFileTheSettingsAsk) {
  Xvfb xvfb;
  if (xvfb.display().empty()) GTEST_SKIP() << "Xvfb did not start";
  MovingPicture picture(xvfb.display());
  ASSERT_TRUE(picture.Ready()) << "ffmpeg's SDL output did not show on " << xvfb.display();
  const char* old = std::getenv("DISPLAY");
  const std::string saved = old ? old : "";
  setenv("DISPLAY", xvfb.display().c_str(), 1);
  kit.realScreenRecorder = true;
  Enter();
  param.nRecordRect = 1;
  param.nRecordQuality = 2;
  Apply();
  ASSERT_EQ(Rec().StartRecord(), 1);
  EXPECT_TRUE(kit.ScreenRecorders().empty());
  std::vector<int16_t> frame(960 * 2);
  auto next = std::chrono::steady_clock::now();
  for (int f = 0; f < 500; ++f) {
    for (int i = 0; i < 960; ++i) {
      const auto v = int16_t(std::lround(8192.0 * std::sin(2 * M_PI * 440.0 * double(f * 960 + i) / 48000.0)));
      frame[size_t(2 * i)] = frame[size_t(2 * i + 1)] = v;
    }
    kit.Audio()->DeliverMix(reinterpret_cast<const uint8_t*>(frame.data()), 3840, 0);
    next += std::chrono::milliseconds(20);  // the engine's own pace, not a wait
    std::this_thread::sleep_until(next);
  }
  const std::string file = Rec().GetRecordFilePath();
  Rec().StopRecord();
  // The final file comes from the remuxer's own thread.
  ASSERT_TRUE(wrecordfile::CMp4ReMuxer::WaitIdle(60000));
  if (old) setenv("DISPLAY", saved.c_str(), 1); else unsetenv("DISPLAY");
  auto probe = [&](const std::string& select, const std::string& entries) {
    std::string text = testsupport::ShellOutput("timeout 30 ffprobe -v error -select_streams " + select +
                                                " -show_entries " + entries + " -of default=nw=1:nk=1 '" + file + "'");
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
  };
  EXPECT_EQ(probe("v:0", "stream=codec_name,width,height,r_frame_rate"), "h264\n1920\n1080\n6/1");
  EXPECT_EQ(probe("a:0", "stream=codec_name,sample_rate,channels"), "aac\n48000\n2");
  const std::string duration = probe("v:0", "format=duration");
  ASSERT_FALSE(duration.empty());
  EXPECT_NEAR(std::stod(duration), 10.0, 0.5);
  // The software encoder works at a constant quality (CRF 23) and takes no bit rate, so
  // the file's rate follows the picture: on this moving full-HD picture it is of the
  // order the start record asks (within a factor of four), where a still screen gives
  // about 10 kbit/s.
  const std::string bitrate = probe("v:0", "stream=bit_rate");
  std::printf("video bit rate %s bit/s (asked 1000000)\n", bitrate.c_str());
  ASSERT_FALSE(bitrate.empty());
  EXPECT_GT(std::stod(bitrate), 250000.0);
  EXPECT_LT(std::stod(bitrate), 4000000.0);
}

TEST(RecordFolder, IsCorvalinkRecordInDocuments) {
  const char* old = std::getenv("CORVALINK_HOME");
  setenv("CORVALINK_HOME", "/tmp/r44home/a/b", 1);
  EXPECT_EQ(GetRecordFolder(), "/tmp/r44home/a/b/Documents/Corvalink Record");
  if (old) setenv("CORVALINK_HOME", old, 1); else unsetenv("CORVALINK_HOME");
}

}  // namespace recorder

}  // namespace containertest
