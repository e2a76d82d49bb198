#pragma once
// The media-file source of a media-file share ("MediaGraber"): it opens a file and is
// then the picture and the sound source of the share at the media processor; it also
// answers IAudioEncSource and IVideoEncSource. Slot order is the declaration order.
#include <cstdint>

#include "gantrel/framework/frameunknown.h"

// 987C257D-0157-4923-9B68-3C7C1864AB5F
inline constexpr CLSID CLSID_MediaGraber = {
    0x987C257D, 0x0157, 0x4923, {0x9B, 0x68, 0x3C, 0x7C, 0x18, 0x64, 0xAB, 0x5F}};
// 00839B82-9115-4B9D-987C-1408F7AECEC8
inline constexpr IID IID_IMediaGraber = {
    0x00839B82, 0x9115, 0x4B9D, {0x98, 0x7C, 0x14, 0x08, 0xF7, 0xAE, 0xCE, 0xC8}};

// What an open finds in a file; the caller owns it.
struct MediaShareFileInfo {
  int32_t value = 0;
  void* videoSource = nullptr;  // null: the file has no picture
  int32_t audioPresent = 0;     // 0: the file has no sound
  int32_t playState = 0;        // 0 playing, 1 paused, 2 stopped
};

class IMediaGraber : public IUnknown {
 public:
  // Negative when the file cannot be opened.
  virtual HRESULT Open(const wchar_t* file, MediaShareFileInfo* info) = 0;
  // 0 on success.
  virtual HRESULT Update(MediaShareFileInfo* info, int32_t value) = 0;
  virtual void Close() = 0;

 protected:
  ~IMediaGraber() = default;
};
