#pragma once
// wrecordfile::CMp4Record: writes one local recording. Raw screen frames go to H.264,
// 16-bit PCM to AAC, both into a fragmented MP4 named "<stem>_Copy.mp4" (a new fragment
// at every key frame, so a crash loses at most the last one). Close hands the file to a
// remuxer that writes the final "<stem>.mp4". In the ASF form (SetAsf) the file is
// written under its own name with FFmpeg's "asf" muxer, the picture in "wmv2" and the
// sound in "wmav2", and nothing is remuxed.
//
// No lock of its own: the screen recorder calls it under its lock, so samples and Close
// never overlap. Video time stamps are milliseconds of the clock on the frame-rate grid,
// strictly increasing; audio ones count the samples written from where the clock stood
// at the first block.
#include <atomic>
#include <cstdint>
#include <string>

#include "Sonvix/WRecordFile/IScreenRecorder.h"

struct AVFormatContext;
struct AVStream;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;
struct SwrContext;
struct AVAudioFifo;

namespace wrecordfile {

struct WaveFormat {
  uint16_t formatTag = 0;
  uint16_t channels = 0;
  uint32_t samplesPerSec = 0;
  uint32_t avgBytesPerSec = 0;
  uint16_t blockAlign = 0;
  uint16_t bitsPerSample = 0;
  uint16_t extraSize = 0;
};

// The stream description handed to OpenRaw.
struct Mp4RecordParam {
  uint32_t audioBitrate = 0;
  WaveFormat audioFormat;
  uint16_t videoWidth = 0;
  uint16_t videoHeight = 0;
  uint16_t videoFrameRate = 0;
  uint16_t videoBitCount = 0;
  uint32_t videoCompression = 0;  // FourCC; 0 is uncompressed RGB
  uint32_t videoBitrate = 0;
  uint8_t hasAudio = 0;
  uint8_t hasVideo = 0;
};

// Sample kinds of WriteStreamSample.
inline constexpr int kMp4SampleAudio = 0;
inline constexpr int kMp4SampleVideo = 1;

struct Mp4VideoSize {
  int encodedWidth = 0;
  int encodedHeight = 0;
  int sourceWidth = 0;  // the scaler's source width: the width rounded up to 8
};

// The encoded size of a w x h picture: the software encoder scales anything beyond
// 1920 x 1080 down, keeping the aspect ratio; both sides are rounded down to 8 (the
// width to 64 for the hardware encoder).
Mp4VideoSize Mp4EncodedSize(int width, int height, bool hardware);

// The libav pixel format (AVPixelFormat) of frames described by compression and bit count.
int Mp4SourcePixelFormat(uint32_t compression, uint16_t bitCount, int current);

class CMp4Record {
 public:
  CMp4Record();
  ~CMp4Record();
  CMp4Record(const CMp4Record&) = delete;
  CMp4Record& operator=(const CMp4Record&) = delete;

  // Before SetOutputFileName: the ASF form instead of MP4.
  void SetAsf(bool asf) { m_asf = asf; }
  bool Asf() const { return m_asf; }
  // The wide name with its extension replaced by "_Copy.mp4" (ASF: the name itself).
  HRESULT SetOutputFileName(const wchar_t* fileName);
  // callback and user are accepted and not used.
  HRESULT OpenRaw(const Mp4RecordParam* param, IStreamCallback* callback, uint64_t user);
  // 0 taken; 1 not open or a step failed (logged); E_UNEXPECTED when that stream is
  // missing; other kinds 0. timestamp: the tick (WGetTickCount) the sample came at, so
  // time spent waiting for the caller's lock does not move it; 0 reads the clock here.
  HRESULT WriteStreamSample(int kind, const uint8_t* data, uint32_t size, uint64_t timestamp = 0);
  // Drains both encoders, writes the trailer and starts the remuxer. 0.
  HRESULT Close();

  // Total pause in milliseconds, set by the recorder before each picture.
  void SetPauseTime(uint32_t milliseconds) { m_pauseTime = milliseconds; }

  // Called with the kind at the start of every WriteStreamSample, in the caller's thread
  // and under its locks: a test holds an encode up with it. Null: none.
  using SampleHook = void (*)(int kind);
  static void SetSampleHookForTest(SampleHook hook) { s_sampleHook = hook; }

  const std::string& OutputFileName() const { return m_fileName; }
  int EncodedWidth() const { return m_encodedWidth; }
  int EncodedHeight() const { return m_encodedHeight; }
  int SourceWidth() const { return m_sourceWidth; }
  bool HardwareEncoder() const { return m_hardware; }

 private:
  HRESULT OpenAudioEncoder();
  HRESULT OpenVideoEncoder();
  HRESULT WriteVideo(const uint8_t* data, uint32_t size, uint32_t now);
  HRESULT WriteAudio(const uint8_t* data, uint32_t size, uint32_t now);
  // Sends one frame (null: drain) and writes every packet that is ready; false on error.
  bool Encode(AVCodecContext* encoder, AVStream* stream, AVFrame* frame, const char* sendError,
              const char* writeError);
  bool EncodeAudioFrames(bool final);
  void FlushVideoEncoder();
  void FlushAudioEncoder();
  int64_t ElapsedMs(uint32_t now) const;
  void FreeAll();

  bool m_asf = false;
  std::string m_fileName;  // UTF-8, ends in "_Copy.mp4" (ASF: the name given)
  Mp4RecordParam m_param;
  AVFormatContext* m_format = nullptr;
  AVStream* m_audioStream = nullptr;
  AVStream* m_videoStream = nullptr;
  AVCodecContext* m_audioEncoder = nullptr;
  AVCodecContext* m_videoEncoder = nullptr;
  SwsContext* m_scaler = nullptr;
  SwrContext* m_resampler = nullptr;
  AVFrame* m_videoIn = nullptr;
  AVFrame* m_videoOut = nullptr;
  AVFrame* m_audioOut = nullptr;
  AVPacket* m_packet = nullptr;
  AVAudioFifo* m_audioFifo = nullptr;
  uint8_t** m_convertBuffer = nullptr;  // planes of the resampler's output
  int m_convertCapacity = 0;            // samples per plane there
  uint8_t* m_staging = nullptr;         // the picture at the scaler's source width, when wider
  int m_sourceFormat;                   // AVPixelFormat
  int m_sourceWidth = 0;
  int m_sourceHeight = 0;
  int m_encodedWidth = 0;
  int m_encodedHeight = 0;
  uint32_t m_startTick = 0;  // first sample of either kind
  bool m_started = false;
  uint32_t m_pauseTime = 0;
  static std::atomic<SampleHook> s_sampleHook;
  int64_t m_lastVideoSlot = -1;    // frame-rate slot of the last video frame
  int64_t m_audioBasePts = -1;     // in samples; from the clock at the first audio frame
  int64_t m_audioSamplesOut = 0;   // samples handed to the encoder
  bool m_headerWritten = false;
  bool m_hardware = false;
  bool m_copyRefused = false;      // the copy existed: no remuxer for it
  uint32_t m_audioPriming = 0;     // samples the audio encoder puts before the first one
};

}  // namespace wrecordfile
