// The viewer in no-net mode on the real media path: the real host shares through a media
// sender to the fake stream server, a media receiver subscribed to the stream hands the
// packets to the real VNC render manager, and its viewer draws into the memory window;
// the viewer's replies and input go back through the receiver, the server and the
// sender to the host. The host shares a pattern desktop in memory, or an Xvfb display.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Sonvix/WVncMP/component/VNCRenderManager.h"
#include "Sonvix/WVncMP/component/VncHostMP.h"
#include "Sonvix/avqostransfer/CAVQosManager.h"
#include "Sonvix/wmultiavmp/GlobalInterface.h"
#include "Sonvix/wmultiavmp/basesession.h"
#include "Sonvix/wmultiavmp/mediareceiver.h"
#include "Sonvix/wmultiavmp/mediasender.h"
#include "base/WClock.h"
#include "gantrel/framework/configcenter.h"
#include "gantrel/sessionmanager/SessionSecurity.h"
#include "Sonvix/WVncMP/desktop/SCustomDesktop.h"
#include "tests/support/FakeStreamServer.h"
#include "tests/support/RootPattern.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFramework.h"
#include "tests/support/XvfbServer.h"
#include "tests/vncview/ViewerTestSupport.h"
#include "tests/support/MeetingContainerStandIn.h"
#include "Sonvix/WVncMP/VncRenderManagerIds.h"
#include "Sonvix/WVncMP/component/VncMPModule.h"
#include "Sonvix/wmultiavmp/IMultiAVMP.h"
#include "Sonvix/wmultiavmp/MediaEngineInterfaces.h"
#include "gantrel/framework/componentmodule.h"
#include "gantrel/framework/iconfigcenter.h"
#include "windows/client/meetingcore/MeetingConfig.h"
#include "windows/client/meetingcore/MeetingRecords.h"
#include "windows/client/meetingcore/VNCViewUtil.h"

namespace {

using namespace viewertest;

constexpr uint16_t kMediaApp = 49;
constexpr uint32_t kMediaChannel = 0x00020304, kMediaCheck = 0x0B0C0D0E;

class ViewerMediaPath : public ::testing::Test {
 protected:
  void SetUp() override {
    executors = wmultiavmp::CSessionExecutorCenter::GetInstance().Start(testsupport::ClientManager());
    ASSERT_TRUE(executors);
    avqos_transfer::CAVQosManager::Init(nullptr, nullptr, 1);
    centre->NonDelegatingAddRef();
    ASSERT_NO_FATAL_FAILURE(MakeRenders());
    ASSERT_EQ(global.Initialize(testsupport::Framework(), nullptr, nullptr,
                                static_cast<wmultiavmp::IVncRenderManager*>(renders), testsupport::ClientManager(),
                                nullptr),
              S_OK);
    ASSERT_NE(server.Listen("tcp"), 0);

    ASSERT_NO_FATAL_FAILURE(MakeHost());
    ASSERT_EQ(host->Initialize(testsupport::ClientManager(), nullptr, nullptr, nullptr), S_OK);
    hostConfig.bAcceptPointerEvent = 1;
    hostConfig.bAcceptKeyboardEvent = 1;
    ASSERT_EQ(host->StartHostJwp(&hostConfig), S_OK);

    config.bSendPointerEvent = 1;
    config.bSendKeyboardEvent = 1;
    ASSERT_NO_FATAL_FAILURE(AddViewerRender());
  }

  virtual void MakeRenders() {
    renders = new vncview::CVNCRenderManager(nullptr, &factory);
    renders->AddRef();
  }
  virtual void AddViewerRender() {
    const WBASE_NOTIFY record = events.Record();
    ASSERT_EQ(renders->AddRender2(nullptr, &record, &renderId, &config), S_OK);
    ASSERT_EQ(renders->SetRenderMode(renderId, 2, &pictures), S_OK);
    ASSERT_EQ(factory.made.size(), 1u);
    viewer = factory.made[0];
  }

