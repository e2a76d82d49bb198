#pragma once
// What a receiver hands to the audio device and to a render manager for one played
// stream: the A/V synchronisation clock, the sink of reports that travel back to the
// stream's source, and the sink of render events. The media processor implements them;
// the devices call them on their own threads.
#include <cstdint>

// The play-out clock of one participant: a media time in ms that runs on from the tick
// at which it was set, at a speed. Other names for the same slots: SetPlayTime, GetPlayTime,
// SetRate, GetRate.
class IPlaySyncTime {
 public:
  virtual int32_t SetTime(uint32_t mediaTime) = 0;
  virtual uint32_t GetTime() = 0;
  // A new speed re-anchors the clock at the time it shows now, so it does not jump.
  virtual int32_t SetSpeed(double speed) = 0;
  virtual double GetSpeed() = 0;
  // The tick at which the time was last set; 0 while unset.
  virtual uint32_t GetBaseTick() = 0;
  virtual int32_t Reset() = 0;

 protected:
  ~IPlaySyncTime() = default;
};

class IReversedDataCb {
 public:
  virtual int32_t OnReverseTimestamp(uint32_t timestamp, uint32_t bufferDelay, uint32_t value, uint32_t unused1,
                                     uint32_t unused2) = 0;
  virtual int32_t OnReverseKeyframeRequest() = 0;

 protected:
  ~IReversedDataCb() = default;
};

// Render events (0 first decoded frame, 1 first rendered frame, 2 render failure) and,
// for screen sharing, the viewer's input data.
class ICommonDataSink {
 public:
  virtual int32_t OnCommonData(uint32_t unused, const uint8_t* data, uint32_t length) = 0;
  virtual int32_t OnRenderEvent(uint32_t event, int32_t flag) = 0;

 protected:
  ~ICommonDataSink() = default;
};

// Receiver of playback stall reports of one stream (the media distribution reporter's
// stall operation): key, media kind (1 audio), start tick, duration ms, flag.
class ICartonStatsSink {
 public:
  virtual int32_t OnCartonStats(const char* key, uint8_t mediaKind, uint32_t startTick, uint32_t durationMs,
                                uint8_t flag) = 0;

 protected:
  ~ICartonStatsSink() = default;
};
