// The AV environment holder over a recording environment and monitor: the monitoring
// data joins and leaves the monitor as a sink, and leaves it when the holder goes.
#include <gtest/gtest.h>

#include <vector>

#include "Sonvix/WAVDevice/IAVEnv.h"
#include "Sonvix/WAVDevice/IJwpMds.h"
#include "windows/client/meetingcore/AVEnvComponent.h"

namespace avdevicestest {
namespace {

// Lives inside EnvFactory and is not reference counted: Release just counts calls, so the test can
// tell whether the holder gave its references back.
class RecordingEnv final : public IAVEnv, public IMonitor {
 public:
  HRESULT QueryInterface(REFIID iid, void** out) override {
    // The monitor is a second base class with an address of its own, so the cast is needed for the
    // caller to get a usable pointer.
    if (!(iid == IID_IMonitor)) return E_NOINTERFACE;
    *out = static_cast<IMonitor*>(this);
    return S_OK;
  }
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return ++releases, 1; }
  HRESULT RegisterListener(IJwpMds*) override { return S_OK; }
  bool GetHardwareInfo(HardwareInfo*) override { return false; }
  void SetForbidRender(bool) override {}
  bool CreateObject(REFIID, void**) override { return false; }
  HRESULT AddMonitorDataSink(IMonitorDataSink* sink, void*) override {
    sinks.push_back(sink);
    return S_OK;
  }
  HRESULT RemoveMonitorDataSink(IMonitorDataSink* sink) override {
    std::erase(sinks, sink);
    return S_OK;
  }
  uint16_t GetGlobalSessionOption() override { return 0; }

  std::vector<IMonitorDataSink*> sinks;
  int releases = 0;
};

// Hands out its one environment for CLSID_AVEnv and refuses other classes. The environment is a
// member, so the factory must outlive a holder that was initialised with it.
class EnvFactory final : public IComponentFactory {
 public:
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  HRESULT CreateComponent(REFCLSID clsid, REFIID, IUnknown*, void** out) override {
    if (!(clsid == CLSID_AVEnv)) return E_FAIL;
    *out = static_cast<IAVEnv*>(&env);
    return S_OK;
  }
  HRESULT EnumComponents(REFGUID, FrameEnumComponentsCallback, void*) override { return E_FAIL; }

  RecordingEnv env;
};

TEST(AVEnvComponent, TheMonitoringDataIsASinkWhileStartedAndLeavesWithTheHolder) {
  // Declared outside the block so that the sinks and the release count can still be read once the
  // holder is gone.
  EnvFactory factory;
  {
    meetingcore::AVEnvComponent holder;
    ASSERT_EQ(holder.Init(&factory), S_OK);
    ASSERT_NE(holder.GetAVMonitorData(), nullptr);
    holder.StartMonitorData();
    EXPECT_EQ(factory.env.sinks.size(), 1u);
    holder.StopMonitorData();
    EXPECT_TRUE(factory.env.sinks.empty());
    // Started again and deliberately not stopped, which leaves it to the holder's destructor to
    // take the sink out.
    holder.StartMonitorData();
    ASSERT_EQ(factory.env.sinks.size(), 1u);
  }
  // Still registered, the monitor would call into a freed sink.
  EXPECT_TRUE(factory.env.sinks.empty());
  // One release for the pointer from QueryInterface and one for the pointer from CreateComponent.
  EXPECT_EQ(factory.env.releases, 2) << "the monitor and the environment";
}

// Without a factory Init fails and there is no data object. Starting and stopping must then do
// nothing, and the test passes by getting through both calls.
TEST(AVEnvComponent, WithoutAnEnvironmentThereIsNoMonitoringData) {
  meetingcore::AVEnvComponent holder;
  EXPECT_NE(holder.Init(nullptr), S_OK);
  EXPECT_EQ(holder.GetAVMonitorData(), nullptr);
  holder.StartMonitorData();
  holder.StopMonitorData();
}

}  // namespace
}  // namespace avdevicestest