  void TearDown() override {
    if (sender) sender->Stop();
    if (receiver) receiver->Stop();
    if (renders) {
      renders->RemoveRender(renderId);
      renders->Release();
    }
    for (vncview::CVncViewMP* made : factory.made) made->Release();
    if (host) {
      host->StopHost();
      host->Release();
    }
    sender.reset();
    receiver.reset();
    global.Release();
    centre->NonDelegatingRelease();
    avqos_transfer::CAVQosManager::Release();
    if (executors) wmultiavmp::CSessionExecutorCenter::GetInstance().Shutdown();
  }

  // The sharer: the pattern desktop in memory.
  virtual void MakeHost() {
    auto owned = std::make_unique<PatternDesktop>();
    desktop = owned.get();
    host = new vnchost::CVncHostMP(nullptr, nullptr, std::move(owned), nullptr);
    host->AddRef();
  }

  void Configure(wmultiavmp::CMediaSession* session, uint32_t stmid, bool send) {
    session->SetStreamKey("1001", wmultiavmp::kMediaVnc, "0", stmid);
    session->SetChannel(kMediaChannel, kMediaCheck);
    session->SetAccessPointMode(true);
    session->SetStreamInfo("vnc-1001-0", "token-77", "ident-3", server.AddrLink(), send);
    session->SetGlobalInterface(&global, centre);
  }

  // The subscriber first, so that the host's opening, sent once the sender is logged in,
  // finds it there.
  void Connect() { ConnectTo(renderId); }
  void ConnectTo(uint32_t render) {
    receiver = std::make_unique<wmultiavmp::CMediaReceiver>(0);
    Configure(receiver.get(), 56, false);
    receiver->SetRenderId(render);
    receiver->StartConnectCheck();
    ASSERT_TRUE(receiver->Connect(kMediaApp, server.AddrLink().c_str(), 0));
    ASSERT_TRUE(receiver->SetRecvChannel(kMediaChannel, kMediaCheck));
    ASSERT_TRUE(WaitFor([&] { return receiver->IsLoggedIn(); }, 10000));
    sender = std::make_unique<wmultiavmp::CMediaSender>(0);
    Configure(sender.get(), 55, true);
    ASSERT_TRUE(sender->InitVnc(static_cast<wmultiavmp::IAvmpVncSource*>(host)));
    ASSERT_TRUE(sender->Connect(kMediaApp, server.AddrLink().c_str(), 0));
    ASSERT_TRUE(WaitFor([&] { return sender->IsLoggedIn(); }, 10000));
  }

  bool executors = false;
  CConfigCenter* centre = new CConfigCenter(nullptr, nullptr, "");
  ViewerFactory factory;
  vncview::CVNCRenderManager* renders = nullptr;
  wmultiavmp::CGlobalInterface global;
  testsupport::FakeStreamServer server{testsupport::Framework(), kMediaApp, SESSION_SECURITY_NONE};
  PatternDesktop* desktop = nullptr;
  vnchost::CVncHostMP* host = nullptr;
  vnchost::VncHostConfig hostConfig;
  VncViewState config;
  uint32_t renderId = 0;
  vncview::CVncViewMP* viewer = nullptr;
  Events events;
  PictureSink pictures;
  std::unique_ptr<wmultiavmp::CMediaReceiver> receiver;
  std::unique_ptr<wmultiavmp::CMediaSender> sender;
};

TEST_F(ViewerMediaPath, ThePictureMatchesTheDesktopAndInputReachesIt) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  // The receiver's data sink stands for the login.
  ASSERT_TRUE(WaitFor([&] { return events.Count(1) == 1; }));
  ASSERT_TRUE(WaitFor([&] { return pictures.Count() >= 1; }, 15000)) << ::testing::PrintToString(events.All());
  {
    std::lock_guard<std::mutex> g(pictures.lock);
    ASSERT_EQ(pictures.w, kW);
    ASSERT_EQ(pictures.h, kH);
    EXPECT_GE(LumaPsnr(*desktop, pictures.last, kW, kH), 35.0);
  }
  // The window's input goes back over the media session to the sharer's desktop.
  viewer->PointerEvent(rfb::Point(120, 70), 0);
  viewer->KeyEvent(0x63, true);
  ASSERT_TRUE(WaitFor([&] {
    std::lock_guard<std::mutex> g(desktop->lock);
    return !desktop->pointers.empty() && !desktop->keys.empty();
  }));
  {
    std::lock_guard<std::mutex> g(desktop->lock);
    EXPECT_EQ(desktop->pointers.back().x, 120);
    EXPECT_EQ(desktop->pointers.back().y, 70);
    EXPECT_EQ(desktop->keys.back(), 0x63u);
  }
  // No-net mode raises no size event, and nothing failed on the way.
  EXPECT_EQ(events.Count(5), 0u);
  EXPECT_EQ(events.Count(2) + events.Count(3) + events.Count(6), 0u) << ::testing::PrintToString(events.All());
}

