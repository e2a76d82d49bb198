#pragma once
// Stand-in of the outside "MediaGraber" component: it plays a media file into a share.
// Open demuxes the file (libavformat) and reports the kinds it has; a thread of its own
// decodes it (libavcodec) and paces it in real time: pictures are encoded to H.264
// through the VideoCoder API and handed to the encoded-picture sinks, sound is resampled
// to 48 kHz mono (libswresample), encoded by the "AudioProcessor" component and handed
// to the audio sinks. The same object is the IVideoEncSource and the IAudioEncSource the
// media processor takes; its sinks stay while a next file is opened under them.
//
// Threads: the operations on the caller's thread (the meeting pump); the play thread
// runs between Open and Close. m_sinkLock guards the sink lists and is held while a sink
// is called; m_stateLock guards the play state the thread waits on.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Sonvix/WAVDevice/IAudioEncSource.h"
#include "Sonvix/WAVDevice/IMediaGraber.h"
#include "Sonvix/WAVDevice/IVideoEncSource.h"
#include "gantrel/framework/frameunknown.h"

namespace standins {

class MediaFilePlayer;

class MediaGraber final : public IMediaGraber,
                          public IVideoEncSource,
                          public IAudioEncSource,
                          public FRAMEWORKSDK::CFrameUnknown {
 public:
  static FRAMEWORKSDK::INonDelegatingUnknown* CreateInstance(IUnknown* outer, IComponentFactory* factory, HRESULT* hr);
  MediaGraber(IUnknown* outer, IComponentFactory* factory);
  ~MediaGraber() override;
  FRAME_DECLARE_IUNKNOWN()
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;

  // IMediaGraber: the file name is UTF-32 (wchar_t), opened as UTF-8.
  HRESULT Open(const wchar_t* file, MediaShareFileInfo* info) override;
  // The record's play state: 0 plays, 1 pauses, 2 stops (back to the start, paused).
  HRESULT Update(MediaShareFileInfo* info, int32_t value) override;
  void Close() override;

  // IVideoEncSource
  HRESULT EnableEncDataOutput(bool enable) override;
  HRESULT AdjustVideoParamByWndSize(const WndSize*, uint32_t) override { return S_OK; }
  HRESULT SetV0NetBitRate(uint32_t) override { return S_OK; }
  HRESULT ForceEncodeVideoKeyFrame() override;
  HRESULT AddEncDataSink(IVideoEncDataSink* sink, uint64_t context, int32_t svcMode) override;
  HRESULT RemoveEncDataSink(IVideoEncDataSink* sink) override;
  HRESULT SetV1NetBitrate(uint32_t, uint32_t) override { return S_OK; }
  HRESULT AdjustSpatialLayer() override { return S_OK; }

  // IAudioEncSource
  HRESULT AddDataSink(IAudioDataSink* sink, uint64_t value) override;
  HRESULT RemoveDataSink(IAudioDataSink* sink) override;
  // 4102: the audio encoder id for the next file.
  HRESULT SetParam(uint32_t id, const void* value, uint32_t size) override;
  HRESULT GetParam(uint32_t, void*, uint32_t) override { return E_FAIL; }
  HRESULT SetSourceType(uint32_t type) override;

  // The play thread's deliveries (called with no lock held).
  void DeliverVideo(const VideoEncodedFrame* frame);
  void DeliverAudio(const uint8_t* data, uint32_t length);
  bool TakeKeyFrameRequest() { return m_keyRequest.exchange(false); }

 private:
  IComponentFactory* m_factory = nullptr;  // not owned
  std::unique_ptr<MediaFilePlayer> m_player;
  std::atomic<int32_t> m_audioEncoder{1};  // Opus
  std::atomic<bool> m_videoOut{true};
  std::atomic<bool> m_audioOut{true};
  std::atomic<bool> m_keyRequest{false};
  std::mutex m_sinkLock;
  std::vector<std::pair<IVideoEncDataSink*, uint64_t>> m_videoSinks;  // guarded by m_sinkLock
  std::vector<std::pair<IAudioDataSink*, uint64_t>> m_audioSinks;     // guarded by m_sinkLock
};

}  // namespace standins
