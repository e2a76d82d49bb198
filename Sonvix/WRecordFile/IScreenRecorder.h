#pragma once
// "ScreenRecorder": records a rectangle of the screen and the meeting's mixed audio into
// an MP4 file (or, for a start record whose MP4 word is 0 and a .wmv or .wma name, an
// ASF file). The start
// records, the interface and the identifiers callers use.
#include <cstdint>

#include "gantrel/framework/frameunknown.h"

// 16FA842A-CE2E-42A5-B581-AC71B4DD65FE
inline constexpr CLSID CLSID_ScreenRecorder = {
    0x16FA842A, 0xCE2E, 0x42A5, {0xB5, 0x81, 0xAC, 0x71, 0xB4, 0xDD, 0x65, 0xFE}};
// 15CCDE4A-9EBA-47EB-BA1B-F4FD5099C928
inline constexpr IID IID_IScreenRecorder = {
    0x15CCDE4A, 0x9EBA, 0x47EB, {0xBA, 0x1B, 0xF4, 0xFD, 0x50, 0x99, 0xC9, 0x28}};

#pragma pack(push, 4)
// The start record; `size` must be sizeof(ScreenRecordParam).
struct ScreenRecordParam {
  uint32_t size = 0;
  uint8_t hasVideo = 0;
  uint32_t config1 = 0;  // carried, not read
  uint8_t config2 = 0;   // carried, not read
  uint64_t hwnd = 0;     // logged only
  int32_t left = 0;
  int32_t top = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t frameRate = 0;
  int32_t videoBitrate = 0;
  uint8_t hasAudio = 0;
  int32_t sampleRate = 0;
  int32_t channels = 0;
  int32_t bitsPerSample = 0;
  int32_t audioBitrate = 0;
  uint32_t fileType = 0;  // 1 for MP4; 0 with a .wmv/.wma name: ASF (wmv2, wmav2)
};
#pragma pack(pop)
static_assert(sizeof(ScreenRecordParam) == 72);

// The older start record: no size, no video flag, no trailing word.
struct LegacyScreenRecordParam {
  uint32_t config1 = 0;
  uint8_t config2 = 0;
  uint64_t hwnd = 0;
  int32_t left = 0;
  int32_t top = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t frameRate = 0;
  int32_t videoBitrate = 0;
  uint8_t hasAudio = 0;
  int32_t sampleRate = 0;
  int32_t channels = 0;
  int32_t bitsPerSample = 0;
  int32_t audioBitrate = 0;
};

class IScreenRecorder : public IUnknown {
 public:
  // Starts with the legacy record, always recording video.
  virtual HRESULT SetRecordParam(const LegacyScreenRecordParam* param, const wchar_t* fileName) = 0;
  // 1 pauses, 0 resumes.
  virtual HRESULT PauseRecord(int pause) = 0;
  virtual HRESULT StopRecord() = 0;
  // 16-bit PCM in the format of the start record.
  virtual HRESULT WriteAudioData(const uint8_t* data, uint32_t size) = 0;
  // Whole seconds recorded.
  virtual uint64_t GetRecordTime() = 0;
  virtual HRESULT StartRecord(const ScreenRecordParam* param, const wchar_t* fileName) = 0;

 protected:
  ~IScreenRecorder() = default;
};

class IStreamCallback {
 public:
  virtual HRESULT OnStreamNotify(uint32_t kind, uint64_t param1, uint64_t param2) = 0;

 protected:
  ~IStreamCallback() = default;
};
