/*
 * Declares the contracts between the QoS objects and the media pipeline around them. A user gives
 * a client or the server its callbacks through SetCallback, then feeds it through the Write calls.
 * On the sending side samples go in and packets come out through IAVQosMsgCallback, while network
 * events reach the encoder side through IAVQosClientSCallback. On the receiving side data units go
 * in and repaired samples come out through IAVQosSampleCallback. The server takes packets together
 * with the ids of their origin and handles its receivers by id. Callers and implementers must be
 * built from the same declaration order, since a method inserted in the middle shifts the slots
 * after it.
 */
#pragma once
// The interfaces every QoS client and server is built on and the callbacks through
// which the library reaches its users. Slot order is the declaration order. Callbacks
// and observers are plain pointers the library never frees; they must outlive the
// object they are given to.
#include <cstdint>
#include <string>

#include "Sonvix/avqostransfer/QosState.h"
#include "base/WFlexBuffer.h"
#include "base/wtypes.h"

// The top bit is set, so the value is negative as an HRESULT and FAILED reports it as an error.
constexpr HRESULT E_NOTIMPL = HRESULT(0x80004001u);

// A pooled buffer of the sender's paced queue, filled by the packet writer.
class MediaSenderPacketBuffer : public WBASELIB::WFlexBuffer {
 public:
  using WBASELIB::WFlexBuffer::WFlexBuffer;
  // Values start at 1, so the field's initial 0 means that no kind has been set yet.
  enum Kind : uint32_t { kQosData = 1, kMediaSegment = 2, kFecPacket = 3, kProbe = 4, kRetransmission = 5 };
  uint32_t payloadLength = 0;
  uint32_t kind = 0;
  // Sixteen bits wide, so 65535 is followed by 0, and order has to be judged by wrapped difference
  // rather than by plain comparison.
  uint16_t sequence = 0;
};

// Packets the library sends (implemented by the media sender and receiver).
class IAVQosMsgCallback {
 public:
  // The packet is lent as a pointer and a length. The two ids at the end name the channel and
  // session it concerns, an order the other packet callbacks with ids share.
  virtual HRESULT OnQosData(const uint8_t* packet, uint32_t length, uint32_t channelId, uint32_t sessionId) = 0;
  virtual HRESULT OnDataUnit(int32_t mediaType, const uint8_t* packet, uint32_t length, uint32_t channelId,
                             uint32_t sessionId) = 0;
  virtual HRESULT OnP2pRttMsg(const char* streamId, uint32_t delayMs, uint16_t bufferDelay, uint8_t hopCount,
                              const uint16_t* hopValues, uint32_t hopCountValues, const char* text, uint8_t value) = 0;
  virtual HRESULT OnRelaySample(int32_t mediaType, const uint8_t* sample, uint32_t length, bool keyFlag,
                                uint32_t channelId, uint32_t sessionId) = 0;
  virtual uint32_t GetPacketHeadroom() = 0;
  // Chooses between two ways out: finished packets passed to OnDataUnit, or pooled buffers taken
  // with GetDataUnitBuffer, filled, and handed back through SendDataUnitBuffer.
  virtual bool UsePacedSend() = 0;
  virtual MediaSenderPacketBuffer* GetDataUnitBuffer() = 0;
  virtual void SendDataUnitBuffer(MediaSenderPacketBuffer* buffer) = 0;
  virtual void OnMediaProtocolVersionChange(int32_t version) = 0;
  virtual void OnTemporalSvcChanged(int32_t flag) = 0;

 protected:
  // Protected and not virtual, so deleting through this interface does not compile; the
  // implementing object stays with its owner.
  ~IAVQosMsgCallback() = default;
};

// Events for the sending pipeline (implemented by the media sender).
class IAVQosClientSCallback {
 public:
  virtual HRESULT OnQosState(const QosState* state, uint32_t channelId, uint32_t sessionId) = 0;
  virtual HRESULT OnVideoWndSize(uint16_t width, uint16_t height) = 0;
  virtual HRESULT OnTransportFeedback(const uint8_t* feedback, uint32_t length) = 0;
  // The record is the packed QosRttMsg layout, one kind byte and a 32-bit time stamp, 5 bytes in
  // total, so the time stamp sits at an unaligned offset.
  virtual void OnKeyframeRequest(const uint8_t* record, uint32_t length, uint32_t channelId, uint32_t sessionId) = 0;
  // The element type is erased here, so the implementer has to know the record layout before it
  // can step through count entries.
  virtual void OnVideoWndSizeV1(const void* windows, uint32_t count) = 0;
  virtual bool OnV1NetBitrate(int32_t kbps, int32_t probeSuccessCount) = 0;
  virtual void OnV1BWOveruse() = 0;

