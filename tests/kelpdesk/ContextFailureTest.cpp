/*
 * Runs a StreamManager inside the test process and makes the creation of some of its contexts
 * fail. A FakeLinkClient plays the other end of the link, while RefusingFactory stands between the
 * manager and the test's framework and passes calls on, except for one interface while
 * refuseConfig is set. The test flips that flag between requests, checks each reply, and destroys
 * the manager before the factory and client it was given.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "gantrel/framework/iconfigcenter.h"
#include "tests/kelpdesk/KelpdeskProcess.h"
#include "tests/support/TextLogRecorder.h"
#include "windows/assistant/AssistantLog.h"
#include "windows/assistant/streammanager/StreamManager.h"

namespace {

// The test's framework, except that the configuration centre the output needs can be
// refused.
class RefusingFactory final : public IComponentFactory {
 public:
  explicit RefusingFactory(IComponentFactory* framework) : m_framework(framework) {}
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (refuseConfig.load() && iid == IID_IConfigCenter) return E_NOINTERFACE;
    return m_framework->QueryInterface(iid, out);
  }
  // The counts are constant because the object lives on the test's stack and no Release may delete
  // it. It has to outlive the manager that was given its address.
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  HRESULT CreateComponent(REFCLSID clsid, REFIID iid, IUnknown* outer, void** out) override {
    return m_framework->CreateComponent(clsid, iid, outer, out);
  }
  HRESULT EnumComponents(REFGUID category, FrameEnumComponentsCallback callback, void* user) override {
    return m_framework->EnumComponents(category, callback, user);
  }
  std::atomic<bool> refuseConfig{false};

 private:
  IComponentFactory* m_framework;
};

TEST(ContextFailure, AFailedContextAnswers30000AndUsesUpItsHandle) {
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
    // A failed creation still consumes its number: 10001 fails, so the next context is 10002, and
    // the refusal after that success takes 10003.
    const Step steps[] = {{true, "10001", "30000"}, {false, "10002", "0"}, {true, "10003", "30000"}};
    for (size_t i = 0; i < std::size(steps); ++i) {
      factory.refuseConfig = steps[i].refuse;
      ASSERT_TRUE(client.SendRequest(4100));
      // The wait counts replies from the start of the link, so step i needs i + 1 of them.
      ASSERT_TRUE(client.WaitForReplies(4356, i + 1, 10'000));
      const kelpdesktest::Reply reply = kelpdesktest::ParseReply(client.Replies().back());
      EXPECT_EQ(reply.at("ContextID"), steps[i].context) << i;
      EXPECT_EQ(reply.at("Result"), steps[i].result) << i;
    }
    EXPECT_EQ(log.CountContaining("context init failed!!!!"), 2u);
    // The failed context is not there to take inputs.
    ASSERT_TRUE(client.SendRequest(4101, {{"ContextID", "10001"}, {"UserID", "1"}, {"MediaType", "2"}, {"MediaID", "0"}}));
    ASSERT_TRUE(client.WaitForReplies(4357, 1, 10'000));
    EXPECT_EQ(kelpdesktest::ParseReply(client.Replies().back()).at("Result"), "30001");
    manager.reset();
  }
  kelpdesk::ClearAssistantLog();
}

}  // namespace
