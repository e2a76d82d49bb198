#pragma once
// The shared machine's sound as one more audio stream of the meeting ("SystemSoundSource"):
// the screen-share host creates it by class id, starts it when the sound is shared and
// stops it when sharing ends; started, it is an audio source (media type 1) of the
// multi-AV media processor it was given. Results are HRESULT-style codes.
//
// Threads: the host's callers and worker; the component guards its own state.
#include <cstdint>

#include "gantrel/framework/frameunknown.h"

class IMultiAVMP;
class IAudioDevice;

// 38339A4F-44DA-4FC4-8ED0-87311289B35F
inline constexpr CLSID CLSID_SystemSoundSource = {
    0x38339A4F, 0x44DA, 0x4FC4, {0x8E, 0xD0, 0x87, 0x31, 0x12, 0x89, 0xB3, 0x5F}};
// 4E117390-56B2-4CD3-94A5-B9CA5A63E7F2
inline constexpr IID IID_ISystemSoundSource = {
    0x4E117390, 0x56B2, 0x4CD3, {0x94, 0xA5, 0xB9, 0xCA, 0x5A, 0x63, 0xE7, 0xF2}};
// B9EDDB57-E5E3-49B1-A439-3B8D3AD70AF1
inline constexpr IID IID_ISystemSoundSourceAec = {
    0xB9EDDB57, 0xE5E3, 0x49B1, {0xA4, 0x39, 0x3B, 0x8D, 0x3A, 0xD7, 0x0A, 0xF1}};

// The echo hook the sharer hands the sound source with Start; the source may keep it.
class ISystemSoundSourceAec : public IUnknown {
 public:
  virtual HRESULT EnableAec() = 0;
  virtual HRESULT DisableAec() = 0;
  virtual HRESULT ProcessAec(const uint8_t* data, uint32_t length) = 0;

 protected:
  ~ISystemSoundSourceAec() = default;
};

class ISystemSoundSource : public IUnknown {
 public:
  // Adds the source to the media processor (media type 1, mediaId, kind 2) and starts
  // it. 0x80004005 without a processor, when started already or when adding fails.
  virtual HRESULT Start(IMultiAVMP* multiAVMP, IAudioDevice* audioDevice, ISystemSoundSourceAec* aec,
                        int32_t shareMode, const char* mediaId) = 0;
  // Stops it and removes it from the processor; 0, started or not.
  virtual HRESULT Stop() = 0;
  // Volume -10,000 (silent) .. 0 (full); the new volume in percent.
  virtual int32_t SetVolume(int32_t level) = 0;
  // The volume as a level -10,000 .. 0.
  virtual int32_t GetVolume() = 0;
  // 16-bit PCM of the share (share mode 4), queued in 10 ms frames; the length taken.
  virtual int32_t WriteAudioData(const uint8_t* data, uint32_t length) = 0;

 protected:
  ~ISystemSoundSource() = default;
};
