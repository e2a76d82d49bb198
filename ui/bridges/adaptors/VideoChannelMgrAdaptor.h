#pragma once
// A participant's video channels as the user interface holds them: the adaptor owns the
// core's channel manager it is given (none at first) and frees it when it gets another
// one or goes. Without a manager every question answers NO, 0 or nil (a channel's
// state 255) and every change does nothing. The operations that take or give value
// objects are built with the bridges (VideoChannelMgrAdaptorObjects.cpp), which the
// callers of those link. Main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "clientcommon/meetingcore/ConfRecords.h"
#include "platform/foundation/NSValue.h"

class VideoChannelObj;

class VideoChannelMgrAdaptor final : public NSObject {
 public:
  CVideoChannelManager* videoChannelManager() const { return m_manager.get(); }
  // Takes the manager over; the one held before is freed.
  void setVideoChannelManager(std::unique_ptr<CVideoChannelManager> manager);
  std::string description() const override;

  bool isRecvVideo(uint8_t mediaId) const;
  // Any channel received.
  bool isRecvVideo() const;
  // Nothing when the object does not convert.
  void addChannel(const VideoChannelObj* channel);
  void rmvChannel(uint8_t mediaId);
  void operateAllChannel(int32_t /*operation*/) {}
  void clear();
  void clearStateDone(uint64_t userId);
  bool motifyChannel(uint8_t mediaId, const VideoChannelObj* channel);
  // Fills the object from what the manager answers, also when it has no such channel.
  bool getChannel(uint8_t mediaId, VideoChannelObj* channel) const;
  // 255 when there is no such channel.
  uint8_t getChannelState(uint8_t mediaId) const;
  bool setChannelState(uint8_t mediaId, uint8_t state);
  bool setChannelDevIndex(uint8_t mediaId, int32_t index);
  bool hasStateDone() const;
  uint32_t getChannelCount() const;
  void setCurVirtualDev(int32_t device);
  int32_t getCurVirtualDev() const;
  // Media id -> VideoChannelObj; nil without a manager or when a channel does not convert.
  std::shared_ptr<NSMutableDictionary> getChannelMap() const;
  bool hasVideo() const;

 private:
  std::unique_ptr<CVideoChannelManager> m_manager;
};
