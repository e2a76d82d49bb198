/*
 * Routes the frames of one context by the triple of user, media kind and media id. AddInputStream
 * books a sink under that triple and, for kinds other than raw pictures, gives it the user's
 * shared play clock. OnMediaData maps the type byte to a kind, looks the triple up and runs the
 * sink while still holding the lock.
 */
#include "windows/assistant/streammanager/KQProtocol.h"

#include "base/wtypes.h"
#include "windows/assistant/AssistantLog.h"

namespace streammanager {

using kelpdesk::AssistantLog;

uint8_t MediaKindOf(uint8_t typeByte, uint8_t mediaId) {
  if (typeByte == 1 && mediaId == 240) return 4;
  if (typeByte == 1 && mediaId == 253) return 7;
  if (typeByte == 2 && mediaId == 240) return 5;
  return typeByte;
}

KQProtocol::~KQProtocol() { AssistantLog("Destroy KQProtocol by context: %d \n", m_contextHandle); }

// The session manager is only tested for null; the context handle and the factory are what is
// kept.
int32_t KQProtocol::Init(int32_t contextHandle, IComponentFactory* factory, ISessionManager2* sessions) {
  if (factory == nullptr || sessions == nullptr) {
    AssistantLog("KQProtocol::Init failed, param is NULL.\n");
    return E_FAIL;
  }
  m_contextHandle = contextHandle;
  m_factory = factory;
  return 0;
}

uint16_t KQProtocol::AddInputStream(const MediaInputDesc* desc, IKQMediaSink* sink) {
  if (desc == nullptr || sink == nullptr) return kNoInput;
  AssistantLog("KQProtocol::AddInputStream user id: %d, media type: %d, media id: %d.\n", desc->userId,
               desc->mediaKind, desc->mediaId);
  WBASELIB::WAutoLock guard(&m_lock);
  if (FindLocked(desc->userId, desc->mediaKind, desc->mediaId) != nullptr) {
    AssistantLog("KQProtocol::AddInputStream this stream is already booked, user id: %d, media type: %d, media id: %d.\n",
                 desc->userId, desc->mediaKind, desc->mediaId);
    return kAlreadyBooked;
  }
  // The description is copied, but the sink stays a plain pointer owned by the caller.
  m_bookings.push_back({*desc, sink});
  if (desc->mediaKind == 3 || desc->mediaKind == 6) return 0;
  std::shared_ptr<CAVPlaySyncTime>& clock = m_clocks[desc->userId];
  // The lookup above has just made an empty entry for a user's first such stream; that user's
  // later bookings find this clock again.
  if (!clock) clock = std::make_shared<CAVPlaySyncTime>(m_tick);
  sink->SetSyncTimer(clock.get());
  return 0;
}

void KQProtocol::ResetRawFrameCounts() {
  WBASELIB::WAutoLock guard(&m_lock);
  for (const Booking& booking : m_bookings) booking.sink->ResetRawFrameCount();
}

void KQProtocol::RemoveInputStream(const MediaInputDesc* desc) {
  if (desc == nullptr) return;
  {
    // OnMediaData holds the same lock while a sink runs, so a removal from another thread waits
    // here until the current frame is done.
    WBASELIB::WAutoLock guard(&m_lock);
    for (auto it = m_bookings.begin(); it != m_bookings.end(); ++it) {
      if (it->desc.userId == desc->userId && it->desc.mediaKind == desc->mediaKind &&
          it->desc.mediaId == desc->mediaId) {
        m_bookings.erase(it);
        // A triple is booked at most once, so the search ends here, before the erased iterator
        // would be advanced.
        break;
      }
    }
  }
  AssistantLog("KQProtocol::RemoveInputStream Stop recv media type:%d,user:%d", desc->mediaKind, desc->userId);
}

IKQMediaSink* KQProtocol::FindInputStream(const MediaInputDesc* desc) {
  if (desc == nullptr) return nullptr;
  WBASELIB::WAutoLock guard(&m_lock);
  return FindLocked(desc->userId, desc->mediaKind, desc->mediaId);
}

// The caller holds m_lock.
IKQMediaSink* KQProtocol::FindLocked(uint32_t userId, uint8_t kind, uint8_t mediaId) {
  for (const Booking& booking : m_bookings) {
    if (booking.desc.mediaId == mediaId && booking.desc.mediaKind == kind && booking.desc.userId == userId) {
      return booking.sink;
    }
  }
  return nullptr;
}

void KQProtocol::OnMediaData(uint8_t typeByte, uint8_t mediaId, const uint8_t* data, uint32_t length, uint32_t userId,
                             uint16_t sizeLow, uint16_t sizeHigh) {
  // A raw type byte of 4, 5 or 7 is refused because it would pass unchanged as a mapped kind: kind
  // 5 may only come from type 2 with id 240.
  if (typeByte != 1 && typeByte != 2 && typeByte != 3 && typeByte != 6) return;
  const uint8_t kind = MediaKindOf(typeByte, mediaId);
  WBASELIB::WAutoLock guard(&m_lock);
  if (IKQMediaSink* sink = FindLocked(userId, kind, mediaId)) sink->OnMediaData(kind, data, length, sizeLow, sizeHigh);
}

std::shared_ptr<CAVPlaySyncTime> KQProtocol::ClockOf(uint32_t userId) {
  WBASELIB::WAutoLock guard(&m_lock);
  const auto it = m_clocks.find(userId);
  // The caller shares ownership, so the clock stays valid even after the protocol object is gone.
  return it == m_clocks.end() ? nullptr : it->second;
}

}  // namespace streammanager