// The same path with the host sharing an Xvfb display: the viewer's picture against what
// `xwd -root` reads of the display.
class ViewerMediaPathOnX : public ViewerMediaPath {
 protected:
  void MakeHost() override {
    xvfb = std::make_unique<testsupport::XvfbServer>(std::to_string(kW) + "x" + std::to_string(kH) + "x24");
    ASSERT_FALSE(xvfb->display().empty());
    ASSERT_TRUE(testsupport::PaintRootPattern(xvfb->display(), dir.path()));
    auto owned = std::make_unique<rfb::x11::SCustomDesktop>(xvfb->display().c_str());
    rfb::x11::SCustomDesktop* raw = owned.get();
    host = new vnchost::CVncHostMP(nullptr, nullptr, std::move(owned), [raw](const rfb::Rect& r) { raw->SetRect(r); });
    host->AddRef();
  }
  void TearDown() override {
    ViewerMediaPath::TearDown();
    xvfb.reset();
  }
  // BT.601 studio-range luma PSNR of the I420 picture against xwd's pixels (BGRX, the
  // last w x h x 4 bytes); upright false reads the picture upside down.
  static double XwdPsnr(const Bytes& i420, const std::string& xwd, bool upright) {
    const size_t at = xwd.size() - size_t(kW) * kH * 4;
    double se = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const auto* s = reinterpret_cast<const uint8_t*>(xwd.data()) + at + (size_t(y) * kW + x) * 4;
        const double luma = 16.0 + (65.481 * s[2] + 128.553 * s[1] + 24.966 * s[0]) / 255.0;
        const int row = upright ? y : kH - 1 - y;
        const double d = double(i420[size_t(row) * kW + x]) - luma;
        se += d * d;
      }
    const double mse = se / double(kW * kH);
    return mse <= 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
  }

  testsupport::TempDir dir;
  std::unique_ptr<testsupport::XvfbServer> xvfb;
};

TEST_F(ViewerMediaPathOnX, ThePictureMatchesTheDisplay) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  ASSERT_TRUE(WaitFor([&] { return pictures.Count() >= 1; }, 15000)) << ::testing::PrintToString(events.All());
  const std::string xwd = testsupport::ShellOutput("timeout 20 xwd -root -silent -display " + xvfb->display());
  ASSERT_GT(xwd.size(), size_t(kW) * kH * 4);
  std::lock_guard<std::mutex> g(pictures.lock);
  ASSERT_EQ(pictures.w, kW);
  ASSERT_EQ(pictures.h, kH);
  EXPECT_GE(XwdPsnr(pictures.last, xwd, true), 35.0);
  EXPECT_LT(XwdPsnr(pictures.last, xwd, false), 20.0) << "the pattern tells the orientation";
}

