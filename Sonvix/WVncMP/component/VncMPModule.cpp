#include "Sonvix/WVncMP/component/VncMPModule.h"

#include <atomic>
#include <mutex>

#include "Sonvix/WVideo/WVideo.h"
#include "Sonvix/WVncMP/IVncHostMP.h"
#include "Sonvix/WVncMP/component/VNCRenderManager.h"
#include "Sonvix/WVncMP/component/VncHostMP.h"
#include "Sonvix/WVncMP/component/VncViewMP.h"
#include "Sonvix/WVncMP/IVncViewMP.h"
#include "Sonvix/WVncMP/VncRenderManagerIds.h"
#include "Sonvix/WVncMP/desktop/SCustomDesktop.h"
#include "gantrel/framework/componentfactory.h"
#include "gantrel/framework/moduletable.h"
#include "platform/screen/MainScreen.h"
#include "platform/screen/ScreenSnapshot.h"
#include "rfb/LogWriter.h"
#include "rfb/WVncLog.h"

namespace vnchost {

namespace {

constexpr const char* kModuleVersion = "03.09.15.01";
rfb::LogWriter moduleLog("vncmp");

FRAMEWORKSDK::INonDelegatingUnknown* CreateVncHost(IUnknown* outer, IComponentFactory* factory, HRESULT* hr) {
  if (!hr) return nullptr;
  if (!factory) {
    *hr = E_FAIL;
    return nullptr;
  }
  // The desktop of this process's X display; it captures while a viewer is served or a
  // frame tap is set.
  auto desktop = std::make_unique<rfb::x11::SCustomDesktop>(nullptr);
  rfb::x11::SCustomDesktop* raw = desktop.get();
  ScreenImageSource image;
  image.size = [] {
    const platform::ScreenSize size = platform::MainScreenSize(nullptr);
    return rfb::Point(size.width, size.height);
  };
  image.copy = [](uint8_t* pixels, int width, int height) {
    return platform::GrabScreenRect(nullptr, {0, 0, width, height}, pixels, width * 4);
  };
  image.tap = [raw](void* owner, VncShareFrameCallback callback) { raw->SetPictureTap(owner, callback); };
  auto* host = new CVncHostMP(outer, factory, std::move(desktop), [raw](const rfb::Rect& r) { raw->SetRect(r); },
                              std::move(image));
  *hr = S_OK;
  return host;
}

FRAMEWORKSDK::INonDelegatingUnknown* CreateVncView(IUnknown* outer, IComponentFactory* factory, HRESULT* hr) {
  if (!hr) return nullptr;
  if (!factory) {
    *hr = E_FAIL;
    return nullptr;
  }
  *hr = S_OK;
  return new vncview::CVncViewMP(outer, factory);
}

FRAMEWORKSDK::INonDelegatingUnknown* CreateVncRenderManager(IUnknown* outer, IComponentFactory* factory,
                                                            HRESULT* hr) {
  moduleLog.info("Call Interface CVNCRenderManager::CreateInstance");
  if (!hr) return nullptr;
  *hr = S_OK;
  return new vncview::CVNCRenderManager(outer, factory);
}

const ComponentClassEntry kVncClasses[] = {
    {"VncHostMP", &CLSID_VncHostMP, nullptr, &CreateVncHost},
    {"VncViewMP", &CLSID_VncViewMP, nullptr, &CreateVncView},
    {"VNCRenderManager", &CLSID_VNCRenderManager, nullptr, &CreateVncRenderManager},
};
using VncClasses = FrameClassTable<kVncClasses>;

std::mutex g_setUpLock;
bool g_started = false;  // guarded by g_setUpLock
std::atomic<int> g_setUps{0};

void SetUpLocked(IComponentFactory* factory) {
  g_started = true;
  ++g_setUps;
  vnclog::VncModuleLogOpen(factory);
  // The AV device module may have set the video library up first, with its own log
  // callback: video lines stay with it.
  WVideo_Initialize(nullptr, nullptr, factory);
  WVideo_SetInitialized();
  vnclog::WVncLog::instance().Register();
  rfb::LogWriter::SetLogParams("*:WVNCLOG:100");
  moduleLog.info("Create WncMP Component,Version = %s.", kModuleVersion);
}

HRESULT CanUnloadNow() {
  {
    // The framework asks as it is released: the video library lets go of its services,
    // and the next creation sets the module up on the framework that makes it.
    std::lock_guard<std::mutex> hold(g_setUpLock);
    if (g_started) WVideo_Release();
    g_started = false;
  }
  const HRESULT busy = FrameCanUnloadNow();
  if (busy != S_OK) return busy;
  vnclog::VncModuleLogClose();
  return S_OK;
}

HRESULT CreateInstance(REFCLSID clsid, REFIID iid, IUnknown* outer, IComponentFactory* factory, void** out) {
  {
    std::lock_guard<std::mutex> hold(g_setUpLock);
    if (!g_started && factory) SetUpLocked(factory);
  }
  return VncClasses::Create(clsid, iid, outer, factory, out);
}

}  // namespace

HRESULT VncMPFillModuleTable(ModuleFunctionTable* table) {
  return FrameFillModuleTable(table, VncClasses::Get, CreateInstance, CanUnloadNow);
}

int VncMPModuleSetUps() { return g_setUps.load(); }

}  // namespace vnchost
