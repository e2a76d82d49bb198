/*
 * Drives a running Kelpdesk process over its command link and checks its replies, its log and the
 * files it leaves behind. The fixture holds the process, and since googletest builds a new fixture
 * object for each test, handle numbers can be compared with exact values. The context tests create
 * a context, add inputs to it and pass the returned handles on in removal and output requests. The
 * recording tests work with paths in the process's own directory and, in one case, with a sound
 * writer on the client's port. Reply values are text, so numbers and result codes are compared as
 * strings.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/kelpdesk/KelpdeskProcess.h"
#include "windows/assistant/streammanager/LinkCommands.h"
#include "windows/common/mediachannel/ScreenRecordAudioWriter.h"

using kelpdesktest::Fields;
using kelpdesktest::KelpdeskProcess;
using kelpdesktest::Reply;
namespace linkcmd = streammanager::linkcmd;

namespace {


class KelpdeskRequests : public testing::Test {
 protected:
  // A fatal failure in SetUp makes googletest skip the test body, so no test sends requests to a
  // process that did not come up. The program's own output is printed as the reason.
  void SetUp() override { ASSERT_TRUE(kelpdesk.ok()) << testsupport::ReadFile(kelpdesk.dir() + "/out.txt"); }

  // Returns the handle as text, ready to be put into the next request, or an empty string if the
  // reply has none. The check on the result is an EXPECT because a fatal assertion cannot be used
  // in a function that returns a value.
  std::string NewContext() {
    const Reply reply = kelpdesk.Request(linkcmd::kCreateContext, {}, linkcmd::ReplyTo(linkcmd::kCreateContext));
    // The count comes first because at() throws on a missing key; this way a reply without a
    // result shows up as a plain mismatch.
    EXPECT_EQ(reply.count("Result") ? reply.at("Result") : "", "0");
    return reply.count("ContextID") ? reply.at("ContextID") : "";
  }
  // The context is taken as text so that a test can name one that was not created, such as 4242.
  // The whole reply is returned, and callers pick the result or the handle from it.
  Reply AddInput(const std::string& context, int user, int type, int id) {
    return kelpdesk.Request(linkcmd::kCreateInput,
                            {{"ContextID", context},
                             {"UserID", std::to_string(user)},
                             {"MediaType", std::to_string(type)},
                             {"MediaID", std::to_string(id)}},
                            linkcmd::ReplyTo(linkcmd::kCreateInput));
  }
  // Takes ready XML because an output request nests elements, which a flat list of fields cannot
  // express. The reply is awaited as that of kSetOutParam, so the literal id has to stay in step
  // with that command.
  Reply Output(const std::string& inner) {
    return kelpdesk.RequestBody("<cmd id=\"4103\">" + inner + "</cmd>", linkcmd::ReplyTo(linkcmd::kSetOutParam));
  }

  KelpdeskProcess kelpdesk;
};

TEST_F(KelpdeskRequests, ContextHandlesCountUpFromTenThousandOne) {
  // Holds only in a process that has not made a context yet; the second call goes to the same
  // process and shows the counter moving on.
  EXPECT_EQ(NewContext(), "10001");
  EXPECT_EQ(NewContext(), "10002");
}

// A sound the converter cannot take would be lost chunk by chunk: the context is refused
// and its handle used up.
TEST_F(KelpdeskRequests, AContextOfSoundAtZeroHertzIsRefused) {
  const Reply refused = kelpdesk.Request(linkcmd::kCreateContext, {{"WaveSamplesPerSec", "0"}},
                                         linkcmd::ReplyTo(linkcmd::kCreateContext));
  // The whole reply is compared, so a missing or an additional field fails as well.
  EXPECT_EQ(refused, (Reply{{"id", "4356"}, {"ContextID", "10001"}, {"Result", "30000"}}));
  // The request gives nothing but the sample rate, so the tag 1 and the single channel in this
  // line come from defaults.
  EXPECT_TRUE(kelpdesk.LogHas("AudioResample unsupported source format: tag 1, 1 channels, 0 Hz"));
  EXPECT_EQ(NewContext(), "10002");
}

// Kelpdesk's lines go through the framework's log centre: its stream file holds them
// with their time, thread, file and line, and no text file without times is written.
TEST_F(KelpdeskRequests, LogLinesGoThroughTheLogCentreWithTheirTime) {
  // The handle is of no interest here; the request is made for the log line it leaves.
  NewContext();
  ASSERT_TRUE(kelpdesk.LogHas("streammanager::ContextManager::CreateContextResponse"));
  std::string centre;
  std::error_code error;
  // With the error_code overload a directory that cannot be opened gives an empty range instead of
  // an exception. The text gathered then stays empty and the pattern check at the end fails.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(kelpdesk.dir(), error)) {
    const std::string name = entry.path().filename().string();
    // Searching backwards from position 0 can match only at the start of the name, so this is a
    // prefix test: out.txt is passed over, while a log named Kelpdesk-x.log gets through and fails
    // the stricter check below.
    if (name.rfind("Kelpdesk-", 0) != 0 || entry.path().extension() != ".log") continue;
    EXPECT_EQ(name.rfind("Kelpdesk-vm-", 0), 0u) << name << ": a log file outside the centre's";
    // The files are scrambled on disk, so they are decoded before the search. The order in which
    // they are joined does not matter, since the pattern lies within one line.
    centre += Corvalink::DecodeScrambledLog(testsupport::ReadFile(entry.path().string()));
  }
  // The two raw strings join into one pattern. It matches, for example, 12:34:56.123456 T 4711
  // ContextManager.cpp 88] followed by the function's name and brackets.
  const std::regex line(R"(\d\d:\d\d:\d\d\.\d{6} T \d+ ContextManager\.cpp \d+\] )"
                        R"(streammanager::ContextManager::CreateContextResponse\(\))");
  EXPECT_TRUE(std::regex_search(centre, line)) << centre.substr(0, 2000);
}

TEST_F(KelpdeskRequests, InputRequestsAnswerWithTheirHandlesAndResults) {
  const std::string context = NewContext();
  struct Case {
    const char* what;
    std::string contextId;
    int user, type, id;
    const char* result;
    const char* handle;
  };
  // The rows run in order against one context, and the handles depend on that order. The repeated
  // stream is answered with 30012 and the handle it already has, 100, and uses up no number: user
  // 8 gets 101 and the share's sound 102. Moving or adding a row shifts the handles after it.
  const Case cases[] = {
      {"a first camera", context, 7, 2, 0, "0", "100"},
      {"the same stream again", context, 7, 2, 0, "30012", "100"},
      {"its number went back", context, 8, 2, 0, "0", "101"},
      {"a media-file share's sound", context, 7, 1, 240, "0", "102"},
      {"no such context", "4242", 7, 2, 0, "30001", "-1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Reply reply = AddInput(c.contextId, c.user, c.type, c.id);
    EXPECT_EQ(reply.at("Result"), c.result);
    EXPECT_EQ(reply.at("InputHandle"), c.handle);
    EXPECT_EQ(reply.at("ContextID"), c.contextId);
    EXPECT_EQ(reply.at("UserID"), std::to_string(c.user));
    EXPECT_EQ(reply.at("MediaType"), std::to_string(c.type)) << "echoed as sent";
    EXPECT_EQ(reply.at("MediaID"), std::to_string(c.id));
  }
  // The request said media type 1 and the reply echoes 1, yet the log shows 4 for the same input:
  // the type is changed inside, and the client does not see it.
  EXPECT_TRUE(kelpdesk.LogHas("input_handle=102 media_type=4, media_id=240 .Result=0."));

  struct Removal {
    std::string contextId;
    const char* input;
    const char* result;
  };
  // Removing handle 555, which was not given out, still answers 0; an unknown context answers
  // 30001. The second row really removes handle 100, which the check after the loop needs.
  const Removal removals[] = {{context, "555", "0"}, {context, "100", "0"}, {"4242", "100", "30001"}};
  for (const Removal& r : removals) {
    const Reply reply =
        kelpdesk.Request(linkcmd::kRemoveInput, {{"ContextID", r.contextId}, {"InputID", r.input}}, linkcmd::ReplyTo(linkcmd::kRemoveInput));
    EXPECT_EQ(reply.at("Result"), r.result) << r.contextId << " " << r.input;
    EXPECT_EQ(reply.at("InputHandle"), r.input);
  }
  // The removed stream can be added again, under a new handle.
  EXPECT_EQ(AddInput(context, 7, 2, 0).at("InputHandle"), "103");
}

TEST_F(KelpdeskRequests, OutputRequestsAnswerWithTheirResults) {
  const std::string context = NewContext();
  // In a new process these three are 100, 101 and 102, but the returned handles are used so that
  // the bodies below do not depend on the numbering.
  const std::string camera = AddInput(context, 7, 2, 0).at("InputHandle");
  const std::string other = AddInput(context, 8, 2, 0).at("InputHandle");
  const std::string sound = AddInput(context, 0, 1, 0).at("InputHandle");
  const std::string id = "<ContextID val=\"" + context + "\" /><OutPutFrameRate val=\"25\" />";
  const std::string urls = "<OutUrlList />";
  const std::string canvas = "<CanvasSize><Width val=\"640\" /><Height val=\"360\" /></CanvasSize>";
  // An empty layout string gives an input without a Layout element, which is what the cases below
  // vary.
  auto input = [](const std::string& handle, const std::string& layout) {
    return "<Input val=\"" + handle + "\"><CropMode val=\"2\" /><BorderWidth val=\"1\" />" + layout + "</Input>";
  };
  // The left half of the 640 x 360 canvas: 320 wide from x 0, at full height.
  const std::string layout = "<Layout><X val=\"0\" /><Y val=\"0\" /><Width val=\"320\" /><Height val=\"360\" /></Layout>";
  struct Case {
    const char* what;
    std::string body;
    const char* result;
    const char* logged;  // a line the request leaves in the log, or null
  };
  // The rows share one context and its three inputs. Result 30014 stands both for a missing URL
  // list and for a refused canvas (721 is an odd height), so the logged text is what tells those
  // two apart.
  const Case cases[] = {
      {"no canvas, one video input", id + urls + "<VideoInputList>" + input(camera, "") + "</VideoInputList>", "0",
       "rect [x: 0, y: 0, w: 320, h: 240]"},
      {"no canvas, two video inputs",
       id + urls + "<VideoInputList>" + input(camera, "") + input(other, "") + "</VideoInputList>", "30018", nullptr},
      {"a canvas, an input without layout",
       id + urls + canvas + "<VideoInputList>" + input(camera, layout) + input(other, "") + "</VideoInputList>",
       "30017", "set canvas but not set layout"},
      {"no URL list", id + canvas + "<VideoInputList>" + input(camera, layout) + "</VideoInputList>", "30014",
       "not out url list node"},
      {"a canvas the mixer cannot make",
       id + urls + "<CanvasSize><Width val=\"1280\" /><Height val=\"721\" /></CanvasSize><VideoInputList>" +
           input(camera, layout) + "</VideoInputList>",
       "30014", "canvas 1280 x 721 refused"},
      {"no such context", "<ContextID val=\"4242\" />" + urls, "30015", "context(4242) is not exist"},
      {"no quality level: level 2",
       id + urls + canvas + "<AudioInputList><Input val=\"" + sound + "\" /></AudioInputList>", "0",
       "video_quality_level: 2,"},
      {"nothing to mix: no pusher",
       id + "<OutUrlList><OutUrl val=\"rtmp://127.0.0.1:1/live/secretkey\" /></OutUrlList><AudioInputList />"
            "<VideoInputList />",
       "0", "media output is empty, so clear rtmp pusher"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Reply reply = Output(c.body);
    // The placeholder makes a reply without a result, or none in time, a mismatch under this row's
    // name instead of an exception from at().
    EXPECT_EQ(reply.count("Result") ? reply.at("Result") : "(none)", c.result);
    if (c.logged != nullptr) {
      EXPECT_TRUE(kelpdesk.LogHas(c.logged)) << c.logged;
    }
  }
  // There is nothing to wait for when a line must not appear. The pause gives a pusher that was
  // wrongly made time to log itself before the log is searched.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(kelpdesk.LogText().find("Init rtmp pusher"), std::string::npos) << "no pusher was made for the emptied list";
  EXPECT_TRUE(kelpdesk.LogHas("rtmp://127.0.0.1:1/live/***")) << "the request is logged with its key masked";
  // The masked line does not rule out the key turning up in another one, so the whole log text is
  // searched for it.
  EXPECT_EQ(kelpdesk.LogText().find("secretkey"), std::string::npos);
}

TEST_F(KelpdeskRequests, DestroyingAnUnknownContextIsNotAnsweredAndChangesNothing) {
  const std::string context = NewContext();
  ASSERT_EQ(AddInput(context, 7, 2, 0).at("Result"), "0");
  // Sent without waiting, because no reply is expected.
  ASSERT_TRUE(kelpdesk.client().SendRequest(linkcmd::kDestroyContext, {{"ContextID", "4242"}}));
  // The heartbeat marks the point up to which requests have been handled: it was sent after the
  // destroy request, so once it is answered, a count of zero replies to the destroy means
  // something.
  ASSERT_EQ(kelpdesk.Request(linkcmd::kHeartbeat, {}, linkcmd::ReplyTo(linkcmd::kHeartbeat)).at("id"), "4361");
  EXPECT_EQ(kelpdesk.client().RepliesWithId(linkcmd::ReplyTo(linkcmd::kDestroyContext)), 0u);
  // The duplicate result proves both halves: a lost context would answer 30001, and a lost input
  // would be added afresh with 0.
  EXPECT_EQ(AddInput(context, 7, 2, 0).at("Result"), "30012") << "the context and its input are still there";
  // Its own context does go.
  ASSERT_TRUE(kelpdesk.client().SendRequest(linkcmd::kDestroyContext, {{"ContextID", context}}));
  EXPECT_EQ(AddInput(context, 7, 2, 0).at("Result"), "30001");
}

TEST_F(KelpdeskRequests, RecordRequestsWithoutARecording) {
  EXPECT_EQ(kelpdesk.Request(linkcmd::kRecordOperation, {{"Operation", "7"}}, linkcmd::ReplyTo(linkcmd::kRecordOperation)),
            (Reply{{"id", "4354"}, {"Operation", "7"}, {"Result", "0"}}));
  EXPECT_EQ(kelpdesk.Request(linkcmd::kRecordTime, {}, linkcmd::ReplyTo(linkcmd::kRecordTime)), (Reply{{"id", "4355"}, {"RecordTime", "0"}}));
  // The size is the accepted one, so this -1 is a different refusal from the invalid-argument code
  // that a size of 72 gets further down.
  EXPECT_EQ(kelpdesk.Request(linkcmd::kScreenRecord, {{"Size", "68"}}, linkcmd::ReplyTo(linkcmd::kScreenRecord)),
            (Reply{{"id", "4352"}, {"Result", "-1"}}));
}

// The 17 words of a sound-only recording, and the path.
Fields SoundRecording(const std::string& path, const std::string& size = "68") {
  // Seventeen words of 4 bytes make the 68 of the size field; the path is not counted in it. The
  // size is a parameter so that a test can send a wrong one.
  return {{"Size", size},
          {"HasVideo", "0"},
          {"HasAudio", "1"},
          {"AudioSampleRate", "16000"},
          {"AudioChannels", "1"},
          {"BitsPerSample", "16"},
          {"AudioBitrate", "32000"},
          {"MP4", "1"},
          {"RecordPath", path}};
}

TEST_F(KelpdeskRequests, ASecondRecordingStopsAndReplacesTheFirst) {
  const std::string first = kelpdesk.dir() + "/first.mp4";
  const std::string second = kelpdesk.dir() + "/second.mp4";
  EXPECT_EQ(kelpdesk.Request(linkcmd::kScreenRecord, SoundRecording(first), linkcmd::ReplyTo(linkcmd::kScreenRecord)).at("Result"), "0");
  EXPECT_EQ(kelpdesk.Request(linkcmd::kScreenRecord, SoundRecording(second), linkcmd::ReplyTo(linkcmd::kScreenRecord)).at("Result"), "0");
  ASSERT_TRUE(kelpdesk.LogHas("streammanager::ScreenRecord::Release"));
  const std::string log = kelpdesk.LogText();
  // Each search begins where the one before it matched, which proves the order: the first path,
  // then a stop, then another start. If one finds nothing, its npos makes the later ones find
  // nothing too, so the first failing check names the step that is missing.
  const size_t firstStart = log.find("RecordPath: " + first);
  const size_t stop = log.find("streammanager::ScreenRecord::StopRecord", firstStart);
  const size_t secondStart = log.find("streammanager::ScreenRecord::StartRecord", stop);
  EXPECT_NE(firstStart, std::string::npos);
  EXPECT_NE(stop, std::string::npos) << "the first recorder stopped";
  EXPECT_NE(secondStart, std::string::npos) << "before the second started";
}

TEST_F(KelpdeskRequests, TheProgramEndsOnlyOnceTheLastRecordingIsFinished) {
  // Kelpdesk is told to end mid-recording: it stops the recording and ends. The file is
  // put in its final form on a thread of its own, here held up: its output is a pipe the
  // test reads only later. Ending before that thread is done would cut the file.
  meetingcore::ScreenRecordAudioWriter sound;
  // Uses the port of the command link, so that the program's reader and this writer meet at the
  // same ring.
  ASSERT_TRUE(sound.Start(kelpdesk.client().port()));
  const std::string file = kelpdesk.dir() + "/ending.mp4";
  ASSERT_EQ(kelpdesk.Request(linkcmd::kScreenRecord, SoundRecording(file), linkcmd::ReplyTo(linkcmd::kScreenRecord)).at("Result"), "0");
  const std::vector<uint8_t> chunk(2048, 0x11);
  // At 16000 samples a second, 2 bytes each, a second is 32000 bytes, and 100 chunks of 2048 bytes
  // are 204800.
  for (int n = 0; n < 100; ++n) sound.Write(chunk.data(), static_cast<uint32_t>(chunk.size()));  // 6.4 s
  int recorded = 0;
  // Asks for the recorded time until it reaches 6, just under the 6.4 s written, or until 30 s
  // have gone by. A reply without the field counts as 0 and the loop goes on.
  for (const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
       recorded < 6 && std::chrono::steady_clock::now() < deadline;) {
    const Reply reply = kelpdesk.Request(linkcmd::kRecordTime, {}, linkcmd::ReplyTo(linkcmd::kRecordTime));
    recorded = reply.count("RecordTime") ? std::stoi(reply.at("RecordTime")) : 0;
  }
  ASSERT_GE(recorded, 6) << "the sound reached the recording";
  const std::string held = file + ".remux";
  // The pipe has to exist before the program is told to end. Opening a pipe for writing blocks
  // until someone opens it for reading, and that is what holds the finishing thread.
  ASSERT_EQ(::mkfifo(held.c_str(), 0600), 0);

  ASSERT_TRUE(kelpdesk.process().Signal(SIGTERM));
  // A negative result means the program is still running after the 2 s.
  EXPECT_LT(kelpdesk.process().Wait(2'000), 0) << "Kelpdesk ended while its recording was being finished";
  // Without O_NONBLOCK this open would itself block if nothing had opened the pipe for writing,
  // and the test would hang instead of failing.
  const int pipe = ::open(held.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(pipe, 0);
  // Read until the program ends: the finishing thread gets its output and goes on.
  int status = -1;
  std::vector<char> buffer(65536);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // The short wait doubles as the pause between reads. If 60 s pass first, the status is still
  // negative and the check for 0 below fails.
  while ((status = kelpdesk.process().Wait(10)) < 0 && std::chrono::steady_clock::now() < deadline) {
    // Empties the pipe until a read finds no data or no writer. Left full, the pipe would block
    // the thread that writes to it.
    while (::read(pipe, buffer.data(), buffer.size()) > 0) {
    }
  }
  ::close(pipe);
  EXPECT_EQ(status, 0);
  // A pipe takes no finished file: the recording is kept as its copy.
  EXPECT_TRUE(std::filesystem::is_regular_file(file) || std::filesystem::is_regular_file(kelpdesk.dir() + "/ending_Copy.mp4"));
}

TEST_F(KelpdeskRequests, RefusesRecordPathsItMustNotWrite) {
  const std::string existing = kelpdesk.dir() + "/precious.txt";
  // The temporary stream is destroyed at the end of the statement, so the text is on disk before
  // the first request.
  std::ofstream(existing) << "keep me";
  // The directory must exist for the path with the .. component to lead somewhere; otherwise it
  // could fail for want of the directory.
  std::filesystem::create_directories(kelpdesk.dir() + "/sub");
  // The first argument is the target, which does not exist. A writer that followed the link would
  // create it, and the last check looks for that.
  std::filesystem::create_symlink(kelpdesk.dir() + "/nowhere", kelpdesk.dir() + "/dangling.mp4");
  // The reply carries the code as a signed decimal number: 0x80070057 becomes -2147024809.
  const std::string refused = std::to_string(static_cast<int32_t>(0x80070057));
  struct Case {
    const char* what;
    std::string path;
    std::string size;
    std::string result;
  };
  const Case cases[] = {
      {"an existing file", existing, "68", refused},
      {"a link that points nowhere", kelpdesk.dir() + "/dangling.mp4", "68", refused},
      {"a relative path", "out.mp4", "68", refused},
      {"a .. component", kelpdesk.dir() + "/sub/../out.mp4", "68", refused},
      {"an empty path", "", "68", refused},
      {"a record of another size", kelpdesk.dir() + "/sized.mp4", "72", refused},
      {"a path too long", "/" + std::string(300, 'a'), "68", refused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(kelpdesk.Request(linkcmd::kScreenRecord, SoundRecording(c.path, c.size), linkcmd::ReplyTo(linkcmd::kScreenRecord)).at("Result"),
              c.result);
  }
  // The refusal codes alone do not show that nothing was touched, so the disk is checked too: the
  // old text is intact and none of the targets has appeared.
  EXPECT_EQ(testsupport::ReadFile(existing), "keep me");
  EXPECT_FALSE(std::filesystem::exists(kelpdesk.dir() + "/out.mp4"));
  EXPECT_FALSE(std::filesystem::exists(kelpdesk.dir() + "/sized.mp4"));
  EXPECT_FALSE(std::filesystem::exists(kelpdesk.dir() + "/nowhere"));
}

}  // namespace