// A still screen changed once is shown without waiting for a later change or for input:
// the sharer's paced requests pick up what its display reported changed.
TEST_F(ViewerMediaPathOnX, AChangeOfAStillScreenIsShownWithoutAnother) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  ASSERT_TRUE(WaitFor([&] { return pictures.Count() >= 1; }, 15000)) << ::testing::PrintToString(events.All());
  auto middle = [&] {
    std::lock_guard<std::mutex> g(pictures.lock);
    return pictures.last.empty() ? -1 : int(pictures.last[size_t(kH / 2) * kW + kW / 2]);
  };
  // Grey levels far from the pattern and from each other, in studio-range luma.
  for (const int grey : {200, 60}) {
    char colour[16];
    std::snprintf(colour, sizeof colour, "#%02x%02x%02x", grey, grey, grey);
    testsupport::ShellOutput("timeout 10 xsetroot -display " + xvfb->display() + " -solid '" + colour + "'");
    const int luma = 16 + grey * 219 / 255;
    EXPECT_TRUE(WaitFor([&] { return std::abs(middle() - luma) <= 6; }, 8000))
        << "grey " << grey << ": the centre still shows " << middle();
  }
}

// The framework as the program's module list makes it: every class through the "vncmp"
// module's own creation entry. Kept for the program's life, since the module's first
// creation keeps the factory for its logs.
class VncModuleFactory final : public IComponentFactory {
 public:
  static VncModuleFactory& Instance() {
    static VncModuleFactory* factory = new VncModuleFactory;
    return *factory;
  }
  HRESULT QueryInterface(REFIID iid, void** out) override { return testsupport::Framework()->QueryInterface(iid, out); }
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  HRESULT CreateComponent(REFCLSID clsid, REFIID iid, IUnknown* outer, void** out) override {
    return m_table.CreateInstance(clsid, iid, outer, this, out);
  }
  HRESULT EnumComponents(REFGUID, FrameEnumComponentsCallback, void*) override { return E_FAIL; }

 private:
  VncModuleFactory() {
    std::memset(&m_table, 0, sizeof m_table);
    m_table.size = kComponentModuleTableSize;
    vnchost::VncMPFillModuleTable(&m_table);
  }
  ModuleFunctionTable m_table;
};

// The media processor as the viewer utility uses it: starting the screen stream of a
// user subscribes a media receiver that feeds the render it is given.
class ScreenStreams final : public IMultiAVMP {
 public:
  std::function<void(const std::string&, uint8_t, uint32_t)> start;
  std::vector<std::string> stopped;

  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  HRESULT StartRecvMedia(const char* user, uint8_t type, const char* id, uint32_t render, int32_t) override {
    start(std::string(user) + "/" + id, type, render);
    return S_OK;
  }
  HRESULT StopRecvMedia(const char* user, uint8_t type, const char* id) override {
    stopped.push_back(std::string(user) + "/" + std::to_string(type) + "/" + id);
    return S_OK;
  }
  HRESULT Initialize(sonvix::IJwpConnection*, IUnknown*, IUnknown*, IUnknown*, void*) override { return E_FAIL; }
  HRESULT AddSourceDefault(uint8_t, const char*, IUnknown*) override { return E_FAIL; }
  HRESULT AddSource(uint8_t, const char*, IUnknown*, int32_t) override { return E_FAIL; }
  HRESULT RemoveSource(uint8_t, const char*) override { return E_FAIL; }
  HRESULT RemoveAllSources() override { return E_FAIL; }
  HRESULT EnableWinSizeAdaptive(uint8_t, const char*, uint8_t) override { return E_FAIL; }
  HRESULT EnableSend(uint8_t, const char*, uint8_t) override { return E_FAIL; }
  HRESULT StartRecvMediaDefault(const char*, uint8_t, const char*, uint32_t) override { return E_FAIL; }
  HRESULT PauseRecvMedia(const char*, uint8_t, const char*, uint8_t) override { return E_FAIL; }
  HRESULT SetDataSink(const char*, uint64_t, uint8_t, const char*, wmultiavmp::IMediaDataSink*) override {
    return E_FAIL;
  }
  HRESULT GetMediaStatistic(MediaStatistic*) override { return E_FAIL; }
  HRESULT EnableReuseUdpPort(uint8_t) override { return E_FAIL; }
  HRESULT WriteMediaSample(const char*, uint8_t, const char*, const uint8_t*, uint32_t) override { return E_FAIL; }
  HRESULT SimulationLogin(const char*, uint8_t, const char*) override { return E_FAIL; }
  HRESULT FlushRecvReport(const char*) override { return E_FAIL; }
  HRESULT GetSenderNetState(uint8_t, const char*, int32_t*, int32_t*, int32_t*) override { return E_FAIL; }
  HRESULT GetReceiverStatistic(const char*, uint8_t, const char*, int32_t*, int32_t*, int32_t*, int32_t*,
                               int32_t*) override {
    return E_FAIL;
  }
  HRESULT RestartRecvMedia(const char*, const char*) override { return E_FAIL; }
  HRESULT RerequestAllRecv(uint32_t, uint32_t) override { return E_FAIL; }
  HRESULT StartRecvMediaByStream(const char*, uint8_t, const char*, const char*, uint32_t, int32_t) override {
    return E_FAIL;
  }
};

