#pragma once
// The meeting's media processor ("MultiAVMP") and its login on the access connection.
// The AV share component holds it by shared pointer and shares it with the meeting's
// application share; the last holder's release lets the media processor go.
// CallStreamLink is the call on the assistant link that the media stream manager makes
// when it goes: without a link it answers 1 and does nothing.
//
// Threads: the meeting pump's thread.
#include <cstdint>
#include <memory>

#include "gantrel/framework/frameunknown.h"

class IMultiAVMP;
class IComponentFactory;
namespace wmultiavmp {
class IMediaDataSink;
}
namespace sonvix {
class IJwpConnection;
}
namespace commonutil {
class AppMsgPump;
}
struct WBASE_NOTIFY;

namespace meetingcore {

class IMeetingDataContainer;
class StreamMsgProcessor;

// The message the media processor's login result arrives as.
inline constexpr uint32_t kMsgAVMPNotify = 1004;

class AVShareUtil {
 public:
  AVShareUtil() = default;
  virtual ~AVShareUtil();
  AVShareUtil(const AVShareUtil&) = delete;
  AVShareUtil& operator=(const AVShareUtil&) = delete;

  // Creates the media processor with the factory and initialises it with the five
  // arguments; 0 at once when one is held, 1 without a factory, else the failing result
  // (logged, nothing kept).
  virtual HRESULT Init(IComponentFactory* factory, sonvix::IJwpConnection* connection, IUnknown* audioDevice,
                       IUnknown* videoRenderManager, IUnknown* vncRenderManager, void* configCenter);
  virtual void Release();
  // With a connection, posts the login result (1004) to the handler id and answers true;
  // false (logged) without one. The container and descriptor are unused. The media
  // processor's own login is not built yet: the result posted is a failure (value 0).
  virtual bool Login(IMeetingDataContainer* container, const WBASE_NOTIFY* callback,
                     sonvix::IJwpConnection* connection, commonutil::AppMsgPump* pump, uint32_t handlerId);
  virtual void Logout() {}

  IMultiAVMP* MultiAVMP() const { return m_media; }
  static bool HasMultiAVMP(const std::shared_ptr<AVShareUtil>& util) { return util && util->m_media; }

  static int CallStreamLink(std::shared_ptr<StreamMsgProcessor> link, uint32_t request, uint32_t first,
                            uint32_t second);

 private:
  IMultiAVMP* m_media = nullptr;  // one reference
};

// One operation of a shared utility's media processor each, with the user id and the
// media id byte as the decimal texts the processor keys its streams by. Each answers the
// operation's result, or 1 without a utility or media processor, and drops its copy of
// the shared pointer before it returns.
namespace AVMPCall {
HRESULT AddSource(std::shared_ptr<AVShareUtil> util, uint8_t mediaType, uint8_t mediaId, IUnknown* source,
                  int32_t sessionType);
HRESULT RemoveSource(std::shared_ptr<AVShareUtil> util, uint8_t mediaType, uint8_t mediaId);
HRESULT EnableWinSizeAdaptive(std::shared_ptr<AVShareUtil> util, uint8_t mediaType, uint8_t mediaId, bool on);
HRESULT StartRecvMedia2(std::shared_ptr<AVShareUtil> util, uint32_t userId, uint8_t mediaType, uint8_t mediaId,
                        uint32_t renderId, int32_t kind);
HRESULT StopRecvMedia(std::shared_ptr<AVShareUtil> util, uint32_t userId, uint8_t mediaType, uint8_t mediaId);
HRESULT PauseRecvMedia(std::shared_ptr<AVShareUtil> util, uint32_t userId, uint8_t mediaType, uint8_t mediaId,
                       bool pause);
HRESULT SetDataSink(std::shared_ptr<AVShareUtil> util, uint32_t userId, uint64_t userValue, uint8_t mediaType,
                    uint8_t mediaId, wmultiavmp::IMediaDataSink* sink);
}  // namespace AVMPCall

}  // namespace meetingcore
