#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "Sonvix/WRecordFile/IScreenRecorder.h"
#include "gantrel/framework/framemodules.h"
#include "gantrel/framework/iconfigcenter.h"
#include "tests/kelpdesk/KelpdeskProcess.h"
#include "tests/kelpdesk/RecorderStandIn.h"
#include "tests/support/TextLogRecorder.h"
#include "windows/assistant/AssistantLog.h"
#include "windows/assistant/streammanager/StreamManager.h"
#include "windows/assistant/videomix/VideoMixModule.h"

namespace {

// The outputs of the contexts in this process make their mixers through the framework,
// which starts with the first test that asks for it.
[[maybe_unused]] const bool g_mixerModule = [] {
  // Static storage keeps the table valid after the lambda returns. The lambda runs during static
  // initialisation, so the entry is added before a test body first asks for the framework.
  static constexpr ModuleFillEntry kModules[] = {&videomix::VideoMixFillModuleTable};
  FrameAddStartupModules(kModules);
  return true;
}();

// The test's framework, except that the configuration centre the output needs can be
// refused.
class RefusingFactory final : public IComponentFactory {
 public:
  explicit RefusingFactory(IComponentFactory* framework) : m_framework(framework) {}
  HRESULT QueryInterface(REFIID iid, void** out) override {
    // Only this one interface is refused, and only while the flag is set; other queries reach the
    // real framework, so the manager can still start.
    if (refuseConfig.load() && iid == IID_IConfigCenter) return E_NOINTERFACE;
    return m_framework->QueryInterface(iid, out);
  }
  // Constant counts: the object belongs to the test's stack frame, so no Release may delete it,
  // and it must stay alive until the manager is destroyed.
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  HRESULT CreateComponent(REFCLSID clsid, REFIID iid, IUnknown* outer, void** out) override {
    return m_framework->CreateComponent(clsid, iid, outer, out);
  }
  HRESULT EnumComponents(REFGUID category, FrameEnumComponentsCallback callback, void* user) override {
    return m_framework->EnumComponents(category, callback, user);
  }
  // Atomic because the test thread changes it while the manager may be reading it on another
  // thread.
  std::atomic<bool> refuseConfig{false};

