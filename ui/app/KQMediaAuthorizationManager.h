#pragma once
// Whether the system lets the client use the camera, the microphone and the screen,
// checked before a camera, a microphone, a desktop share or a local recording starts.
// When access is refused a warning sheet on the meeting window says what to change
// (video group, display access); there is no settings pane to open here, so OK only
// records the request. One sheet of each kind at a time.
//
// Threads: main thread; access requests answer on the main thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class NSAlert;

class KQMediaAuthorizationManager {
 public:
  enum class MediaType { kVideo, kAudio };
  enum class SheetKind { kScreenRecord, kVideo, kAudio };
  using Handler = std::function<void(bool granted)>;

  // Every pending handler gets the answer, on the main thread.
  static void requestAccessForMediaType(MediaType type, Handler handler);
  // YES when the camera may be used or there is none.
  static bool videoAuthorizationCheck();
  static bool audioAuthorizationCheck();
  // purpose: 1 desktop sharing, 2 local recording. Probes the screen every time.
  static bool screenRecordAuthorizationCheck(int32_t purpose);

  // Installs the microphone check the meeting's bridges make.
  static void install();
  // The kinds whose settings the user asked to open (OK on a sheet), oldest first.
  static std::vector<SheetKind> settingsRequests();
  // The sheet of that kind while it is shown, else null.
  static std::shared_ptr<NSAlert> shownSheet(SheetKind kind);
};