 protected:
  ~IAVQosClientSCallback() = default;
};

// Repaired samples (implemented by the media receiver).
class IAVQosSampleCallback {
 public:
  virtual void OnAudioSample(const uint8_t* data, uint32_t length, uint32_t channelId, uint32_t sessionId) = 0;
  virtual void OnVideoSample(const uint8_t* data, uint32_t length, uint32_t channelId, uint32_t sessionId) = 0;

 protected:
  ~IAVQosSampleCallback() = default;
};

// Send statistics (implemented by the media sender).
class IAVQosSendStatistic {
 public:
  // Sequence numbers are 16 bits wide, so a range may cross the wrap: 65530 to 3, both ends
  // included, covers 10 packets although the last number is smaller than the first.
  virtual bool GetSendStatistic(uint16_t firstSequence, uint16_t lastSequence, int* delta, int* value1,
                                int* value2) = 0;
  virtual uint32_t GetSendBitrateKbps() = 0;
  // Bytes, unlike the kilobits of the method above: 800 kbit/s corresponds to 100000 bytes per
  // second, so the two results cannot stand in for each other.
  virtual uint32_t GetSendByteRate() = 0;

 protected:
  ~IAVQosSendStatistic() = default;
};

// State of a relay (used by the server only).
class IAVQosServerObserver {
 public:
  virtual void OnSenderQosState(const QosState* state) = 0;
  // The receiver's ids come first because one observer hears about many receivers; the sender's
  // variant needs none, as a relay has one sender state.
  virtual void OnReceiverQosState(uint32_t toChannelId, uint32_t toSessionId, const QosState* state) = 0;

 protected:
  ~IAVQosServerObserver() = default;
};

// The send-side client of one outgoing stream.
class IAVQosClientS {
 public:
  // Two callbacks with separate roles: the first carries packets out, the second brings network
  // events back to the sending pipeline. Both pointers are stored by the user's promise that they
  // outlive the client.
  virtual HRESULT SetCallback(IAVQosMsgCallback* msgCallback, IAVQosClientSCallback* clientCallback) = 0;
  virtual HRESULT WriteAudioSample(const uint8_t* data, uint32_t length, uint32_t frameDurationMs) = 0;
  virtual HRESULT WriteVideoSample(const uint8_t* data, uint32_t length, bool keyFrame) = 0;
  virtual HRESULT WriteQosData(const uint8_t* data, uint32_t length, uint32_t channelId, uint32_t sessionId) = 0;
  virtual HRESULT GetQosState(QosState* state) = 0;
  virtual HRESULT SetFEC(bool autoFec, int32_t k, int32_t r) = 0;
  virtual uint32_t GetStmId() = 0;
  virtual void SetStmId(uint32_t stmid) = 0;
  virtual void SetNackParam(bool enable) = 0;
  virtual int32_t GetMediaType() = 0;
  virtual uint32_t GetSendBitrate() = 0;
  // No length is passed because the message body has a fixed size, kCfgMsgBytes; cfg must point at
  // 8 readable bytes.
  virtual void SendCfgMsg(const uint8_t* cfg) = 0;
  virtual void ChangeVideoEncParam(const VideoEncLayerParam* param, bool restricted) = 0;
  virtual void SetMediaId(const std::string& mediaId) = 0;
  virtual void GetFecParam(int* k, int* r) = 0;
  virtual void SetStreamId(const std::string& streamId) = 0;
  virtual void GetNetState(int* lossRate, int* rtt, int* rttJitter) = 0;
  // Header and payload come as two pieces, so a caller need not join them in one block first. The
  // layer ids travel with each sample because one stream can carry several spatial and temporal
  // layers.
  virtual HRESULT WriteVideoSampleV1(const uint8_t* header, uint32_t headerLength, const uint8_t* data,
                                     uint32_t length, bool keyFrame, uint8_t spatialId, uint8_t temporalId) = 0;
  // Limits are in kilobits, whereas the congestion controller is configured in bits per second: 30
  // here corresponds to 30000 there.
  virtual HRESULT SetBitrateRange(uint32_t minKbps, uint32_t maxKbps) = 0;
  virtual void ProcessBwe() = 0;
  virtual uint32_t GetSendRateKbps() = 0;
  // A 32-bit millisecond clock wraps after about 49.7 days, so times given here should be compared
  // by unsigned difference.
  virtual bool OnPacketSent(uint32_t kind, uint32_t timeMs, uint32_t bytes, uint16_t sequence) = 0;
  // Public and virtual, unlike the destructors of the other interfaces here, so a client may be
  // deleted through this pointer. It takes its place in the slot order too, ahead of OnTimer, and
  // must not be moved.
  virtual ~IAVQosClientS() = default;
  virtual void OnTimer() = 0;
};

