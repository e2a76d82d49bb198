/*
 * Holds the media processor for the AV share component and carries the calls to it. Init creates
 * and initialises the processor, Release lets it go, and in between the AVMPCall functions forward
 * to it. They turn user and media ids into decimal text and take the util as a shared pointer by
 * value, which keeps it alive for the length of the call. Without a processor they answer 1, which
 * is not a failure code, so a caller that needs to know must ask separately whether there is one.
 */
#include "windows/client/meetingcore/AVShareUtil.h"

#include <string>

#include "Sonvix/wmultiavmp/IMultiAVMP.h"
#include "gantrel/framework/componentfactory.h"
#include "windows/client/base/AppMsgPump.h"
#include "windows/client/base/LogStatement.h"

namespace meetingcore {

AVShareUtil::~AVShareUtil() { Release(); }

// Does its work once: while a processor is held, a further call returns 0 and ignores its
// arguments, so Release must come first to use another connection or device. A missing factory
// gives 1, which FAILED does not report as an error.
HRESULT AVShareUtil::Init(IComponentFactory* factory, sonvix::IJwpConnection* connection, IUnknown* audioDevice,
                          IUnknown* videoRenderManager, IUnknown* vncRenderManager, void* configCenter) {
  if (m_media) return 0;
  if (!factory) return 1;
  void* made = nullptr;
  HRESULT hr = factory->CreateComponent(CLSID_MultiAVMP, IID_IMultiAVMP, nullptr, &made);
  // The pointer is tested as well as the code, because a success code with nothing made would
  // otherwise lead to a call through null.
  if (FAILED(hr) || !made) {
    KQ_LOG("Create videomp component failed.\n");
    return FAILED(hr) ? hr : E_FAIL;
  }
  auto* media = static_cast<IMultiAVMP*>(made);
  hr = media->Initialize(connection, audioDevice, videoRenderManager, vncRenderManager, configCenter);
  if (FAILED(hr)) {
    KQ_LOG("Initialize videomp failed.\n");
    // The new object is still known only to this method, so it has to be released here. m_media
    // stays null, and Init can be tried again.
    media->Release();
    return hr;
  }
  // Stored only after Initialize has succeeded, so the util does not hold a processor that is half
  // set up.
  m_media = media;
  return hr;
}

// May be called repeatedly: the pointer is cleared after the first time, so the destructor finds
// nothing left to do after an explicit release.
void AVShareUtil::Release() {
  if (!m_media) return;
  m_media->Release();
  m_media = nullptr;
}

bool AVShareUtil::Login(IMeetingDataContainer* /*container*/, const WBASE_NOTIFY* /*callback*/,
                        sonvix::IJwpConnection* connection, commonutil::AppMsgPump* pump, uint32_t handlerId) {
  // Without a connection no message is posted; the caller learns of the failure from the answer
  // alone. A missing pump, by contrast, still gives true.
  if (!connection) {
    KQ_LOG("AVShareUtil::Login() error, jwp = nullptr.\n");
    return false;
  }
  // The processor rides the access connection it was initialised with and has no login
  // of its own: with a connection it stands ready, which the component takes as success.
  if (pump) pump->PostMsg(handlerId, kMsgAVMPNotify, 1, 0, nullptr);
  return true;
}

int AVShareUtil::CallStreamLink(std::shared_ptr<StreamMsgProcessor> link, uint32_t /*request*/, uint32_t /*first*/,
                                uint32_t /*second*/) {
  if (!link) return 1;
  return 0;
}

namespace AVMPCall {

namespace {

// Calls the processor with the util's reference dropped afterwards, before returning.
template <class Call>
HRESULT WithProcessor(std::shared_ptr<AVShareUtil>& util, Call&& call) {
  // The raw pointer is good only while util holds its reference, so the call must finish and its
  // result be kept before the reset. util is the wrapper's own by-value copy: the reset leaves the
  // component's pointer alone, but if this was the last reference the util, and with it the
  // processor, goes here.
  IMultiAVMP* media = util ? util->MultiAVMP() : nullptr;
  const HRESULT result = media ? call(media) : 1;
  util.reset();
  return result;
}

}  // namespace

HRESULT AddSource(std::shared_ptr<AVShareUtil> util, uint8_t mediaType, uint8_t mediaId, IUnknown* source,
                  int32_t sessionType) {
  // to_string widens the byte to int, so media id 240 becomes the text "240" and not a character.
  // The string lives until the wrapper returns, which covers the call that uses its c_str.
  const std::string id = std::to_string(mediaId);
  return WithProcessor(util, [&](IMultiAVMP* media) { return media->AddSource(mediaType, id.c_str(), source, sessionType); });
}

HRESULT RemoveSource(std::shared_ptr<AVShareUtil> util, uint8_t mediaType, uint8_t mediaId) {
  const std::string id = std::to_string(mediaId);
  return WithProcessor(util, [&](IMultiAVMP* media) { return media->RemoveSource(mediaType, id.c_str()); });
}

HRESULT EnableWinSizeAdaptive(std::shared_ptr<AVShareUtil> util, uint8_t mediaType, uint8_t mediaId, bool on) {
  const std::string id = std::to_string(mediaId);
  return WithProcessor(util,
                       [&](IMultiAVMP* media) { return media->EnableWinSizeAdaptive(mediaType, id.c_str(), on ? 1 : 0); });
}

// For video renderId is the view's render, while for audio RecvAudio passes the id of the mixing
// source in the same place.
HRESULT StartRecvMedia2(std::shared_ptr<AVShareUtil> util, uint32_t userId, uint8_t mediaType, uint8_t mediaId,
                        uint32_t renderId, int32_t kind) {
  KQ_LOG("AVMPCall::StartRecvMedia2 remoteUser:%d,mediaType:%d,mediaID:%d,dwRenderID:%d,eType:%d.\n", int(userId),
         int(mediaType), int(mediaId), int(renderId), int(kind));
  const std::string user = std::to_string(userId), id = std::to_string(mediaId);
  return WithProcessor(util, [&](IMultiAVMP* media) {
    return media->StartRecvMedia(user.c_str(), mediaType, id.c_str(), renderId, kind);
  });
}

HRESULT StopRecvMedia(std::shared_ptr<AVShareUtil> util, uint32_t userId, uint8_t mediaType, uint8_t mediaId) {
  KQ_LOG("AVMPCall::StopRecvMedia remoteUser:%d,mediaType:%d,mediaID:%d.\n", int(userId), int(mediaType),
         int(mediaId));
  const std::string user = std::to_string(userId), id = std::to_string(mediaId);
  return WithProcessor(util, [&](IMultiAVMP* media) { return media->StopRecvMedia(user.c_str(), mediaType, id.c_str()); });
}

// One call for both directions: pause false lets the stream run on.
HRESULT PauseRecvMedia(std::shared_ptr<AVShareUtil> util, uint32_t userId, uint8_t mediaType, uint8_t mediaId,
                       bool pause) {
  const std::string user = std::to_string(userId), id = std::to_string(mediaId);
  return WithProcessor(util, [&](IMultiAVMP* media) {
    return media->PauseRecvMedia(user.c_str(), mediaType, id.c_str(), pause ? 1 : 0);
  });
}

// The sink goes on as a plain pointer and no reference is taken here, so its lifetime is the
// caller's concern. userValue is passed as a number, unlike the ids.
HRESULT SetDataSink(std::shared_ptr<AVShareUtil> util, uint32_t userId, uint64_t userValue, uint8_t mediaType,
                    uint8_t mediaId, wmultiavmp::IMediaDataSink* sink) {
  const std::string user = std::to_string(userId), id = std::to_string(mediaId);
  return WithProcessor(util, [&](IMultiAVMP* media) {
    return media->SetDataSink(user.c_str(), userValue, mediaType, id.c_str(), sink);
  });
}

}  // namespace AVMPCall

}  // namespace meetingcore
