#pragma once
// The interface's mirror of the desktop-share host's configuration.
#include <cstdint>

#include "platform/foundation/NSGeometry.h"

class VncHostConfigObj {
 public:
  int32_t nShareMode = 0;
  NSRect rcShare;
  uint32_t dwSharedProcessId = 0;
  void* hSharedWnd = nullptr;
  bool bAcceptKeyboardEvent = false, bAcceptPointerEvent = false, bAcceptClipboard = false, bSendClipboard = false,
       bDisableLocalInputs = false, bRemoveWallpaper = false, bRemovePattern = false, bDisableEffects = false,
       bUseCaptureBlt = false, bUseCopyRect = false, bPollConsoleWindows = false, bSupportsLocalCursor = false,
       bSupportsDesktopResize = false, bUseMirrorDriver = false;
  int32_t nQualityBias = 0;
};
