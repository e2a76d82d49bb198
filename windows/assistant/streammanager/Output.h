#pragma once
// streammanager::Output, the push side of a live-push context: lays the booked video
// inputs out through the video mixer, converts and AAC-encodes the audio, and hands every
// encoded frame to each RTMP pusher (one per push URL).
//
// Threads: the link thread initialises, sets the layout and the pushers, removes inputs
// and stops; channel readers deliver frames (each with its input's lock held); the mixer
// calls back on its own thread. m_videoLock guards the video table and is held through
// the whole video frame path, mixer calls included; the layout operations hold it only
// while they read or change the table and call the mixer after. m_pusherLock guards the
// pusher list, m_audioLock the audio input set. The AAC encoder is the audio reader's.
// Lock order: an input's lock, then m_videoLock or m_pusherLock, never both of these.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Sonvix/waudiofilter/PcmFormat.h"
#include "base/WLock.h"
#include "base/wtypes.h"
#include "windows/assistant/AacEncoder.h"
#include "windows/assistant/RtmpPusher.h"
#include "windows/assistant/streammanager/BitmapPicture.h"
#include "windows/assistant/streammanager/IInputMediaSink.h"
#include "windows/assistant/streammanager/OutputContext.h"
#include "windows/assistant/streammanager/OutputParams.h"
#include "windows/assistant/videomix/IVideoMixPro.h"

class IComponentFactory;
class IConfigCenter;
class IMemoryAllocator;

namespace streammanager {

inline constexpr uint32_t DefaultVideoInputHandle = 99;

struct VideoInputInfo {
  uint32_t inputHandle = 0;
  uint8_t added = 0;
  uint32_t layoutOrder = 0;
  IPlaySyncTime* clock = nullptr;
  uint32_t cropMode = 1;
  uint32_t borderWidth = 0;
  uint32_t borderColour[3] = {};
  uint32_t backgroundColour[3] = {};
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
  uint32_t pictureWidth = 0;
  uint32_t pictureHeight = 0;
  uint32_t frameCount = 0;
  uint32_t firstFrameTick = 0;
};

class Output final : public IInputMediaSink, private IAacFrameSink {
 public:
  static constexpr uint32_t kRateFrames = 750;
  // Local settings of the config centre: the pushers' connect and write time-outs in
  // milliseconds (5000 and 10000 when unset).
  static constexpr const char* kConnectTimeoutKey = "RtmpConnectTimeoutMs";
  static constexpr const char* kWriteTimeoutKey = "RtmpWriteTimeoutMs";

  // pushers: how pushers are made (tests give sessions of their own).
  explicit Output(RtmpPusherOptions pushers = {});
  virtual ~Output();
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  HRESULT Init(IOutputContext* context, IMemoryAllocator* allocator, IComponentFactory* factory,
               const WAVEFORMATEX& format);
  HRESULT InitRtmpPusher(const std::vector<std::string>& urls);
  static uint32_t GetBitRate(uint32_t width, uint32_t height, uint32_t frameRate, uint32_t qualityLevel);
  HRESULT SetOutputParam(const AudioOutputParam* audio, const MixerOutputParam* mixer, const VideoOutputParam* video);
  void RemoveMediaInput(uint8_t mediaType, uint32_t inputHandle);
  void StopRtmpPushers();

  int32_t OnMediaData(uint32_t inputHandle, const MediaDataDesc& desc, const uint8_t* data, uint32_t length) override;
  int32_t SetSyncTime(uint32_t inputHandle, IPlaySyncTime* clock) override;

  // The mixer's output callback.
  static void OnVideoMixerOutput(void* user, const uint8_t* frame, uint32_t length, uint32_t key);
  void OnMixedVideo(const uint8_t* frame, uint32_t length, uint32_t key);

  static uint32_t GetInputType(uint8_t mediaType);
  // The crop mode the mixer gets with a known picture size: 2 only for landscape.
  static uint32_t CropModeFor(uint32_t cropMode, uint32_t width, uint32_t height);

