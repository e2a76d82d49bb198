// The host's sound share: the sound source it makes by class id starts under media id
// "253" only once the host is logged in with bShareSound, the avnet and an audio device,
// follows SetHostConfig, and stops with StopHost; the volume and PCM entries reach it
// only while the sound is shared. The echo hook it hands over lives inside the host.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Sonvix/WVncMP/component/VncHostMP.h"
#include "gantrel/framework/componentfactory.h"
#include "rfb/PixelBuffer.h"
#include "rfb/SDesktop.h"
#include "tests/support/FakeComponents.h"

namespace {

// Tests the condition before the deadline, so one that already holds costs no wait and one that
// turns true during the last sleep still counts.
bool HaWaitFor(const std::function<bool()>& done, int ms = 5000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// A desktop with a fixed 64 x 32 buffer, handed to the server at start. FrameBufferSize repeats
// the buffer's size, so the two have to change together.
class HaDesktop : public rfb::SDesktop {
 public:
  HaDesktop() : fb(rfb::PixelFormat(32, 24, false, true, 255, 255, 255, 16, 8, 0), 64, 32) {}
  void start(rfb::VNCServer* s) override { s->setPixelBuffer(&fb, nullptr); }
  void stop() override {}
  rfb::Point FrameBufferSize() override { return rfb::Point(64, 32); }
  rfb::ManagedPixelBuffer fb;
};

// The framework's factory as the host sees it: it makes the kit's sound source when asked
// for "SystemSoundSource" by its class and interface ids, and nothing else.
class HaFactory final : public IComponentFactory {
 public:
  explicit HaFactory(testsupport::ComponentTrace* trace) : m_trace(trace) {}
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  // The counts are dummies because the fixture owns the factory as a member; no Release may delete
  // it.
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  // Clears *out before the other checks, so a refused request leaves null there and source
  // untouched. failCreation and startResult are read during this call, so a test sets them before
  // Make builds the host.
  HRESULT CreateComponent(REFCLSID clsid, REFIID iid, IUnknown*, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!(clsid == CLSID_SystemSoundSource) || !(iid == IID_ISystemSoundSource) || failCreation) return E_FAIL;
    auto* made = new testsupport::FakeSystemSoundSource();
    made->SetOwnedByReferences();
    made->SetTrace(m_trace);
    if (!startResult.empty()) made->SetResult("Start", HRESULT(0x80004005u));
    // Two references from the start: the host drops its own, and the test's keeps the fake
    // readable after the host is gone, until TearDown releases it.
    made->NonDelegatingAddRef();  // the test's
    made->NonDelegatingAddRef();  // the host's
    source = made;
    *out = static_cast<ISystemSoundSource*>(made);
    return S_OK;
  }
  HRESULT EnumComponents(REFGUID, FrameEnumComponentsCallback, void*) override { return E_FAIL; }

  bool failCreation = false;
  std::string startResult;  // not empty: Start answers 0x80004005
  testsupport::FakeSystemSoundSource* source = nullptr;  // one reference of the test's

 private:
  testsupport::ComponentTrace* m_trace;
};

class VncHostAudio : public ::testing::Test {
 protected:
  // Also called by hand between table rows, so it copes with a missing host or source and with a
  // host already stopped. It leaves both pointers as they were; a caller that goes on must null
  // them, or the next TearDown releases them twice.
  void TearDown() override {
    if (host) {
      host->StopHost();
      host->Release();
    }
    if (factory.source) factory.source->NonDelegatingRelease();
  }
  // A host over the test factory, initialised with the avnet and audio device given.
  void Make(bool withAvnet, bool withAudio) {
    // The constructor asks the factory for the sound source, so factory.source is set, or left
    // null on failure, before Initialize runs.
    host = new vnchost::CVncHostMP(nullptr, &factory, std::make_unique<HaDesktop>(), nullptr);
    host->AddRef();
    avnet.SetTrace(&trace);
    ASSERT_EQ(host->Initialize(nullptr, nullptr, withAvnet ? &avnet : nullptr, withAudio ? &audio : nullptr), 0);
  }
  // Media-sender mode; `login` plays the sender's session-created event, which stands for
  // the relay's acceptance.
  void Start(const vnchost::VncHostConfig& config, bool login) {
    ASSERT_EQ(host->StartHostJwp(const_cast<vnchost::VncHostConfig*>(&config)), 0);
    if (!login) return;
    ASSERT_EQ(host->Notify(0x1001, nullptr, 0), 0);
    // The connection appears on the host's worker, hence the wait. It says nothing yet about the
    // sound share, which the tests await separately.
    ASSERT_TRUE(HaWaitFor([&] { return host->HasConnection(); }));
  }
  // Sound and avnet calls are picked out by name and compared as separate lists, so their order
  // relative to each other goes unchecked.
  std::vector<std::string> Sound() { return trace.CallsOf("SystemSoundSource."); }
  std::vector<std::string> Avnet() { return trace.CallsOf("MultiAVMP."); }

