// The Windows client's camera containers over the real video device on virtual cameras:
// how many containers start and follow the cameras, a camera that
// comes back, the meeting's copy, the virtual background's picture path and the stored
// default camera; and the probe of every camera's inputs. A process of its own: it makes
// the application object.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <list>
#include <string>
#include <utility>
#include <vector>

#include "Sonvix/WAVDevice/IVideoDevice.h"
#include "tests/support/FakeAudioEngine.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFramework.h"
#include "base/Utf16Text.h"
#include "base/charset.h"
#include "tests/wavdevice/AVDeviceTestKit.h"
#include "windows/client/meetingcore/AppVideoDevice.h"
#include "windows/client/meetingcore/KQApplication.h"
#include "windows/client/meetingcore/VirtualVideoDevConfig.h"

namespace localvideodevices_test {
namespace {

using meetingcore::VideoDeviceEntry;

// The test framework's video devices; every other component is refused.
class VideoOnlyFactory final : public IComponentFactory {
 public:
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  // The factory is a member of the fixture and lives as long as it does, so references are not
  // counted and a release deletes nothing.
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  HRESULT CreateComponent(REFCLSID clsid, REFIID iid, IUnknown* outer, void** out) override {
    // Only the video device class gets through, so PreInit and Init have to succeed without any
    // other component.
    if (!(clsid == CLSID_VideoDevice)) return E_FAIL;
    return testsupport::Framework()->CreateComponent(clsid, iid, outer, out);
  }
  HRESULT EnumComponents(REFGUID, FrameEnumComponentsCallback, void*) override { return E_FAIL; }
};

class LocalVideoDevices : public avdevicetest::CameraFixture {
 protected:
  void SetUp() override {
    CameraFixture::SetUp();
    testsupport::FakeAudioEngine::Install(true);
    // The device is given the address of the application's own configuration, which ties it to the
    // application object's lifetime.
    m_video.SetConfig(&Config());
  }
  void TearDown() override {
    // The device goes first, because the configuration it was given belongs to the application
    // object destroyed on the next line.
    m_video.Release();
    meetingcore::KQApplication::DestroyInstance();
    testsupport::FakeAudioEngine::Install(false);
    avdevicetest::ReleaseModuleState();
    CameraFixture::TearDown();
  }
  meetingcore::AppConfig& Config() { return meetingcore::KQApplication::GetInstance()->Config(); }
  // Changes the one flag on a copy and hands the whole record back, so the other product settings
  // survive. The tests call it before PreInit and Init, which decide how many cameras start.
  void SetMultiChannel(bool on) {
    meetingcore::ProductInfo product = *Config().GetProductInfoRef();
    product.roomConfig.bEnableMultiVideo = on ? 1 : 0;
    Config().SetProductInfo(product);
  }
  // Cameras that offer 160 x 120 up to 1920 x 1080, named apart from their identifiers.
  void Add(const std::string& id) { m_cameras.Add({id, "Camera " + id, id}, {{160, 1920, 1, 120, 1080, 1}}); }
  void PlugCameras(int count) {
    // Whatever is still plugged in goes first, so count is the total afterwards and not an
    // addition.
    for (const platform::camera::CameraInfo& listed : m_cameras.List()) m_cameras.Remove(listed.uniqueId);
    for (int i = 0; i < count; ++i) Add("cam" + std::to_string(i));
  }
  void Refresh() {
    // Both lists are emptied first, so what a test sees can only come from this refresh.
    added.clear();
    removed.clear();
    m_video.NotifyListerOfChange();
    m_video.GetDeviceLists(&added, &removed);
  }
  // The identifiers come in container order, so comparing the result checks the order as well as
  // the set.
  std::vector<std::string> ContainerIds() {
    std::vector<std::string> ids;
    for (const VideoDeviceEntry& entry : m_video.Devices().Entries()) {
      std::string id;
      WBASELIB::WideToUtf8String(meetingcore::CameraIdOf(entry.info), &id);
      ids.push_back(id);
    }
    return ids;
  }
  bool SortedById() {
    const auto& entries = m_video.Devices().Entries();
    return std::is_sorted(entries.begin(), entries.end(),
                          [](const VideoDeviceEntry& a, const VideoDeviceEntry& b) { return a.deviceId < b.deviceId; });
  }