// The meeting's viewer utility with sharing over the media connection: the render
// manager it makes through the factory draws the shared desktop.
class ViewerThroughTheMeetingUtility : public ViewerMediaPath {
 protected:
  void MakeRenders() override {
    SetSS2(true);
    meetingcore::RoomSrvInfo room;
    room.bSupportJWP = 1;
    container.config.WriteRoomSrvInfo(room);
    util = std::make_unique<meetingcore::VNCViewUtil>(&container, &VncModuleFactory::Instance(),
                                                      testsupport::ClientManager());
    ASSERT_TRUE(util->IsSS2Enabled());
    ASSERT_NE(util->Init(), nullptr) << "the render manager answers the interface asked for";
    ASSERT_EQ(util->RenderManager(), util->Init());
    // Only the component itself is a screen-share render manager: what the media path
    // needs of it beyond the interface.
    renders = static_cast<vncview::CVNCRenderManager*>(
        static_cast<wmultiavmp::IVncRenderManager*>(util->RenderManager()));
    renders->AddRef();
  }
  // The view starts when the test shows it.
  void AddViewerRender() override {}
  void TearDown() override {
    ViewerMediaPath::TearDown();
    util.reset();
    SetSS2(false);
  }
  static void SetSS2(bool on) {
    IConfigCenter* centre = nullptr;
    ASSERT_EQ(testsupport::Framework()->QueryInterface(IID_IConfigCenter, reinterpret_cast<void**>(&centre)), S_OK);
    ASSERT_TRUE(centre->Set("jwp.ss2.enable", on ? "true" : "false"));
    centre->Release();
  }

  testsupport::MeetingContainerStandIn container;
  std::unique_ptr<meetingcore::VNCViewUtil> util;
  ScreenStreams media;
};

TEST_F(ViewerThroughTheMeetingUtility, TheViewShowsTheSharedDesktopAndStops) {
  std::string stream;
  uint8_t type = 0xFF;
  media.start = [&](const std::string& s, uint8_t t, uint32_t render) {
    stream = s;
    type = t;
    // The render mode is the test's: its pictures go to memory, not to a window.
    ASSERT_EQ(renders->SetRenderMode(render, 2, &pictures), S_OK);
    ASSERT_NO_FATAL_FAILURE(ConnectTo(render));
  };
  const WBASE_NOTIFY record = events.Record();
  renderId = util->StartVncView(&media, 1001, config, record);
  ASSERT_NE(renderId, 0u);
  EXPECT_EQ(stream, "1001/0");
  EXPECT_EQ(type, 0);
  ASSERT_NE(receiver, nullptr) << "the view asked for the user's screen stream";
  ASSERT_TRUE(WaitFor([&] { return pictures.Count() >= 1; }, 15000)) << ::testing::PrintToString(events.All());
  {
    std::lock_guard<std::mutex> g(pictures.lock);
    ASSERT_EQ(pictures.w, kW);
    ASSERT_EQ(pictures.h, kH);
    EXPECT_GE(LumaPsnr(*desktop, pictures.last, kW, kH), 35.0);
  }
  util->StopVncView(&media, renderId, 1001);
  EXPECT_EQ(media.stopped, std::vector<std::string>{"1001/0/0"});
  VideoRenderState state{};
  EXPECT_NE(renders->GetState(renderId, &state), S_OK) << "the render is gone";
}

}  // namespace