  // Declared before the factory, which keeps its address. TearDown releases the host while these
  // members still exist.
  testsupport::ComponentTrace trace;
  HaFactory factory{&trace};
  testsupport::FakeMultiAVMP avnet;
  testsupport::FakeAudioDevice audio;
  vnchost::CVncHostMP* host = nullptr;
};

TEST_F(VncHostAudio, TheSoundSourceIsMadeByClassIdAtConstruction) {
  Make(true, true);
  ASSERT_NE(factory.source, nullptr);
  EXPECT_EQ(factory.source->RefCount(), 2u) << "the test's and the host's";
  host->StopHost();
  host->Release();
  // Nulled so that TearDown does not stop and release the host again.
  host = nullptr;
  EXPECT_EQ(factory.source->RefCount(), 1u) << "the host let its reference go";
}

TEST_F(VncHostAudio, TheShareStartsOnlyWhenLoggedInWithSoundAvnetAndDevice) {
  struct Case {
    const char* name;
    bool shareSound, avnet, audio, login;
    bool started;
  };
  // Each row after the first takes away one condition and keeps the other three, so the row's name
  // tells which check failed.
  const Case cases[] = {
      {"all there", true, true, true, true, true},
      {"sound not shared", false, true, true, true, false},
      {"no avnet", true, false, true, true, false},
      {"no audio device", true, true, false, true, false},
      {"not logged in", true, true, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Drops the last row's host and source before the trace is cleared, since stopping a host can
    // add calls to it.
    TearDown();
    host = nullptr;
    factory.source = nullptr;
    trace.Clear();
    Make(c.avnet, c.audio);
    vnchost::VncHostConfig config;
    config.bShareSound = c.shareSound;
    Start(config, c.login);
    // The login, and with it the share, is the worker's: its notify has come when the
    // connection exists, and the share starts right after.
    if (c.started) {
      ASSERT_TRUE(HaWaitFor([&] { return host->AudioShared(); }));
    }
    // A share that must not start gives no event to wait for, so this pause lets a wrong start
    // show itself. In the started row it would also expose a second Start.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(host->AudioShared(), c.started);
    if (c.started) {
      // The fourth argument follows nShareMode: 0 for the default configuration, 4 where a test
      // sets kShareExternalH264.
      EXPECT_EQ(Sound(), std::vector<std::string>{"SystemSoundSource.Start(avnet,audio,aec,0,253)"});
      EXPECT_EQ(Avnet(), std::vector<std::string>{"MultiAVMP.AddSource(1,253,other,2)"});
    } else {
      EXPECT_TRUE(Sound().empty());
    }
    host->StopHost();
    EXPECT_FALSE(host->AudioShared());
    // The source exists in each row, even without avnet or device, because constructing the host
    // is enough to make it.
    EXPECT_EQ(factory.source->Started(), false);
    if (c.started) {
      EXPECT_EQ(Sound().back(), "SystemSoundSource.Stop()");
      EXPECT_EQ(Avnet().back(), "MultiAVMP.RemoveSource(1,253)");
    }
  }
}

TEST_F(VncHostAudio, SetHostConfigTurnsTheShareOnAndOff) {
  Make(true, true);
  vnchost::VncHostConfig config;
  config.bShareSound = 0;
  Start(config, true);
  EXPECT_FALSE(host->AudioShared());
  config.bShareSound = 1;
  ASSERT_EQ(host->SetHostConfig(&config), 0);
  // No wait here: with the host logged in, SetHostConfig has applied the change by the time it
  // returns.
  EXPECT_TRUE(host->AudioShared());
  EXPECT_EQ(host->SetHostConfig(&config), 0);  // unchanged: no second start
  config.bShareSound = 0;
  ASSERT_EQ(host->SetHostConfig(&config), 0);
  EXPECT_FALSE(host->AudioShared());
  EXPECT_EQ(Sound(), (std::vector<std::string>{"SystemSoundSource.Start(avnet,audio,aec,0,253)",
                                               "SystemSoundSource.Stop()"}));
}

TEST_F(VncHostAudio, VolumeAndPcmReachTheSourceOnlyWhileShared) {
  Make(true, true);
  vnchost::VncHostConfig config;
  config.nShareMode = vnchost::kShareExternalH264;
  config.bShareSound = 1;
  const uint8_t pcm[640] = {};
  int32_t volume = 0;
  // Refused calls must not reach the source: the exact list at the end holds neither these nor the
  // volume of -100 sent after StopHost.
  EXPECT_EQ(host->SetAudioVolume(-5000), HRESULT(0x80004005u)) << "no share yet";
  EXPECT_EQ(host->GetAudioVolume(&volume), HRESULT(0x80004005u));
  EXPECT_EQ(host->WriteAudioData(pcm, sizeof pcm), HRESULT(0x80004005u));
  Start(config, true);
  ASSERT_TRUE(HaWaitFor([&] { return host->AudioShared(); }));
  EXPECT_EQ(host->SetAudioVolume(-5000), 0);
  EXPECT_EQ(host->GetAudioVolume(&volume), 0);
  EXPECT_EQ(volume, -5000);
  EXPECT_EQ(host->GetAudioVolume(nullptr), HRESULT(0x80004005u));
  EXPECT_EQ(host->WriteAudioData(pcm, sizeof pcm), 0);
  host->StopHost();
  EXPECT_EQ(host->SetAudioVolume(-100), HRESULT(0x80004005u)) << "stopped with the host";
  EXPECT_EQ(Sound(), (std::vector<std::string>{"SystemSoundSource.Start(avnet,audio,aec,4,253)",
                                               "SystemSoundSource.SetVolume(-5000)",
                                               "SystemSoundSource.WriteAudioData(640)", "SystemSoundSource.Stop()"}));
}

TEST_F(VncHostAudio, PcmOutsideModeFourIsRefusedEvenWhileShared) {
  Make(true, true);
  vnchost::VncHostConfig config;
  // Left at its defaults the configuration shares sound but not in mode 4, so the mode is what
  // causes the refusal below.
  Start(config, true);
  ASSERT_TRUE(HaWaitFor([&] { return host->AudioShared(); }));
  const uint8_t pcm[640] = {};
  EXPECT_EQ(host->WriteAudioData(pcm, sizeof pcm), HRESULT(0x80004005u));
  EXPECT_TRUE(trace.CallsOf("SystemSoundSource.WriteAudioData").empty());
}

TEST_F(VncHostAudio, ASourceThatCannotStartLeavesTheScreenShared) {
  factory.startResult = "fail";
  Make(true, true);
  vnchost::VncHostConfig config;
  Start(config, true);
  // AudioShared stays false here, so the attempted Start in the trace is the sign that the worker
  // got that far.
  ASSERT_TRUE(HaWaitFor([&] { return !Sound().empty(); }));
  EXPECT_FALSE(host->AudioShared());
  EXPECT_TRUE(host->HasConnection());
  EXPECT_EQ(host->SetAudioVolume(-100), HRESULT(0x80004005u));
  host->StopHost();
  EXPECT_TRUE(trace.CallsOf("SystemSoundSource.Stop").empty()) << "nothing to stop";
}

TEST_F(VncHostAudio, WithoutASoundSourceTheHostStillShares) {
  factory.failCreation = true;
  Make(true, true);
  EXPECT_EQ(factory.source, nullptr);
  vnchost::VncHostConfig config;
  // Start asserts the connection itself, which is what shows the login going through without a
  // sound source.
  Start(config, true);
  EXPECT_FALSE(host->AudioShared());
  EXPECT_EQ(host->SetAudioVolume(0), HRESULT(0x80004005u));
}

TEST_F(VncHostAudio, TheEchoHookKeepsItsFlagAndSharesTheHostsReferences) {
  Make(true, true);
  vnchost::VncHostConfig config;
  Start(config, true);
  ASSERT_TRUE(HaWaitFor([&] { return host->AudioShared(); }));
  ISystemSoundSourceAec* hook = factory.source->EchoHook();
  ASSERT_NE(hook, nullptr);
  EXPECT_EQ(hook, static_cast<const ISystemSoundSourceAec*>(&host->EchoHook()));
  // Starting the share hands the hook over but does not switch it on.
  EXPECT_FALSE(host->EchoHook().Enabled());
  EXPECT_EQ(hook->EnableAec(), 0);
  EXPECT_TRUE(host->EchoHook().Enabled());
  EXPECT_EQ(hook->ProcessAec(nullptr, 0), 0);
  EXPECT_TRUE(host->EchoHook().Enabled()) << "processing changes nothing";
  EXPECT_EQ(hook->DisableAec(), 0);
  EXPECT_FALSE(host->EchoHook().Enabled());
  // A reference through the hook is one on the host: the hook cannot outlive it.
  IVncHostMP* asHost = nullptr;
  // Both interfaces obtained through the hook add a reference to the host, so each Release
  // matters: a missed one would keep the host alive after TearDown.
  ASSERT_EQ(hook->QueryInterface(IID_IVncHostMP, reinterpret_cast<void**>(&asHost)), 0);
  EXPECT_EQ(asHost, static_cast<IVncHostMP*>(host));
  asHost->Release();
  ISystemSoundSourceAec* again = nullptr;
  ASSERT_EQ(hook->QueryInterface(IID_ISystemSoundSourceAec, reinterpret_cast<void**>(&again)), 0);
  EXPECT_EQ(again, hook);
  again->Release();
}

}  // namespace