  VideoOnlyFactory m_factory;
  // Declared after the factory it is initialized with, so it is destroyed before it.
  meetingcore::AppVideoDevice m_video;
  std::list<VideoDeviceEntry> added, removed;
};

TEST_F(LocalVideoDevices, WithOneChannelTheFirstCameraStartsAndTheRefreshGivesTheOthersWithoutReportingThem) {
  SetMultiChannel(false);
  PlugCameras(3);
  ASSERT_TRUE(m_video.PreInit(&m_factory));
  ASSERT_TRUE(m_video.Init(&m_factory));
  // All three cameras are counted, but with a single channel only the first gets a container at
  // Init.
  EXPECT_EQ(ContainerIds(), (std::vector<std::string>{"cam0"}));
  EXPECT_EQ(m_video.Devices().DeviceCount(), 3);
  for (const VideoDeviceEntry& entry : m_video.Devices().Entries()) EXPECT_EQ(entry.active, 1);
  Refresh();
  EXPECT_EQ(ContainerIds(), (std::vector<std::string>{"cam0", "cam1", "cam2"}));
  // The refresh has just made containers for cam1 and cam2. They are still not reported, because
  // added means newly plugged in, not newly given a container.
  EXPECT_TRUE(added.empty()) << "present before";
  EXPECT_TRUE(removed.empty());
}

TEST_F(LocalVideoDevices, AReturningCameraGetsANewContainerInIdOrder) {
  SetMultiChannel(true);
  PlugCameras(3);
  ASSERT_TRUE(m_video.PreInit(&m_factory));
  ASSERT_TRUE(m_video.Init(&m_factory));
  ASSERT_EQ(m_video.Devices().Entries().size(), 3u);
  m_cameras.Remove("cam1");
  Refresh();
  EXPECT_EQ(ContainerIds(), (std::vector<std::string>{"cam0", "cam2"}));
  ASSERT_EQ(removed.size(), 1u);
  EXPECT_EQ(meetingcore::CameraIdOf(removed.front().info), L"cam1");
  // A removed entry still carries the camera's information but no device, so a listener may read
  // its identifier and must not call through it.
  EXPECT_EQ(removed.front().videoDevice, nullptr) << "released with its container";
  Add("cam1");
  Refresh();
  ASSERT_EQ(added.size(), 1u);
  EXPECT_NE(added.front().videoDevice, nullptr) << "it has a container again";
  EXPECT_GE(added.front().deviceId, 0);
  EXPECT_EQ(m_video.Devices().Entries().size(), 3u);
  // The containers are ordered by device id, and the returning camera has to be put in its place,
  // not simply appended.
  EXPECT_TRUE(SortedById());
  // Changes are reported once: a refresh with no camera plugged or unplugged in between leaves
  // both lists empty.
  Refresh();
  EXPECT_TRUE(added.empty() && removed.empty()) << "nothing changed since";
}

TEST_F(LocalVideoDevices, TheMeetingsCopyHoldsReferencesOfItsOwn) {
  SetMultiChannel(true);
  PlugCameras(2);
  ASSERT_TRUE(m_video.PreInit(&m_factory));
  ASSERT_TRUE(m_video.Init(&m_factory));
  meetingcore::LocalVideoDevice copy;
  m_video.CopyVideoInfo(&copy);
  ASSERT_EQ(copy.Entries().size(), 2u);
  EXPECT_EQ(copy.DeviceCount(), 2);
  // The first holder lets go while the copy is still in use. Had the copy taken the pointers
  // without references, the calls below would reach released objects.
  m_video.Release();
  // Released by their first holder, the copy's cameras still answer.
  for (const VideoDeviceEntry& entry : copy.Entries()) {
    ASSERT_NE(entry.videoDevice, nullptr);
    EXPECT_EQ(entry.videoDevice->GetCapDevicesCount(), 2);
    ASSERT_NE(entry.renderManager, nullptr);
  }
  // The copy's references are given back here, before TearDown destroys the application object.
  copy.ReleaseEntries();
}

TEST(VideoSizeTable, TheBackgroundPictureIsTheFirstSizeThatHoldsThePicture) {
  struct Case {
    int32_t width, height, pictureWidth, pictureHeight;
  } const cases[] = {{1300, 700, 1920, 1080}, {640, 480, 640, 480}, {1280, 800, 1280, 960},
                     {100, 100, 160, 120},    {4000, 10, 1920, 1080}, {0, 0, 160, 120}};
  for (const Case& c : cases) {
    const meetingcore::VideoSize size = meetingcore::BackgroundPictureSize(c.width, c.height);
    EXPECT_EQ(size.width, c.pictureWidth) << c.width << "x" << c.height;
    EXPECT_EQ(size.height, c.pictureHeight) << c.width << "x" << c.height;
  }
}

TEST_F(LocalVideoDevices, TheCameraTakesTheBackgroundPictureAtItsSizeOrNone) {
  SetMultiChannel(true);
  PlugCameras(1);
  ASSERT_TRUE(m_video.PreInit(&m_factory));
  ASSERT_TRUE(m_video.Init(&m_factory));
  ASSERT_EQ(m_video.Devices().Entries().size(), 1u);
  const int32_t id = m_video.Devices().Entries().front().deviceId;
  testsupport::TempDir dir;
  const std::string folder = dir.path() + "/vbg/";
  // The folder is named by width and height and the file by the picture's index. This must match
  // what BackgroundPicturePath builds, which is checked below.
  std::filesystem::create_directories(folder + "1280_720");
  const std::string picture = folder + "1280_720/vbg_3.jpg";
  // Makes a real picture of that size, so the test needs ffmpeg on the machine.
  ASSERT_EQ(testsupport::Shell("ffmpeg -v error -f lavfi -i color=c=green:s=1280x720 -frames:v 1 -y '" + picture + "'"),
            0);
  const std::wstring wide = WBASELIB::Utf8ToWideString(folder);
  m_video.Devices().SetBackgroundFolder(wide);
  meetingcore::VideoParam param;
  param.nWidth = 1280;
  param.nHeight = 720;
  param.nVirtualBgIndex = 3;
  EXPECT_EQ(meetingcore::BackgroundPicturePath(wide, meetingcore::BackgroundPictureSize(1280, 720), 3), picture);
  EXPECT_EQ(m_video.Devices().SetSegmentBgSource(id, param), 1);
  EXPECT_EQ(avdevicetest::LoggedContaining("SetSegmentBgSource[" + picture + "]"), 1);
  param.nVirtualBgIndex = 0;
  EXPECT_EQ(m_video.Devices().SetSegmentBgSource(id, param), 1);
  EXPECT_EQ(avdevicetest::LoggedContaining("SetSegmentBgSource[]"), 1) << "picture 0 sends an empty path";
  param.nVirtualBgIndex = 3;
  // With video disabled the call still answers 1, but an empty path goes to the camera although
  // picture 3 is asked for. The log count is cumulative, hence 2.
  m_video.Devices().SetEnabled(false);
  EXPECT_EQ(m_video.Devices().SetSegmentBgSource(id, param), 1);
  EXPECT_EQ(avdevicetest::LoggedContaining("SetSegmentBgSource[]"), 2) << "video disabled sends none";
  // Only an unknown device id is answered 0.
  EXPECT_EQ(m_video.Devices().SetSegmentBgSource(id + 100, param), 0) << "no such camera";
}

TEST_F(LocalVideoDevices, TheDefaultCameraIsFoundByItsIdentifierOrItsOldStoredName) {
  SetMultiChannel(true);
  PlugCameras(3);
  ASSERT_TRUE(m_video.PreInit(&m_factory));
  ASSERT_TRUE(m_video.Init(&m_factory));
  meetingcore::LocalVideoDevice& devices = m_video.Devices();
  ASSERT_EQ(devices.Entries().size(), 3u);
  const int32_t second = devices.Entries()[1].deviceId;
  const int32_t third = devices.Entries()[2].deviceId;
  struct Case {
    const wchar_t* stored;
    // The stored text may be the identifier ("cam1") or the camera's display name ("Camera cam2").
    // Matching is case-sensitive, so "CAM1" finds nothing, and 0 is the answer for empty or
    // unknown text.
    int32_t expected;
  } const cases[] = {{L"", 0}, {L"cam1", second}, {L"Camera cam2", third}, {L"cam9", 0}, {L"CAM1", 0}};
  for (const Case& c : cases) {
    devices.SetDefaultName(c.stored);
    // Copying wide characters one by one into a narrow string works because the stored names are
    // plain ASCII.
    EXPECT_EQ(devices.GetDefaultDeviceID(), c.expected) << std::string(c.stored, c.stored + wcslen(c.stored));
  }
}

TEST_F(LocalVideoDevices, TheProbeStartsEveryCameraAt160x120AndCountsOnePairWithoutInputs) {
  PlugCameras(2);
  void* made = nullptr;
  ASSERT_EQ(m_factory.CreateComponent(CLSID_VideoDevice, IID_IVideoDevice, nullptr, &made), S_OK);
  auto* device = static_cast<IVideoDevice*>(made);
  // The device is made straight from the factory, without the camera containers, so the test
  // itself has it read the list of cameras.
  ASSERT_EQ(device->NotifyCapDeviceChange(), S_OK);
  meetingcore::VirtualVideoDevConfig config;
  int notify = 0;
  // Both the device and the notify pointer are required; with either one null, Init answers 0.
  EXPECT_EQ(config.Init(nullptr, &notify), 0);
  EXPECT_EQ(config.Init(device, nullptr), 0);
  ASSERT_EQ(config.Init(device, &notify), 1);
  // One pair for each camera, its index first and then 0, as these virtual cameras have no inputs
  // to count.
  EXPECT_EQ(config.Pairs(), (std::vector<std::pair<uint32_t, uint32_t>>{{0, 0}, {1, 0}}));
  for (const char* id : {"cam0", "cam1"}) {
    // Opened counts starts and Running counts those still going, so 1 and 0 together show that the
    // probe started each camera and let it go again.
    EXPECT_EQ(m_cameras.Opened(id), 1) << id << " started once";
    EXPECT_EQ(m_cameras.Running(id), 0) << id << " stopped again";
  }
  const Video_Param probe = meetingcore::VirtualVideoProbeParam(1);
  EXPECT_EQ(probe.CapParam.nCapDevIndex, 1);
  EXPECT_EQ(probe.CapParam.nWidth, 160);
  EXPECT_EQ(probe.CapParam.nHeight, 120);
  EXPECT_EQ(probe.CapParam.nFrameRate, 15);
  EXPECT_EQ(probe.EncParam.nEncoderMode, 2);
  EXPECT_EQ(probe.EncParam.svc.nBitrate[0][0], 256000u);
  EXPECT_EQ(probe.profile, 0);
  EXPECT_EQ(probe.CapParam.nVideoInputIndex, 0);
  // Gives back the reference from CreateComponent, which no container holds here and TearDown
  // would not release.
  device->Release();
}

}  // namespace
}  // namespace localvideodevices_test
