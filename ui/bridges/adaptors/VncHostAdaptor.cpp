#include "ui/bridges/adaptors/VncHostAdaptor.h"

#include "clientcommon/meetingcore/CConfDataContainer.h"
#include "ui/foundation/models/VNCViewConfigObj.h"

namespace {

// The fourteen flags, in record order.
template <class Visit>
void EachFlag(Visit visit) {
  using R = vnchost::VncHostConfig;
  using O = VncHostConfigObj;
  visit(&R::bAcceptKeyboardEvent, &O::bAcceptKeyboardEvent);
  visit(&R::bAcceptPointerEvent, &O::bAcceptPointerEvent);
  visit(&R::bAcceptClipboard, &O::bAcceptClipboard);
  visit(&R::bSendClipboard, &O::bSendClipboard);
  visit(&R::bDisableLocalInputs, &O::bDisableLocalInputs);
  visit(&R::bRemoveWallpaper, &O::bRemoveWallpaper);
  visit(&R::bRemovePattern, &O::bRemovePattern);
  visit(&R::bDisableEffects, &O::bDisableEffects);
  visit(&R::bUseCaptureBlt, &O::bUseCaptureBlt);
  visit(&R::bUseCopyRect, &O::bUseCopyRect);
  visit(&R::bPollConsoleWindows, &O::bPollConsoleWindows);
  visit(&R::bSupportsLocalCursor, &O::bSupportsLocalCursor);
  visit(&R::bSupportsDesktopResize, &O::bSupportsDesktopResize);
  visit(&R::bUseMirrorDriver, &O::bUseMirrorDriver);
}

}  // namespace

VncHostAdaptor::Hosts VncHostAdaptor::Hosts::container() {
  Hosts hosts;
  hosts.start = [](vnchost::VncHostConfig& config) -> IVncHostMP* {
    CConfDataContainer* container = CConfDataContainer::GetInstance();
    return container ? container->StartVncHost(&config) : nullptr;
  };
  hosts.stop = [] {
    if (CConfDataContainer* container = CConfDataContainer::GetInstance()) container->StopVncHost();
  };
  return hosts;
}

bool VncHostAdaptor::CPPTOOC(const vnchost::VncHostConfig& record, VncHostConfigObj* object) {
  if (!object) return false;
  object->nShareMode = record.nShareMode;
  object->rcShare =
      RectFromViewerRect(ViewerRect{record.rcShare[0], record.rcShare[1], record.rcShare[2], record.rcShare[3]});
  object->dwSharedProcessId = record.dwSharedProcessID;
  object->hSharedWnd = record.hSharedWnd;
  EachFlag([&](auto field, auto property) { object->*property = record.*field != 0; });
  object->nQualityBias = record.nQualityBias;
  return true;
}

bool VncHostAdaptor::OCTOCPP(const VncHostConfigObj* object, vnchost::VncHostConfig* record) {
  if (!object || !record) return false;
  record->nShareMode = object->nShareMode;
  const ViewerRect edges = ViewerRectFromRect(object->rcShare);
  record->rcShare[0] = edges.left;
  record->rcShare[1] = edges.top;
  record->rcShare[2] = edges.right;
  record->rcShare[3] = edges.bottom;
  record->dwSharedProcessID = object->dwSharedProcessId;
  record->hSharedWnd = object->hSharedWnd;
  EachFlag([&](auto field, auto property) { record->*field = object->*property ? 1 : 0; });
  record->nQualityBias = object->nQualityBias;
  return true;
}

int64_t VncHostAdaptor::startVncHost(const VncHostConfigObj* config) {
  vnchost::VncHostConfig record;
  if (!OCTOCPP(config, &record) || !m_hosts.start) return 0;
  m_host = m_hosts.start(record);
  return m_host ? 1 : 0;
}

void VncHostAdaptor::stopVncHost() {
  if (m_host && m_hosts.stop) m_hosts.stop();
  m_host = nullptr;
}

int64_t VncHostAdaptor::setConfig(const VncHostConfigObj* config) {
  vnchost::VncHostConfig record;
  if (!m_host || !OCTOCPP(config, &record)) return 0;
  return m_host->SetHostConfig(&record);
}

bool VncHostAdaptor::getConfig(VncHostConfigObj* config) {
  if (!m_host) return false;
  vnchost::VncHostConfig record{};
  m_host->GetHostInfo(&record);
  return CPPTOOC(record, config);
}