// The receive-side client of one incoming stream (callers hold the wrapper).
class IAVQosClientR {
 public:
  virtual HRESULT SetCallback(IAVQosMsgCallback* msgCallback, IAVQosSampleCallback* sampleCallback) = 0;
  virtual HRESULT WriteDataUnit(const uint8_t* data, uint32_t length) = 0;
  // Takes no ids, unlike the sender's call of the same name: this object stands for a single
  // incoming stream, whose ids GetMediaInfo reports.
  virtual HRESULT WriteQosData(const uint8_t* data, uint32_t length) = 0;
  virtual HRESULT GetQosState(QosState* state) = 0;
  // The third argument only holds a place in the signature; the session id is the fourth.
  virtual HRESULT GetMediaInfo(int* mediaType, int* channelId, void* ignored, int* sessionId) = 0;
  virtual HRESULT SetVideoWndSize(uint16_t width, uint16_t height) = 0;
  virtual uint32_t GetStmId() = 0;
  virtual void SetStmId(uint32_t stmid) = 0;
  virtual void SetNackParam(bool enable) = 0;
  virtual void ProcessReverseTimestamp(uint16_t timestamp, uint16_t bufferDelay, const char* text, uint8_t value) = 0;
  virtual void OnReverseForceEncodeVideoKeyframe() = 0;
  virtual void SetMediaId(const std::string& mediaId) = 0;
  virtual void GetRecvStatistic(int* lossRate, int* rtt, int* rttJitter, int* frameRate, int* kbps) = 0;
  virtual void SetMaxRecvFrameRate(uint32_t framesPerSecond) = 0;
  virtual void SetRecvPaused(bool paused) = 0;

 protected:
  ~IAVQosClientR() = default;
};

// The relay role (callers hold the wrapper).
class IAVQosServer {
 public:
  virtual HRESULT SetCallback(IAVQosMsgCallback* msgCallback, IAVQosServerObserver* observer) = 0;
  virtual HRESULT WriteDataUnit(const uint8_t* data, uint32_t length, uint32_t channelId, uint32_t sessionId) = 0;
  virtual HRESULT WriteQosData(const uint8_t* data, uint32_t length, uint32_t channelId, uint32_t sessionId) = 0;
  // A receiver is entered under a channel id and a session id, and RemoveReceiver and
  // PauseReceiver take the same pair.
  virtual HRESULT AddReceiver(uint32_t toChannelId, uint32_t toSessionId, int32_t protocol, int32_t receiverType) = 0;
  virtual HRESULT RemoveReceiver(uint32_t toChannelId, uint32_t toSessionId) = 0;
  virtual HRESULT PauseReceiver(uint32_t toChannelId, uint32_t toSessionId, bool pause) = 0;
  virtual HRESULT GetReceiverQosState(QosState* state, uint32_t toChannelId) = 0;
  virtual HRESULT GetSenderQosState(QosState* state) = 0;
  virtual void SetNackParam(bool enable, uint32_t rttThresholdMs) = 0;
  virtual HRESULT SubscribeSenderQosState() = 0;
  // The second argument is declared as ignored, so the channel id alone names the receiver here,
  // unlike in AddReceiver.
  virtual HRESULT SubscribeReceiverQosState(uint32_t toChannelId, uint32_t ignored) = 0;
  virtual HRESULT UnSubscribeSenderQosState() = 0;
  virtual HRESULT UnSubscribeReceiverQosState(uint32_t toChannelId, uint32_t ignored) = 0;
  virtual HRESULT SetReceiverVideoWndSize(uint32_t toChannelId, uint32_t ignored, uint16_t width, uint16_t height) = 0;

 protected:
  ~IAVQosServer() = default;
};