 private:
  IComponentFactory* m_framework;
};

TEST(ContextInProcess, AFailedContextAnswers30000AndUsesUpItsHandle) {
  testsupport::TextLogRecorder log;
  kelpdesk::SetAssistantLog(&log);
  {
    testsupport::FakeLinkClient client(testsupport::Framework());
    ASSERT_TRUE(client.Start());
    RefusingFactory factory(testsupport::Framework());
    auto manager = std::make_unique<streammanager::StreamManager>(client.port(), L"", [] {});
    manager->SetFactory(&factory);
    ASSERT_EQ(manager->Init(), 0);
    ASSERT_NE(client.WaitForAssistant(10'000), 0);

    struct Step {
      bool refuse;
      const char* context;
      const char* result;
    };
    // The successful middle step shows that a failure neither blocks the next context nor gives
    // its number back: 10001 is lost, 10002 works, 10003 is lost again.
    const Step steps[] = {{true, "10001", "30000"}, {false, "10002", "0"}, {true, "10003", "30000"}};
    for (size_t i = 0; i < std::size(steps); ++i) {
      // Set before the request is sent, so the creation that the request causes sees this step's
      // value.
      factory.refuseConfig = steps[i].refuse;
      ASSERT_TRUE(client.SendRequest(4100));
      ASSERT_TRUE(client.WaitForReplies(4356, i + 1, 10'000));
      const kelpdesktest::Reply reply = kelpdesktest::ParseReply(client.Replies().back());
      EXPECT_EQ(reply.at("ContextID"), steps[i].context) << i;
      EXPECT_EQ(reply.at("Result"), steps[i].result) << i;
    }
    // The failed context is not there to take inputs.
    ASSERT_TRUE(client.SendRequest(4101, {{"ContextID", "10001"}, {"UserID", "1"}, {"MediaType", "2"}, {"MediaID", "0"}}));
    // This is the first 4101 request on the link, so one reply with id 4357 is enough.
    ASSERT_TRUE(client.WaitForReplies(4357, 1, 10'000));
    EXPECT_EQ(kelpdesktest::ParseReply(client.Replies().back()).at("Result"), "30001");
    // A failure is logged after its reply goes out; requests are handled one at a time,
    // so by this reply the earlier ones have logged.
    EXPECT_EQ(log.CountContaining("context init failed!!!!"), 2u);
    // Destroyed here, while the factory, the client and the log recorder all still exist.
    manager.reset();
  }
  kelpdesk::ClearAssistantLog();
}

// Inputs come and go, layouts change and contexts end while the channel readers hand
// frames through the protocol object and the inputs to the output and its mixer.
TEST(ContextInProcess, InputsComeAndGoWhileFramesFlow) {
  testsupport::TextLogRecorder log;
  kelpdesk::SetAssistantLog(&log);
  {
    testsupport::FakeLinkClient client(testsupport::Framework());
    ASSERT_TRUE(client.Start());
    // The channels are opened before the manager connects and before the feeder starts, since a
    // writer that opens later makes new objects under the same names.
    for (uint8_t type : {1, 2, 3, 5, 6}) client.Channel(type);
    auto manager = std::make_unique<streammanager::StreamManager>(client.port(), L"", [] {});
    manager->SetFactory(testsupport::Framework());
    ASSERT_EQ(manager->Init(), 0);
    ASSERT_NE(client.WaitForAssistant(10'000), 0);

    std::atomic<bool> feeding{true};
    std::thread feeder([&] {
      // One and a half bytes per pixel: 160 * 120 * 3 / 2 = 28,800 bytes, all holding the same
      // value.
      std::vector<uint8_t> picture(160 * 120 * 3 / 2, 0x80);
      std::vector<uint8_t> sound(640, 0);
      while (feeding.load()) {
        // The shift binds tighter than the or, so the last argument carries 160 in its low 16 bits
        // and 120 in its high ones. The fifth argument of the three writes (0, 5, 0) equals the
        // UserID that add() sends below for media types 3, 6 and 1.
        client.Channel(3).Write(3, 0, picture.data(), uint32_t(picture.size()), 0, 160 | 120 << 16);
        client.Channel(6).Write(6, 0, picture.data(), uint32_t(picture.size()), 5, 160 | 120 << 16);
        client.Channel(1).Write(1, 0, sound.data(), uint32_t(sound.size()), 0, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    });
    size_t replies = 0;
    // Counts the replies of that id before sending, so that an older one cannot satisfy the wait.
    // Taking the last reply as the answer relies on this thread asking for one thing at a time.
    auto ask = [&](uint16_t id, const kelpdesktest::Fields& fields, uint16_t replyId) {
      const size_t before = client.RepliesWithId(replyId);
      EXPECT_TRUE(client.SendRequest(id, fields));
      EXPECT_TRUE(client.WaitForReplies(replyId, before + 1, 10'000));
      ++replies;
      return kelpdesktest::ParseReply(client.Replies().back());
    };
    // Builds the 4103 body by hand because its elements are nested, which the flat name and value
    // pairs given to ask() do not express.
    auto output = [&](const std::string& context, const std::vector<std::string>& video, const std::string& sound) {
      std::string body = "<cmd id=\"4103\"><ContextID val=\"" + context +
                         "\" /><OutPutFrameRate val=\"10\" /><OutUrlList /><CanvasSize><Width val=\"320\" />"
                         "<Height val=\"240\" /></CanvasSize><AudioInputList><Input val=\"" + sound +
                         "\" /></AudioInputList><VideoInputList>";
      int x = 0;
      for (const std::string& handle : video) {
        body += "<Input val=\"" + handle + "\"><CropMode val=\"3\" /><Layout><X val=\"" + std::to_string(x) +
                "\" /><Y val=\"0\" /><Width val=\"160\" /><Height val=\"240\" /></Layout></Input>";
        // Inputs are laid side by side in the order given: the first at x = 0 and the second at x
        // = 160 fill the 320 wide canvas, while a single input covers its left half.
        x += 160;
      }
      const size_t before = client.RepliesWithId(4359);
      EXPECT_TRUE(client.SendBody(body + "</VideoInputList></cmd>"));
      EXPECT_TRUE(client.WaitForReplies(4359, before + 1, 10'000));
      return kelpdesktest::ParseReply(client.Replies().back()).at("Result");
    };
    for (int round = 0; round < 4; ++round) {
      SCOPED_TRACE(round);
      const std::string context = ask(4100, {}, 4356).at("ContextID");
      auto add = [&](const char* user, const char* type) {
        return ask(4101, {{"ContextID", context}, {"UserID", user}, {"MediaType", type}, {"MediaID", "0"}}, 4357)
            .at("InputHandle");
      };
      const std::string share = add("0", "3");
      const std::string board = add("5", "6");
      const std::string sound = add("0", "1");
      EXPECT_EQ(output(context, {share, board}, sound), "0");
      // Leaves time for about 15 turns of the feeder, which sleeps 10 ms between writes, so frames
      // pass through this layout before it changes.
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
      // The same two inputs swap places, which changes the layout of a running output without
      // adding or removing an input.
      EXPECT_EQ(output(context, {board, share}, sound), "0");
      EXPECT_EQ(ask(4102, {{"ContextID", context}, {"InputID", board}}, 4358).at("Result"), "0");
      // Adds the same user and media type again just after its input was removed, and uses the new
      // handle from here on.
      const std::string again = add("5", "6");
      EXPECT_EQ(output(context, {again}, sound), "0");
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
      // Rounds 0 and 2 end their context by request; rounds 1 and 3 leave theirs for the manager's
      // destruction to clean up.
      if (round % 2 == 0) {
        EXPECT_TRUE(client.SendRequest(4104, {{"ContextID", context}}));
      }
    }
    feeding = false;
    // The thread uses locals of this block by reference, so it must be joined before they go out
    // of scope.
    feeder.join();
    // The contexts left go with the link.
    manager.reset();
    EXPECT_GT(replies, 0u);
    EXPECT_GT(log.CountContaining("Output::CheckResolution"), 0u) << "pictures reached the outputs";
  }
  kelpdesk::ClearAssistantLog();
}


// A recorder whose stop holds until the test lets it go, as flushing the encoders and
// writing the file's end may on a busy machine.
class HeldStopRecorder final : public kelpdesktest::RecorderStandIn {
 public:
  // Raises stopping to tell the test that the stop has begun, then sleeps until letGo is set. The
  // wait gives the mutex up meanwhile, so the test can lock it and read stopped. If LetGo() came
  // first, the predicate is already true and the call does not block.
  HRESULT StopRecord() override {
    std::unique_lock<std::mutex> hold(lock);
    stopping = true;
    changed.notify_all();
    changed.wait(hold, [this] { return letGo; });
    stopped = true;
    return 0;
  }
  // A fixed value that the test can recognise in the RecordTime field of a reply.
  uint64_t GetRecordTime() override { return 7; }
  bool WaitForStopping() {
    std::unique_lock<std::mutex> hold(lock);
    return changed.wait_for(hold, std::chrono::seconds(10), [this] { return stopping; });
  }
  void LetGo() {
    std::lock_guard<std::mutex> hold(lock);
    letGo = true;
    changed.notify_all();
  }

  std::mutex lock;
  std::condition_variable changed;
  bool stopping = false;
  bool letGo = false;
  bool stopped = false;
};

// The stop is answered, and so are the requests after it (a new start too), while the
// stopped recording is still being finished; the manager's end waits for it.
TEST(ContextInProcess, RequestsAreAnsweredWhileAStoppedRecordingIsFinished) {
  testsupport::TextLogRecorder log;
  kelpdesk::SetAssistantLog(&log);
  // Declared outside the block so that it outlives the manager and factory, and its state can
  // still be read after both have finished with it.
  HeldStopRecorder recorder;
  {
    testsupport::FakeLinkClient client(testsupport::Framework());
    ASSERT_TRUE(client.Start());
    kelpdesktest::RecorderFactory factory(&recorder, testsupport::Framework());
    auto manager = std::make_unique<streammanager::StreamManager>(client.port(), L"", [] {});
    manager->SetFactory(&factory);
    ASSERT_EQ(manager->Init(), 0);
    ASSERT_NE(client.WaitForAssistant(10'000), 0);
    testsupport::TempDir dir;
    ASSERT_TRUE(client.SendRequest(4096, {{"Size", "68"}, {"RecordPath", dir.path() + "/held.mp4"}}));
    ASSERT_TRUE(client.WaitForReplies(4352, 1, 10'000));
    ASSERT_EQ(kelpdesktest::ParseReply(client.Replies().back()).at("Result"), "0");

    ASSERT_TRUE(client.SendRequest(4098, {{"Operation", "0"}}));
    EXPECT_TRUE(recorder.WaitForStopping());
    EXPECT_TRUE(client.WaitForReplies(4354, 1, 5'000)) << "the stop is answered while it finishes";
    ASSERT_TRUE(client.SendRequest(4099));
    EXPECT_TRUE(client.WaitForReplies(4355, 1, 5'000)) << "so is the next request";
    // Without this check a missing reply would leave some other reply last, and at() would throw
    // for the absent RecordTime.
    if (client.RepliesWithId(4355) > 0) {
      EXPECT_EQ(kelpdesktest::ParseReply(client.Replies().back()).at("RecordTime"), "7")
          << "the stopped recording's time";
    }
    ASSERT_TRUE(client.SendRequest(4096, {{"Size", "68"}, {"RecordPath", dir.path() + "/next.mp4"}}));
    EXPECT_TRUE(client.WaitForReplies(4352, 2, 5'000)) << "a recording started next does not wait for it";
    {
      // StopRecord() is still waiting at this point, so stopped has to be false: the answers above
      // came before the finish and not after it.
      std::lock_guard<std::mutex> hold(recorder.lock);
      EXPECT_FALSE(recorder.stopped);
    }
    // Must come before the reset, which waits for the stopped recording; the other way round, both
    // would wait for ever.
    recorder.LetGo();
    manager.reset();
    std::lock_guard<std::mutex> hold(recorder.lock);
    EXPECT_TRUE(recorder.stopped) << "the manager's end waited for the finish";
    EXPECT_EQ(recorder.refs.load(), 0u) << "and the recorder was released";
  }
  kelpdesk::ClearAssistantLog();
}

}  // namespace
