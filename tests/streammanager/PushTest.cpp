// The live push and the recording through the assistant, against a scripted assistant:
// the requests, the frames and the mix in the channels, a push and a recording side by
// side, the path of a recording that must fit the request, and the restart when the
// assistant comes back.
#include <algorithm>
#include <cstring>

#include "tests/streammanager/StreamKit.h"
#include "tests/support/FakeComponents.h"
#include "tests/support/MediaProcessorFactory.h"
#include "windows/client/meetingcore/AVShareUtil.h"
#include "windows/common/mediachannel/ChannelReader.h"
#include "windows/common/mediachannel/ScreenRecordAudioReader.h"

namespace streamtest {
namespace {

using Manager = meetingcore::MediaStreamManager;
using testsupport::ScriptedAssistant;
using Next = mediachannel::ChannelReader::Next;

class Push : public StreamFixture {
 protected:
  void SetUp() override {
    StreamFixture::SetUp();
    if (HasFatalFailure()) return;
    assistant.Answer(4100, {Reply(4356, {{"ContextID", 10001}, {"Result", 0}})});
    assistant.Answer(4101, {Added(100, 0, 1, 0), Added(101, 9, 2, 0)});
    ConnectAssistant(assistant);
    // The assistant's arrival releases the mix while nothing runs: the kit's group goes.
    ASSERT_TRUE(WaitUntil([&] { return group->RefCount() == 0; }));
    HoldComponents();
  }
  void StartPush() {
    ASSERT_TRUE(manager->StartPushLive(nullptr, nullptr));
    ASSERT_TRUE(WaitUntil([&] { return manager->GetActiveFlags() & Manager::kPushBit; }));
  }
  // How many frames the channel holds now, each checked by `check`.
  size_t Drain(mediachannel::ChannelReader& reader, const std::function<void(const mediachannel::Descriptor&)>& check,
               int waitMs = 200) {
    size_t frames = 0;
    mediachannel::Descriptor d;
    const uint8_t* data = nullptr;
    for (Next next; (next = reader.Take(waitMs, &d, &data)) != Next::kNone;) {
      if (next == Next::kFrame) {
        ++frames;
        if (check) check(d);
        reader.Done();
      }
    }
    return frames;
  }

