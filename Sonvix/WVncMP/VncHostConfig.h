#pragma once
// The screen-share host's configuration record, as callers fill it and GetHostInfo
// returns it. Remote keyboard, pointer and clipboard start off: a viewer controls the
// desktop only when the caller grants it.
#include <cstdint>

namespace vnchost {

enum : int32_t {
  kShareWholeScreen = 0,
  kShareProcess = 1,
  kShareWindow = 2,
  kShareRect = 3,
  kShareExternalH264 = 4,
};

// What a sharer must read before granting remote control: the rights belong to the one
// connection all viewers share, and the media messages do not name the sender.
inline constexpr const char* kControlGoesToEveryViewer =
    "Remote control goes to every viewer of this share: the share cannot tell which viewer "
    "moves the pointer or types, so each of them can.";

struct VncHostConfig {
  int32_t nShareMode = kShareWholeScreen;
  int32_t rcShare[4] = {0, 0, 0, 0};  // left, top, right, bottom
  uint32_t dwSharedProcessID = 0;
  void* hSharedWnd = nullptr;
  uint8_t bAcceptKeyboardEvent = 0;
  uint8_t bAcceptPointerEvent = 0;
  uint8_t bAcceptClipboard = 0;
  uint8_t bSendClipboard = 0;
  uint8_t bDisableLocalInputs = 0;
  uint8_t bRemoveWallpaper = 0;
  uint8_t bRemovePattern = 0;
  uint8_t bDisableEffects = 0;
  uint8_t bUseCaptureBlt = 1;
  uint8_t bUseCopyRect = 1;
  uint8_t bPollConsoleWindows = 1;
  uint8_t bSupportsLocalCursor = 1;
  uint8_t bSupportsDesktopResize = 1;
  uint8_t bUseMirrorDriver = 0;
  uint8_t bShareSound = 1;
  int32_t nQualityBias = 0;
  void* fn = nullptr;
};

// WriteH264Nals' list: the first field of each record is not read.
struct VncHostNal {
  uint64_t reserved;
  const uint8_t* data;
  uint32_t length;
};
struct VncHostNalList {
  uint32_t reserved;
  uint32_t count;
  const VncHostNal* nals;
};

}  // namespace vnchost
