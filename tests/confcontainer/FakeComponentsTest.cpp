// The fake component kit under the real framework: the container's component factory
// creates the kit's fakes by their real class ids, and every call lands in one trace.
#include <gtest/gtest.h>

#include <thread>

#include "Sonvix/WAVDevice/IAudioDevice.h"
#include "Sonvix/WAVDevice/IVideoDevice.h"
#include "Sonvix/WVncMP/VncRenderManagerIds.h"
#include "Sonvix/wmultiavmp/MediaEngineInterfaces.h"
#include "gantrel/framework/componentfactory.h"
#include "tests/confcontainer/ContainerFixture.h"
#include "tests/support/FakeComponents.h"
#include "tests/support/FakeRoomDevices.h"

namespace containertest {

class FakeComponentKit : public ContainerFixture {
 protected:
  template <typename Interface>
  Interface* Create(const CLSID& clsid, const IID& iid) {
    void* out = nullptr;
    if (FAILED(m_container->GetComponentFactory()->CreateComponent(clsid, iid, nullptr, &out))) return nullptr;
    return static_cast<Interface*>(out);
  }
  testsupport::FakeComponents kit;
};

TEST_F(FakeComponentKit, TheFactoryCreatesTheKitsFakesByTheirClassIdsAndTracesEachCall) {
  kit.microphones = {L"Built-in", L"USB Headset"};
  kit.FailCreation("VideoDevice#1");
  kit.SetResult("AudioDevice.StartCapture", E_FAIL);
  Start();
  // The start-up's own access connections (the online manager's) are another test's.
  kit.Trace().Clear();

  IAudioDevice* audio = Create<IAudioDevice>(CLSID_AudioDevice, IID_IAudioDevice);
  ASSERT_NE(audio, nullptr);
  EXPECT_EQ(audio->GetCapDevicesCount(), 2);
  EXPECT_EQ(audio->StartCapture(1), E_FAIL);
  std::thread([audio] { audio->SetCapVolume(30); }).join();

  IVideoDevice* first = Create<IVideoDevice>(CLSID_VideoDevice, IID_IVideoDevice);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(Create<IVideoDevice>(CLSID_VideoDevice, IID_IVideoDevice), nullptr) << "the second one was told to fail";
  IVideoRenderManager* preview = nullptr;
  ASSERT_TRUE(SUCCEEDED(first->QueryInterface(IID_IVideoRenderManager, reinterpret_cast<void**>(&preview))));
  IVideoRenderManager* vnc = Create<IVideoRenderManager>(CLSID_VNCRenderManager, wmultiavmp::IID_IVncRenderManager);
  IMultiAVMP* avmp = Create<IMultiAVMP>(CLSID_MultiAVMP, IID_IMultiAVMP);
  ASSERT_NE(vnc, nullptr);
  ASSERT_NE(avmp, nullptr);
  avmp->Initialize(nullptr, audio, nullptr, vnc, nullptr);
  avmp->AddSourceDefault(2, "7", first);

  EXPECT_EQ(kit.Trace().Calls(),
            (std::vector<std::string>{"Kit.Create(AudioDevice)", "AudioDevice.StartCapture(1)",
                                      "AudioDevice.SetCapVolume(30)", "Kit.Create(VideoDevice#0)",
                                      "Kit.Create(VideoDevice#1)", "Kit.Create(VNCRenderManager)",
                                      "Kit.Create(MultiAVMP)", "MultiAVMP.Initialize(0,AudioDevice,0,VNCRenderManager,0)",
                                      "MultiAVMP.AddSourceDefault(2,7,VideoDevice#0)"}));
  const auto threads = kit.Trace().Threads();
  EXPECT_EQ(threads[1], std::this_thread::get_id());
  EXPECT_NE(threads[2], std::this_thread::get_id());

  // The kit keeps its own reference: what the core holds is one less.
  EXPECT_EQ(kit.Audio()->RefCount(), 2u);
  for (IUnknown* held : std::initializer_list<IUnknown*>{audio, first, preview, vnc, avmp}) held->Release();
  EXPECT_EQ(kit.Audio()->RefCount(), 1u);
  EXPECT_EQ(kit.Videos().size(), 1u);
  EXPECT_EQ(kit.Videos()[0]->RefCount(), 1u);
}

TEST_F(FakeComponentKit, WithoutAKitTheModulesOwnComponentAnswers) {
  { testsupport::FakeComponents replaced; }  // a kit gone drops the registration
  Start();
  IAudioDevice* device = Create<IAudioDevice>(CLSID_AudioDevice, IID_IAudioDevice);
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(dynamic_cast<testsupport::FakeAudioDevice*>(device), nullptr);
  EXPECT_TRUE(kit.Trace().Calls().empty());
  device->Release();
}

}  // namespace containertest
