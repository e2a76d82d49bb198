#pragma once
// The multi-AV media processor component ("MultiAVMP"): sends the local audio, video
// and screen sources and receives the participants' streams over the access connection.
// Slot order is the declaration order. Results: 0 success, E_POINTER, E_FAIL.
#include <cstdint>

#include "gantrel/framework/frameunknown.h"

namespace wmultiavmp {
class IMediaDataSink;
}
namespace sonvix {
class IJwpConnection;
}

// 314525EE-6D98-4565-9252-6B69B12A992C
inline constexpr CLSID CLSID_MultiAVMP = {0x314525EE, 0x6D98, 0x4565, {0x92, 0x52, 0x6B, 0x69, 0xB1, 0x2A, 0x99, 0x2C}};
// ABC48877-A366-4FB7-80BB-5DAA30939C77
inline constexpr IID IID_IMultiAVMP = {0xABC48877, 0xA366, 0x4FB7, {0x80, 0xBB, 0x5D, 0xAA, 0x30, 0x93, 0x9C, 0x77}};

// Loss rates in percent of the streams: send maximum, minimum, average, then receive.
struct MediaStatistic {
  int32_t sendMax;
  int32_t sendMin;
  int32_t sendAvg;
  int32_t recvMax;
  int32_t recvMin;
  int32_t recvAvg;
};

// Media types: 0 screen share, 1 audio, 2 video.

class IMultiAVMP : public IUnknown {
 public:
  virtual HRESULT Initialize(sonvix::IJwpConnection* connection, IUnknown* audioDevice, IUnknown* videoRenderManager,
                             IUnknown* vncRenderManager, void* configCenter) = 0;
  virtual HRESULT AddSourceDefault(uint8_t mediaType, const char* mediaId, IUnknown* source) = 0;
  // sessionType: 0 TCP, 1 UDP, 2 KCP.
  virtual HRESULT AddSource(uint8_t mediaType, const char* mediaId, IUnknown* source, int32_t sessionType) = 0;
  virtual HRESULT RemoveSource(uint8_t mediaType, const char* mediaId) = 0;
  virtual HRESULT RemoveAllSources() = 0;
  virtual HRESULT EnableWinSizeAdaptive(uint8_t mediaType, const char* mediaId, uint8_t enable) = 0;
  virtual HRESULT EnableSend(uint8_t mediaType, const char* mediaId, uint8_t enable) = 0;
  // renderId: the render, or the audio device's source id for audio.
  virtual HRESULT StartRecvMediaDefault(const char* userId, uint8_t mediaType, const char* mediaId,
                                        uint32_t renderId) = 0;
  virtual HRESULT StartRecvMedia(const char* userId, uint8_t mediaType, const char* mediaId, uint32_t renderId,
                                 int32_t sessionType) = 0;
  virtual HRESULT StopRecvMedia(const char* userId, uint8_t mediaType, const char* mediaId) = 0;
  virtual HRESULT PauseRecvMedia(const char* userId, uint8_t mediaType, const char* mediaId, uint8_t pause) = 0;
  virtual HRESULT SetDataSink(const char* userId, uint64_t userData, uint8_t mediaType, const char* mediaId,
                              wmultiavmp::IMediaDataSink* sink) = 0;
  virtual HRESULT GetMediaStatistic(MediaStatistic* out) = 0;
  virtual HRESULT EnableReuseUdpPort(uint8_t enable) = 0;
  virtual HRESULT WriteMediaSample(const char* userId, uint8_t mediaType, const char* mediaId, const uint8_t* data,
                                   uint32_t length) = 0;
  virtual HRESULT SimulationLogin(const char* userId, uint8_t mediaType, const char* mediaId) = 0;
  virtual HRESULT FlushRecvReport(const char* streamId) = 0;
  virtual HRESULT GetSenderNetState(uint8_t mediaType, const char* mediaId, int32_t* loss, int32_t* rtt,
                                    int32_t* jitter) = 0;
  virtual HRESULT GetReceiverStatistic(const char* userId, uint8_t mediaType, const char* mediaId, int32_t* loss,
                                       int32_t* rtt, int32_t* jitter, int32_t* frameRate, int32_t* kbps) = 0;
  virtual HRESULT RestartRecvMedia(const char* streamId, const char* streamServer) = 0;
  virtual HRESULT RerequestAllRecv(uint32_t unused1, uint32_t unused2) = 0;
  virtual HRESULT StartRecvMediaByStream(const char* userId, uint8_t mediaType, const char* mediaId,
                                         const char* mediaOwner, uint32_t ignored, int32_t sessionType) = 0;

 protected:
  ~IMultiAVMP() = default;
};