  // For tests and status: the pushers in list order, the video table, the pictures.
  std::vector<std::shared_ptr<RtmpPusher>> Pushers();
  std::map<uint32_t, VideoInputInfo> VideoInputs();
  const OwnedPicture& DefaultVideoPicture() const { return m_defaultVideo; }
  const OwnedPicture& NoMediaPicture() const { return m_noMedia; }
  // The folder the pictures are read from; the program's own by default.
  static void SetPictureFolderForTest(const std::string& folder);

 private:
  void OnAacFrame(const uint8_t* frame, uint32_t length) override;
  HRESULT ConfigCenterInit();
  void ReadPusherTimeouts();
  bool ReadPicInfo(OwnedPicture* picture, const char* fileName);
  HRESULT VideoMixerInit(const MixerOutputParam* mixer);
  HRESULT SetAudioOutputParama(const AudioOutputParam* audio);
  void RemoveStaleAudioInputs(const AudioOutputParam& audio);
  HRESULT SetVideoOutputParama(const MixerOutputParam* mixer, const VideoOutputParam* video);
  void SetPushersVideoStatus();
  void SetPushersMetaData();
  void UnBookDefaultVideoInput();
  void RemoveStaleVideoInputs(const VideoOutputParam& video);
  void UpdateVideoInputLayout(const VideoOutputParam& video);
  int BookNewVideoInput(const VideoOutputParam& video);
  // True when the input's first frame has added it to the mixer (the late add).
  bool AddedMeanwhile(uint32_t inputHandle);
  int BookDefaultVideoInput(const VideoOutputParam& video);
  int ResetVideoInputLayout();
  void OnMediaDataForAudio(const uint8_t* data, uint32_t length);
  void OnMediaDataForVideo(uint32_t inputHandle, const MediaDataDesc& desc, const uint8_t* data, uint32_t length);
  void CheckResolution(uint32_t inputHandle, const MediaDataDesc& desc, VideoInputInfo* input);
  int AddToVideoMixer(uint32_t inputHandle, const MediaDataDesc& desc, VideoInputInfo* input);
  void WriteDataForVideoMixer(uint32_t inputHandle, const MediaDataDesc& desc, const uint8_t* data,
                              uint32_t length);
  int32_t FindNextLayerHandle(uint32_t layoutOrder);  // with m_videoLock held
  // The mixer's record of one input; kind and picture as the caller decides.
  static MixerInputParam InputParamOf(const VideoInputInfo& input, uint32_t kind, uint32_t cropMode,
                                      const PicInfo* picture);
  int32_t ContextHandle() { return m_context != nullptr ? m_context->GetHandle() : 0; }
  void ForEachPusher(void (*action)(RtmpPusher&, void*), void* argument);

  RtmpPusherOptions m_pusherOptions;
  IOutputContext* m_context = nullptr;
  IComponentFactory* m_factory = nullptr;
  IMemoryAllocator* m_allocator = nullptr;
  IConfigCenter* m_config = nullptr;
  IVideoMixPro* m_mixer = nullptr;  // set once by the link thread before frames reach it
  std::atomic<IVideoMixPro*> m_keyFrameMixer{nullptr};  // m_mixer, for the pushers' threads

  WBASELIB::WLock m_audioLock;
  std::map<uint32_t, uint16_t> m_audioInputs;  // guarded by m_audioLock
  std::vector<uint32_t> m_audioOrder;          // guarded by m_audioLock: booking order

  WBASELIB::WLock m_videoLock;
  std::map<uint32_t, VideoInputInfo> m_videoInputs;  // guarded by m_videoLock

  AacEncoder m_aac;
  bool m_aacReady = false;

  OwnedPicture m_defaultVideo;
  OwnedPicture m_noMedia;

  // The link thread's.
  uint32_t m_mixerMode = 0;
  uint32_t m_mixerWidth = 0;
  uint32_t m_mixerHeight = 0;
  uint32_t m_canvasWidth = 0;
  uint32_t m_canvasHeight = 0;
  uint32_t m_metaFrameRate = 0;
  int32_t m_audioFlag = 0;

  struct PusherEntry {
    std::string url;  // as the request gave it
    std::shared_ptr<RtmpPusher> pusher;
  };
  WBASELIB::WLock m_pusherLock;
  std::vector<PusherEntry> m_pushers;  // guarded by m_pusherLock, in creation order
};

}  // namespace streammanager
