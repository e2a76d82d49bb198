#pragma once
// The back end of one recording, as CConfRecorder drives it. Slot order is the
// declaration order.
#include <cstdint>
#include <string>

class CRecordStreamMgr;

class CConfRecorderInstance {
 public:
  virtual ~CConfRecorderInstance() = default;
  virtual void Reserved1() {}
  virtual void SetLocalAudioState(bool on) = 0;
  virtual void OnUserAudioSource(uint32_t userId, uint8_t mediaType, uint8_t mediaId, bool add) = 0;
  virtual void Reserved2() {}
  virtual uint32_t GetState() = 0;
  virtual void Stop() = 0;
  // 1 recording, 0 failed, -1 the screen recorder refused.
  virtual int32_t Start() = 0;
  virtual void Pause() = 0;
  virtual void Resume() = 0;
  virtual uint64_t GetRecordTime() = 0;
  virtual std::string GetRecordFileName() = 0;
  virtual void SetMixFlag(bool mix) = 0;
  // Stops and forgets the stream list.
  virtual void Uninit() = 0;
  virtual void SetRecordStreamMgr(CRecordStreamMgr* streams) = 0;
  // A stream's data from the media processor's thread.
  virtual void OnUserAudioData(uint8_t mediaType, uint8_t mediaId, const uint8_t* data, uint32_t length,
                               uint32_t userId) = 0;
};
