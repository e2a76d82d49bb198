#pragma once
// The system's answer on capturing the camera, the microphone and the screen. Linux has
// no per-application privacy permission: the camera is refused when a present camera's
// device node refuses this user (EACCES, not in the video group); the microphone has no
// permission model and is always authorised; the screen is authorised when a 1 x 1 grab
// of the root window succeeds, refused without a display or when the server refuses.
//
// Threads: any; each question asks the system again.
namespace platform {

enum class MediaAccessStatus { kAuthorized, kDenied, kNoDevice };

// kNoDevice when no camera is present and none is refused.
MediaAccessStatus CameraAccess();
MediaAccessStatus MicrophoneAccess();
// display: an X display name, or null for $DISPLAY.
MediaAccessStatus ScreenCaptureAccess(const char* display = nullptr);

}  // namespace platform