  ScriptedAssistant assistant{testsupport::Framework()};
};

TEST_F(Push, TheContextGetsEveryWantedInputAndTheChannelsTheFramesAndTheMix) {
  manager->SetInputMedia(9, 2, 0, true, 0);
  StartPush();
  ASSERT_TRUE(assistant.WaitForReceived(4101, 2, 5000));
  ASSERT_TRUE(assistant.WaitForReceived(4103, 1, 5000));
  const auto adds = assistant.ReceivedWithId(4101);
  EXPECT_NE(adds[0].find("<UserID val=\"0\" /><MediaType val=\"1\" />"), std::string::npos) << adds[0];
  EXPECT_NE(adds[1].find("<UserID val=\"9\" /><MediaType val=\"2\" /><MediaID val=\"0\" />"), std::string::npos)
      << adds[1];

  const uint32_t port = link->GetPort();
  mediachannel::ChannelReader audio, video, picture;
  ASSERT_TRUE(audio.Open(1, port));
  ASSERT_TRUE(video.Open(2, port));
  ASSERT_TRUE(picture.Open(6, port));

  // The mix: a 2048-byte play chunk is one frame of channel 1, a 4096-byte one none.
  const std::vector<uint8_t> small = Sine(440, 48000, 512, 0), big = Sine(440, 48000, 1024, 0);
  device.PlayChunk(small.data(), uint32_t(small.size()));
  EXPECT_EQ(Drain(audio, [](const mediachannel::Descriptor& d) {
              EXPECT_EQ(d.type, 1);
              EXPECT_EQ(d.length, 2048u);
              EXPECT_EQ(d.userId, 0u);
            }),
            1u);
  device.PlayChunk(big.data(), uint32_t(big.size()));
  EXPECT_EQ(Drain(audio, nullptr), 0u) << "a 4,096-byte chunk writes nothing into channel 1";

  // A user's encoded frame keeps its user id and size word.
  std::vector<uint8_t> frame(200, 0);
  manager->OnMediaData(2, 0, frame.data(), uint32_t(frame.size()), 9, (720u << 16) | 1280u);
  EXPECT_EQ(Drain(video, [](const mediachannel::Descriptor& d) {
              EXPECT_EQ(d.userId, 9u);
              EXPECT_EQ(d.sizeWord, (720u << 16) | 1280u);
            }),
            1u);

  // A picture shorter than width x height x 3 / 2 is not written; a whole one is.
  std::vector<uint8_t> whole(64 * 48 * 3 / 2, 0x80);
  manager->WritePicture(64, 48, uint32_t(whole.size() - 1), whole.data());
  EXPECT_EQ(Drain(picture, nullptr), 0u) << "the assistant would read past a short picture";
  manager->WritePicture(64, 48, uint32_t(whole.size()), whole.data());
  EXPECT_EQ(Drain(picture, [](const mediachannel::Descriptor& d) {
              EXPECT_EQ(d.type, 6);
              EXPECT_EQ(d.sizeWord, (48u << 16) | 64u);
            }),
            1u);

  manager->StopPushLive();
  ASSERT_TRUE(assistant.WaitForReceived(4104, 1, 5000));
  EXPECT_EQ(manager->GetActiveFlags(), 0u);
  EXPECT_EQ(device.MeetingSinkCount(), 0u);
}

TEST_F(Push, ARecordingAndAPushRunSideBySideAndStoppingOneLeavesTheOther) {
  for (bool stopPushFirst : {true, false}) {
    SCOPED_TRACE(stopPushFirst ? "the push stops first" : "the recording stops first");
    ASSERT_EQ(manager->StartRecord(), Manager::kRecordStarted);
    StartPush();
    mediachannel::ChannelReader audio;
    ASSERT_TRUE(audio.Open(1, link->GetPort()));
    const std::vector<uint8_t> chunk = Sine(440, 48000, 512, 0);
    if (stopPushFirst) {
      manager->StopPushLive();
      const uint64_t before = recorder->AudioBytes();
      device.PlayChunk(chunk.data(), uint32_t(chunk.size()));
      EXPECT_EQ(recorder->AudioBytes(), before + 2048) << "the recording goes on";
      EXPECT_EQ(manager->GetActiveFlags(), Manager::kLocalRecordBit);
      manager->StopRecord();
    } else {
      manager->StopRecord();
      Drain(audio, nullptr, 50);
      device.PlayChunk(chunk.data(), uint32_t(chunk.size()));
      EXPECT_EQ(Drain(audio, nullptr), 1u) << "the push goes on";
      EXPECT_EQ(manager->GetActiveFlags(), Manager::kPushBit);
      manager->StopPushLive();
    }
    EXPECT_EQ(manager->GetActiveFlags(), 0u);
    EXPECT_EQ(device.MeetingSinkCount(), 0u);
    HoldComponents();
  }
}

TEST_F(Push, AReturningAssistantGetsANewContextAndEveryInputAgain) {
  manager->SetInputMedia(9, 2, 0, true, 0);
  StartPush();
  ASSERT_TRUE(assistant.WaitForReceived(4101, 2, 5000));
  ScriptedAssistant second(testsupport::Framework());
  second.Answer(4100, {Reply(4356, {{"ContextID", 10001}, {"Result", 0}})});
  second.Answer(4101, {Added(100, 0, 1, 0), Added(101, 9, 2, 0)});
  ConnectAssistant(second);
  ASSERT_TRUE(second.WaitForReceived(4100, 1, 5000)) << "a new 4100 follows the new assistant";
  ASSERT_TRUE(WaitUntil([&] { return manager->GetActiveFlags() & Manager::kPushBit; }));
  // The camera is asked for again unless the endpoint still counts it booked.
  const auto booked = link->GetBookedInputs();
  const bool cameraBooked = std::any_of(booked.begin(), booked.end(), [](const auto& i) { return i.dwUserID == 9; });
  EXPECT_TRUE(cameraBooked || second.WaitForReceived(4101, 1, 5000));
  manager->StopPushLive();
}

// The assistant comes back again while the push waits for its context (a restart that
// is itself cut short): the mix stays held, so the push it then makes has the sound.
TEST_F(Push, AnAssistantReturningWhileThePushWaitsForItsContextKeepsTheMix) {
  manager->SetInputMedia(9, 2, 0, true, 0);
  StartPush();
  ASSERT_TRUE(assistant.WaitForReceived(4101, 2, 5000));
  ScriptedAssistant second(testsupport::Framework());
  second.Answer(4100, {});  // no context yet
  ConnectAssistant(second);
  ASSERT_TRUE(second.WaitForReceived(4100, 1, 5000));
  ScriptedAssistant third(testsupport::Framework());
  third.Answer(4100, {Reply(4356, {{"ContextID", 10002}, {"Result", 0}})});
  third.Answer(4101, {Added(100, 0, 1, 0), Added(101, 9, 2, 0)});
  ConnectAssistant(third);
  ASSERT_TRUE(third.WaitForReceived(4100, 1, 5000));
  ASSERT_TRUE(WaitUntil([&] { return manager->GetActiveFlags() & Manager::kPushBit; }));
  EXPECT_GT(group->RefCount(), 0) << "the mix was let go while the push waited for its context";
  manager->StopPushLive();
}

// The user stops before the assistant has made the context: the late context is ended
// and nothing is pushed.
TEST_F(Push, AStopBeforeTheContextIsMadeEndsTheContextThatComesLate) {
  assistant.Answer(4100, {});
  manager->SetInputMedia(9, 2, 0, true, 0);
  ASSERT_TRUE(manager->StartPushLive(nullptr, nullptr));
  ASSERT_TRUE(assistant.WaitForReceived(4100, 1, 5000));
  manager->StopPushLive();
  const size_t stops = assistant.ReceivedWithId(4104).size();
  ASSERT_TRUE(assistant.SendBody(Reply(4356, {{"ContextID", 10001}, {"Result", 0}})));
  EXPECT_TRUE(assistant.WaitForReceived(4104, stops + 1, 5000)) << "the late context is destroyed";
  usleep(200'000);
  EXPECT_EQ(manager->GetActiveFlags(), 0u) << "nothing is pushed after the stop";
  EXPECT_EQ(device.MeetingSinkCount(), 0u);
}

// The user stops the push just while the returning assistant's recording is started
// again: the push's own restart, which follows, leaves it stopped.
TEST_F(Push, APushStoppedWhileTheAssistantComesBackStaysStopped) {
  SetRecord(2, 1, folder);
  assistant.Answer(4096, {Reply(4352, {{"Result", 0}})});
  manager->SetInputMedia(9, 2, 0, true, 0);
  ASSERT_EQ(manager->StartRecord(), Manager::kRecordStarted);
  ASSERT_TRUE(WaitUntil([&] { return manager->GetActiveFlags() & Manager::kAssistantRecordBit; }));
  StartPush();
  ScriptedAssistant second(testsupport::Framework());
  second.Answer(4096, {Reply(4352, {{"Result", 0}})});
  second.Answer(4100, {Reply(4356, {{"ContextID", 10002}, {"Result", 0}})});
  // The recording's restart asks for the play format first: the stop lands there.
  device.OnNextPlayFormat([&] { manager->StopPushLive(); });
  ConnectAssistant(second);
  ASSERT_TRUE(second.WaitForReceived(4096, 1, 5000)) << "the recording starts again";
  ASSERT_TRUE(WaitUntil([&] { return manager->GetActiveFlags() & Manager::kAssistantRecordBit; }));
  usleep(300'000);
  EXPECT_TRUE(second.ReceivedWithId(4100).empty()) << "the stopped push was started again";
  EXPECT_EQ(manager->GetActiveFlags(), Manager::kAssistantRecordBit);
  manager->StopRecord();
  EXPECT_EQ(manager->GetActiveFlags(), 0u);
}

// What the assistant books and gives up reaches the media processor (a user's camera)
// and the picture callbacks (the shared screen and the picture,
// types 3 and 6), through the inputs the assistant reports.
TEST_F(Push, TheAssistantsInputsReachTheMediaProcessorAndThePictureCallbacks) {
  testsupport::FakeMultiAVMP media;
  media.SetTrace(&trace);
  testsupport::MediaProcessorFactory factory(&media);
  auto util = std::make_shared<meetingcore::AVShareUtil>();
  ASSERT_EQ(util->Init(&factory, nullptr, nullptr, nullptr, nullptr, nullptr), S_OK);
  manager->SetMultiAVMP(util);
  assistant.Answer(4101, {});
  std::mutex seenLock;
  std::vector<std::string> seen;
  const auto note = [&](const char* kind) {
    return [&, kind](int32_t on) {
      std::lock_guard<std::mutex> hold(seenLock);
      seen.push_back(std::string(kind) + (on ? " on" : " off"));
    };
  };
  const auto seenNow = [&] {
    std::lock_guard<std::mutex> hold(seenLock);
    return seen;
  };
  const auto sinkCalls = [&](const std::string& call) {
    const std::vector<std::string> calls = trace.Calls();
    return size_t(std::count(calls.begin(), calls.end(), "MultiAVMP.SetDataSink(" + call + ")"));
  };
  ASSERT_TRUE(manager->StartPushLive(note("picture"), note("screen")));
  ASSERT_TRUE(WaitUntil([&] { return manager->GetActiveFlags() & Manager::kPushBit; }));
  trace.Clear();
  struct Row {
    const char* behaviour;
    std::string reply;
    std::string sinkCall;  // the SetDataSink it makes, if any
    std::string callback;  // the picture callback it calls, if any
    bool cameraDelivered;  // a frame of user 9's camera reaches the manager after it
  };
  const std::vector<Row> rows = {
      {"a booked camera is asked of the media processor", Added(110, 9, 2, 0), "9,0,2,0,sink", "", true},
      {"the camera given up is let go", Reply(4358, {{"Result", 0}, {"InputHandle", 110}}), "9,0,2,0,0", "", false},
      {"the shared screen turns its callback on", Added(112, 0, 3, 0), "", "screen on", false},
      {"the picture turns its callback on", Added(113, 0, 6, 0), "", "picture on", false},
      {"the shared screen given up turns it off", Reply(4358, {{"Result", 0}, {"InputHandle", 112}}), "",
       "screen off", false},
      {"an input of no known type changes nothing", Added(114, 9, 9, 0), "", "", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.behaviour);
    const size_t callbacks = seenNow().size();
    const size_t sinks = row.sinkCall.empty() ? 0 : sinkCalls(row.sinkCall);
    ASSERT_TRUE(assistant.SendBody(row.reply));
    if (!row.sinkCall.empty()) {
      EXPECT_TRUE(WaitUntil([&] { return sinkCalls(row.sinkCall) > sinks; }, 5000)) << row.sinkCall;
    }
    if (!row.callback.empty()) {
      ASSERT_TRUE(WaitUntil([&] { return seenNow().size() > callbacks; }, 5000));
      EXPECT_EQ(seenNow().back(), row.callback);
    } else {
      usleep(100'000);
      EXPECT_EQ(seenNow().size(), callbacks) << "no picture callback";
    }
    const std::vector<uint8_t> frame(200, 0);
    EXPECT_EQ(media.Deliver(9, 2, 0, frame.data(), uint32_t(frame.size()), 0), row.cameraDelivered);
  }
  manager->StopPushLive();
  // The stop tells the picture callbacks still on that they are off.
  EXPECT_EQ(seenNow().back(), "picture off");
  manager->SetMultiAVMP(nullptr);
  util->Release();
}

class AssistantRecord : public Push {};

// A local and an assistant recording side by side: one stop ends both, and the
// assistant is told.
TEST_F(AssistantRecord, AStopEndsTheLocalAndTheAssistantsRecordingTogether) {
  ASSERT_EQ(manager->StartRecord(), Manager::kRecordStarted);
  SetRecord(2, 1, folder);
  assistant.Answer(4096, {Reply(4352, {{"Result", 0}})});
  ASSERT_EQ(manager->StartRecord(), Manager::kRecordStarted);
  ASSERT_TRUE(WaitUntil([&] {
    return manager->GetActiveFlags() == (Manager::kLocalRecordBit | Manager::kAssistantRecordBit);
  }));
  manager->StopRecord();
  EXPECT_EQ(manager->GetActiveFlags(), 0u);
  ASSERT_TRUE(assistant.WaitForReceived(4098, 1, 5000)) << "the assistant's recording is stopped too";
  EXPECT_NE(assistant.ReceivedWithId(4098).back().find("<Operation val=\"0\" />"), std::string::npos);
  EXPECT_EQ(manager->GetRecordState(), 0u);
  EXPECT_EQ(device.MeetingSinkCount(), 0u);
}

// A second start, before or after the assistant's answer, asks for no second recording.
TEST_F(AssistantRecord, ASecondStartLeavesTheAssistantsRecordingAlone) {
  SetRecord(2, 1, folder);
  assistant.Answer(4096, {Reply(4352, {{"Result", 0}})});
  ASSERT_EQ(manager->StartRecord(), Manager::kRecordStarted);
  EXPECT_EQ(manager->StartRecord(), Manager::kRecordStartFailed) << "while the answer is awaited";
  ASSERT_TRUE(WaitUntil([&] { return manager->GetActiveFlags() == Manager::kAssistantRecordBit; }));
  EXPECT_EQ(manager->StartRecord(), Manager::kRecordStartFailed) << "while it records";
  usleep(200'000);
  EXPECT_EQ(assistant.ReceivedWithId(4096).size(), 1u);
  EXPECT_EQ(manager->GetActiveFlags(), Manager::kAssistantRecordBit);
  manager->StopRecord();
  EXPECT_EQ(manager->GetActiveFlags(), 0u);
}

// The record path of 4096 must stay below 260 bytes, or it goes out empty and is refused.
TEST_F(AssistantRecord, TheRecordPathFitsTheRequestAndTheMixReachesTheRecordChannel) {
  const std::string deep = dir / std::string(150, 'd');
  SetRecord(2, 2, deep);
  std::wstring display, room;
  for (int i = 0; i < 200; ++i) display += wchar_t(0x4E00 + i), room += wchar_t(0x5E00 + i);
  SetNames(display, room);
  assistant.Answer(4096, {Reply(4352, {{"Result", 0}})});
  mediachannel::ScreenRecordAudioReader reader;
  ASSERT_EQ(manager->StartRecord(), Manager::kRecordStarted);
  ASSERT_TRUE(assistant.WaitForReceived(4096, 1, 5000));
  const std::string body = assistant.ReceivedWithId(4096).front();
  const size_t at = body.find("<RecordPath val=\"") + 17;
  const std::string path = body.substr(at, body.find('"', at) - at);
  EXPECT_FALSE(path.empty()) << "an overlong path goes out empty";
  EXPECT_LT(path.size(), 260u);
  EXPECT_EQ(path, Utf8(manager->GetRecordFileName()));
  EXPECT_NE(body.find("<MP4 val=\"1\" />"), std::string::npos);
  ASSERT_TRUE(WaitUntil([&] { return manager->GetActiveFlags() & Manager::kAssistantRecordBit; }));
  ASSERT_TRUE(reader.Open(link->GetPort()));
  const std::vector<uint8_t> chunk = Sine(440, 48000, 512, 0);
  device.PlayChunk(chunk.data(), uint32_t(chunk.size()));
  uint8_t got[2048];
  uint32_t length = 0;
  ASSERT_EQ(reader.Take(1000, got, &length), mediachannel::ScreenRecordAudioReader::Next::kChunk);
  EXPECT_EQ(length, 2048u);
  manager->PauseRecord();
  manager->RestoreRecord();
  manager->StopRecord();
  ASSERT_TRUE(assistant.WaitForReceived(4098, 3, 5000));
  const auto ops = assistant.ReceivedWithId(4098);
  EXPECT_NE(ops[0].find("<Operation val=\"1\" />"), std::string::npos);
  EXPECT_NE(ops[1].find("<Operation val=\"2\" />"), std::string::npos);
  EXPECT_NE(ops[2].find("<Operation val=\"0\" />"), std::string::npos);
}

// The user stops before the assistant has answered the start: the late recording is
// stopped and the manager records nothing.
TEST_F(AssistantRecord, AStopBeforeTheAnswerStopsTheRecordingThatStartsLate) {
  SetRecord(2, 1, folder);
  assistant.Answer(4096, {});
  ASSERT_EQ(manager->StartRecord(), Manager::kRecordStarted);
  ASSERT_TRUE(assistant.WaitForReceived(4096, 1, 5000));
  manager->StopRecord();
  ASSERT_TRUE(assistant.SendBody(Reply(4352, {{"Result", 0}})));
  ASSERT_TRUE(assistant.WaitForReceived(4098, 1, 5000)) << "the late recording is stopped";
  EXPECT_NE(assistant.ReceivedWithId(4098).back().find("<Operation val=\"0\" />"), std::string::npos);
  usleep(200'000);
  EXPECT_EQ(manager->GetActiveFlags(), 0u);
  EXPECT_EQ(manager->GetRecordState(), 0u);
  EXPECT_EQ(device.MeetingSinkCount(), 0u);
}

TEST_F(AssistantRecord, ARefusedRecordingIsStoppedAsIfTheUserHad) {
  SetRecord(2, 1, folder);
  assistant.Answer(4096, {Reply(4352, {{"Result", 5}})});
  ASSERT_EQ(manager->StartRecord(), Manager::kRecordStarted);
  ASSERT_TRUE(assistant.WaitForReceived(4096, 1, 5000));
  usleep(200'000);
  EXPECT_EQ(manager->GetActiveFlags(), 0u);
  EXPECT_EQ(manager->GetRecordState(), 0u);
  EXPECT_EQ(log.CountContaining("The assistant refused the recording"), 1u) << "the refusal is told once";
  // A start after the refusal is asked for again.
  ASSERT_EQ(manager->StartRecord(), Manager::kRecordStarted);
  EXPECT_TRUE(assistant.WaitForReceived(4096, 2, 5000));
  manager->StopRecord();
}

// The assistant refuses its recording while a local one runs beside it: the local one
// goes on with its sound.
TEST_F(AssistantRecord, ARefusalLeavesTheLocalRecordingBesideItRunning) {
  ASSERT_EQ(manager->StartRecord(), Manager::kRecordStarted);
  SetRecord(2, 1, folder);
  assistant.Answer(4096, {Reply(4352, {{"Result", 5}})});
  ASSERT_EQ(manager->StartRecord(), Manager::kRecordStarted);
  ASSERT_TRUE(assistant.WaitForReceived(4096, 1, 5000));
  ASSERT_TRUE(WaitUntil([&] { return log.CountContaining("The assistant refused the recording") == 1; }));
  usleep(200'000);
  EXPECT_EQ(manager->GetActiveFlags(), Manager::kLocalRecordBit);
  EXPECT_EQ(manager->GetRecordState(), 2u);
  EXPECT_GT(device.MeetingSinkCount(), 0u) << "the local recording lost its sound";
  manager->StopRecord();
  EXPECT_EQ(manager->GetActiveFlags(), 0u);
}

// Settings changed to a local mode while the assistant is away: its return starts the
// assistant's recording again, not a local one.
TEST_F(AssistantRecord, AReturningAssistantRecordsAgainWhateverTheSettingsSayNow) {
  SetRecord(2, 1, folder);
  assistant.Answer(4096, {Reply(4352, {{"Result", 0}})});
  ASSERT_EQ(manager->StartRecord(), Manager::kRecordStarted);
  ASSERT_TRUE(WaitUntil([&] { return manager->GetActiveFlags() == Manager::kAssistantRecordBit; }));
  SetRecord(3, 1, folder);
  ScriptedAssistant second(testsupport::Framework());
  second.Answer(4096, {Reply(4352, {{"Result", 0}})});
  ConnectAssistant(second);
  ASSERT_TRUE(second.WaitForReceived(4096, 1, 5000)) << "the assistant's recording starts again";
  ASSERT_TRUE(WaitUntil([&] { return manager->GetActiveFlags() & Manager::kAssistantRecordBit; }));
  usleep(200'000);
  EXPECT_EQ(manager->GetActiveFlags(), Manager::kAssistantRecordBit) << "a local recording started";
  EXPECT_NE(second.ReceivedWithId(4096).front().find("<MP4 val=\"1\" />"), std::string::npos);
  manager->StopRecord();
  EXPECT_EQ(manager->GetActiveFlags(), 0u);
}

}  // namespace
}  // namespace streamtest
