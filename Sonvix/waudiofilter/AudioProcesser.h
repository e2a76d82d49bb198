#pragma once
// The send-side audio processor: captured 16-bit PCM in, packets out (the 6-byte
// AudioPacketHeader followed by one or two encoded 20 ms frames). Per call it converts
// to the output format, cuts 20 ms frames, optionally shifts the pitch, suppresses
// packets while the talker stays silent, measures the level and encodes.
//
// Threads: m_lock (re-entrant) guards everything Create, Process, SetBitrate,
// SetChangePitch, EnableVAD, PreProcess and Release touch; Process runs on the capture
// worker, SetParam on control threads. GetParam and GetEnergy read single values
// without the lock. The encode-time counters are atomics read by GetStatistic on any
// thread; the five-second statistics are touched only under the lock.
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "Sonvix/waudiofilter/AudioWaveFormatTrans.h"
#include "Sonvix/waudiofilter/EnergyFilter.h"
#include "Sonvix/waudiofilter/PcmFormat.h"
#include "Sonvix/waudiofilter/SilenceDetection.h"
#include "Sonvix/waudiofilter/audiocodec/AudioCodec.h"
#include "base/WLock.h"

class IConfigCenter;

namespace soundtouch {
class SoundTouch;
}

enum AudioProcesserParamId : uint32_t {
  AUDIO_PARAM_VAD = 4099,
  AUDIO_PARAM_ENCODER_ID = 4102,
  AUDIO_PARAM_CONST_ONE = 4104,
  AUDIO_PARAM_PITCH = 4105,
  AUDIO_PARAM_OUT_SAMPLE_RATE = 4115,
  AUDIO_PARAM_OUT_CHANNELS = 4116,
  AUDIO_PARAM_BITRATE = 4117,
};

struct AudioProcesserParam {
  uint8_t codecId = 0;
  WAVEFORMATEX inputFormat{};
  WAVEFORMATEX outputFormat{};
};

namespace audio_filter {

// A row of the automatic choice: bitrate, codec and output format.
struct AudioBitrateChoice {
  int row = -1;
  int bitrate = 0;
  uint8_t codecId = 0;
  uint16_t channels = 0;
  uint32_t rate = 0;
};

// The automatic choice for a requested level: the eligible row nearest to it (the
// earlier row on a tie); row -1 when none is eligible. AMR-WB rows are never eligible,
// nor G.722.1 rows while this build has no G.722.1 codec; Opus rows need useOpus unless
// G.722.1 is unavailable (Opus is then the only codec left).
AudioBitrateChoice LookupBitrateLevel(int level, bool useOpus, bool useStereo, bool use48k, bool g7221Available);
// The allowed bit rate of the codec and output format nearest to the request; -1 when
// the codec has no row for that format.
int LookupCodecBitrate(uint8_t codecId, uint16_t channels, uint32_t rate, int requested);
// Encoded bytes of one 20 ms frame at the bit rate (whole bytes, or two more when the
// frame's bits do not fill whole bytes).
uint32_t EncodedBytesPerFrame(int bitrate);

class CAudioProcesser {
 public:
  static constexpr uint32_t kFrameMs = 20;
  static constexpr uint32_t kStatisticWindowMs = 5000;

  // config may be null; a reference is held until destruction.
  CAudioProcesser(IConfigCenter* config, uint32_t streamId);
  ~CAudioProcesser();
  CAudioProcesser(const CAudioProcesser&) = delete;
  CAudioProcesser& operator=(const CAudioProcesser&) = delete;

  bool Create(bool automatic, const AudioProcesserParam* param);
  bool Process(AudioCodecFrame* frame);
  bool SetParam(uint32_t id, const void* value, uint32_t size);
  bool GetParam(uint32_t id, void* value, uint32_t size);
  void SetBitrate(int bitrate);
  void SetChangePitch(int semitones);
  void EnableVAD(bool on);
  // Destroys the encoder, switches the VAD off, deletes the level meter, no pitch shift.
  void Release();

  uint32_t GetEnergy() const { return m_level.load(); }
  uint32_t GetInputFrameSize() const { return m_inputFrameBytes.load(); }

  void StartStatistic(uint32_t now);
  void StopStatistic();
  void GetStatistic(uint32_t now, uint32_t* averageMs, uint32_t* maximumMs, uint32_t* kbps);

  bool UseOpus() const { return m_useOpus; }

 private:
  bool SetDefaultBitrate();
  // Frame sizes for the current output format and bit rate.
  void UpdateFrameSizes();
  bool BuildConverter();
  // False when the frame is silent (VAD on and the talker silent long enough).
  bool PreProcess(uint8_t* frame, uint32_t bytes);
  void LogStatistic(int level, uint32_t bytes);
  // Says once per stream that G.722.1 is not in this build, when codec is G.722.1.
  void WarnIfG7221Missing(uint8_t codec);

  WBASELIB::WLock m_lock;
  std::atomic<bool> m_g7221Warned{false};
  IConfigCenter* m_config = nullptr;
  const uint32_t m_streamId;

  std::atomic<bool> m_vad{false};
  std::unique_ptr<CSilenceDetectionWebRTC> m_silence;
  std::unique_ptr<CEnergyFilter> m_meter;
  std::atomic<uint32_t> m_level{0};

  std::atomic<uint8_t> m_codecId{0xFF};
  std::atomic<int> m_bitrate{24000};
  bool m_automatic = false;
  WAVEFORMATEX m_inputFormat{};
  WAVEFORMATEX m_outputFormat{};
  std::atomic<uint32_t> m_outRate{48000};
  std::atomic<uint16_t> m_outChannels{1};
  IAudioEncoder* m_encoder = nullptr;

  bool m_useOpus = false;
  bool m_useStereo = false;
  bool m_use48k = false;

  AudioWaveFormatTrans m_converter;
  std::atomic<uint32_t> m_inputFrameBytes{0};
  uint32_t m_outputFrameBytes = 0;
  uint32_t m_encodedBytes = 0;
  uint32_t m_framesPerPacket = 2;

  int m_pitch = 0;
  std::unique_ptr<soundtouch::SoundTouch> m_shifter;
  std::vector<float> m_pitchIn;
  std::vector<float> m_pitchOut;

  // Five-second statistics (under m_lock).
  bool m_statStarted = false;
  uint32_t m_statStart = 0;
  uint64_t m_statBytes = 0;
  uint32_t m_statPackets = 0;
  uint64_t m_statLevels = 0;

  // Encode-time statistics.
  std::atomic<bool> m_encStat{false};
  std::atomic<uint32_t> m_encStart{0};
  std::atomic<uint32_t> m_encTimeSum{0};
  std::atomic<uint32_t> m_encPackets{0};
  std::atomic<uint32_t> m_encMax{0};
  std::atomic<uint32_t> m_encBytes{0};
};

}  // namespace audio_filter
