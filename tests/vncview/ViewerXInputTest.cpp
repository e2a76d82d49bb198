// The window's input through the viewer, the relay fixture and the real host into the
// host's Xvfb display: xdotool reads where the pointer went and an xev window the keys
// it got; with the pointer not granted by the view's configuration nothing moves.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "Sonvix/WVncMP/component/VncHostMP.h"
#include "Sonvix/WVncMP/component/VncViewMP.h"
#include "Sonvix/WVncMP/desktop/SCustomDesktop.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFramework.h"
#include "tests/support/VncRelay.h"
#include "tests/support/XvfbServer.h"
#include "tests/vncview/ViewerTestSupport.h"

namespace {

using namespace viewertest;

constexpr uint16_t kXApp = 64;
constexpr uint32_t kXHost = 3101, kXViewer = 3202, kXCheck = 0x51DE;
const uint8_t kXId[16] = {7, 7, 7, 7, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};

std::string XShell(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen((command + " 2>/dev/null < /dev/null").c_str(), "r");
  if (!pipe) return out;
  char buf[256];
  size_t n = 0;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
  ::pclose(pipe);
  return out;
}

// "X=..\nY=.." of the display's pointer.
std::string XPointer(const std::string& display) {
  const std::string out = XShell("DISPLAY=" + display + " timeout 10 xdotool getmouselocation --shell");
  const size_t second = out.find('\n', out.find('\n') + 1);
  return second == std::string::npos ? out : out.substr(0, second);
}

class ViewerXInput : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(xvfb.display().empty());
    ASSERT_NE(relay.Start(kXApp), 0);
    relay.SetHostLoginReply(0, 1);
    auto desktop = std::make_unique<rfb::x11::SCustomDesktop>(xvfb.display().c_str());
    rfb::x11::SCustomDesktop* raw = desktop.get();
    host = new vnchost::CVncHostMP(nullptr, nullptr, std::move(desktop), [raw](const rfb::Rect& r) { raw->SetRect(r); });
    host->AddRef();
    WBASE_NOTIFY none;
    none.nNotifyMode = 0;
    ASSERT_EQ(host->Initialize(testsupport::ClientManager(), &none, nullptr, nullptr), S_OK);
    hostConfig.bShareSound = 0;
    hostConfig.bAcceptPointerEvent = 1;
    hostConfig.bAcceptKeyboardEvent = 1;
    GUID guid;
    std::memcpy(&guid, kXId, sizeof guid);
    ASSERT_EQ(host->StartHost(guid, kXHost, kXCheck, kXApp, relay.AddrLink().c_str(), &hostConfig), S_OK);
    ASSERT_TRUE(WaitFor([&] { return host->HasConnection(); }, 10000));
    viewer = NewViewer();
    const WBASE_NOTIFY record = events.Record();
    ASSERT_EQ(viewer->Initialize(testsupport::ClientManager(), &record), S_OK);
    viewer->SetRenderCallback(2, &pictures);
  }
  void TearDown() override {
    if (viewer) {
      viewer->StopView();
      viewer->Release();
    }
    if (host) {
      host->StopHost();
      host->Release();
    }
  }
  void StartView() {
    GUID guid;
    std::memcpy(&guid, kXId, sizeof guid);
    ASSERT_EQ(viewer->StartView(guid, kXViewer, kXHost, kXCheck, kXApp, relay.AddrLink().c_str(), &config), S_OK);
    // The first picture: the RFB opening is over and the connection takes input.
    ASSERT_TRUE(WaitFor([&] { return pictures.Count() >= 1; }, 15000)) << ::testing::PrintToString(events.All());
  }

  testsupport::XvfbServer xvfb{std::to_string(kW) + "x" + std::to_string(kH) + "x24"};
  testsupport::VncRelay relay{testsupport::Framework()};
  vnchost::CVncHostMP* host = nullptr;
  vnchost::VncHostConfig hostConfig;
  vncview::CVncViewMP* viewer = nullptr;
  VncViewState config;
  Events events;
  PictureSink pictures;
  testsupport::TempDir dir;
};

TEST_F(ViewerXInput, PointerAndKeysReachTheHostsDisplay) {
  // An xev window at the top left; with no window manager the keys go to the window
  // under the pointer.
  const std::string log = dir / "xev.txt";
  testsupport::ChildProcess xev({"stdbuf", "-oL", "xev", "-display", xvfb.display(), "-geometry", "160x120+0+0",
                                 "-name", "viewer-keys", "-event", "keyboard"},
                                log);
  ASSERT_TRUE(xev.Started());
  ASSERT_TRUE(WaitFor(
      [&] { return !XShell("DISPLAY=" + xvfb.display() + " timeout 5 xdotool search --name viewer-keys").empty(); },
      10000));
  config.bSendPointerEvent = 1;
  config.bSendKeyboardEvent = 1;
  ASSERT_NO_FATAL_FAILURE(StartView());

  viewer->PointerEvent(rfb::Point(230, 170), 0);
  EXPECT_TRUE(WaitFor([&] { return XPointer(xvfb.display()) == "X=230\nY=170"; }, 8000)) << XPointer(xvfb.display());
  viewer->PointerEvent(rfb::Point(40, 30), 0);
  ASSERT_TRUE(WaitFor([&] { return XPointer(xvfb.display()) == "X=40\nY=30"; }, 8000)) << XPointer(xvfb.display());
  viewer->KeyEvent(0x71, true);  // q
  viewer->KeyEvent(0x71, false);
  EXPECT_TRUE(testsupport::WaitForFileText(log, "keysym 0x71, q", 8000)) << testsupport::ReadFile(log);
  EXPECT_TRUE(testsupport::WaitForFileText(log, "KeyRelease", 8000)) << testsupport::ReadFile(log);
}

TEST_F(ViewerXInput, WithThePointerNotSentNothingMoves) {
  config.bSendPointerEvent = 1;
  ASSERT_NO_FATAL_FAILURE(StartView());
  viewer->PointerEvent(rfb::Point(61, 43), 0);
  ASSERT_TRUE(WaitFor([&] { return XPointer(xvfb.display()) == "X=61\nY=43"; }, 8000)) << XPointer(xvfb.display());
  // The view's configuration takes the pointer away: the next moves go nowhere.
  config.bSendPointerEvent = 0;
  ASSERT_EQ(viewer->SetConfig(&config), S_OK);
  VncViewState current;
  ASSERT_TRUE(WaitFor([&] { return viewer->GetViewState(&current) == S_OK && current.bSendPointerEvent == 0; }));
  viewer->PointerEvent(rfb::Point(250, 200), 1);
  viewer->PointerEvent(rfb::Point(10, 200), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(XPointer(xvfb.display()), "X=61\nY=43");
}

}  // namespace
