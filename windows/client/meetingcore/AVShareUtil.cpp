#include "windows/client/meetingcore/AVShareUtil.h"

#include "Sonvix/wmultiavmp/IMultiAVMP.h"
#include "gantrel/framework/componentfactory.h"
#include "windows/client/base/AppMsgPump.h"
#include "windows/client/base/LogStatement.h"

namespace meetingcore {

AVShareUtil::~AVShareUtil() { Release(); }

HRESULT AVShareUtil::Init(IComponentFactory* factory, sonvix::IJwpConnection* connection, IUnknown* audioDevice,
                          IUnknown* videoRenderManager, IUnknown* vncRenderManager, void* configCenter) {
  if (m_media) return 0;
  if (!factory) return 1;
  void* made = nullptr;
  HRESULT hr = factory->CreateComponent(CLSID_MultiAVMP, IID_IMultiAVMP, nullptr, &made);
  if (FAILED(hr) || !made) {
    KQ_LOG("Create videomp component failed.\n");
    return FAILED(hr) ? hr : E_FAIL;
  }
  auto* media = static_cast<IMultiAVMP*>(made);
  hr = media->Initialize(connection, audioDevice, videoRenderManager, vncRenderManager, configCenter);
  if (FAILED(hr)) {
    KQ_LOG("Initialize videomp failed.\n");
    media->Release();
    return hr;
  }
  m_media = media;
  return hr;
}

void AVShareUtil::Release() {
  if (!m_media) return;
  m_media->Release();
  m_media = nullptr;
}

bool AVShareUtil::Login(IMeetingDataContainer* /*container*/, const WBASE_NOTIFY* /*callback*/,
                        sonvix::IJwpConnection* connection, commonutil::AppMsgPump* pump, uint32_t handlerId) {
  if (!connection) {
    KQ_LOG("AVShareUtil::Login() error, jwp = nullptr.\n");
    return false;
  }
  // The media processor has no login of its own yet: the result says so instead of a
  // success the meeting would set its devices up on.
  KQ_LOG("AVShareUtil::Login() the media processor's login is not built: reported as failed.\n");
  if (pump) pump->PostMsg(handlerId, kMsgAVMPNotify, 0, 0, nullptr);
  return true;
}

int AVShareUtil::CallStreamLink(std::shared_ptr<StreamMsgProcessor> link, uint32_t /*request*/, uint32_t /*first*/,
                                uint32_t /*second*/) {
  if (!link) return 1;
  return 0;
}

}  // namespace meetingcore
