#include "platform/mediaaccess/MediaAccessPolicy.h"

#include <cstdint>

#include "platform/camera/Camera.h"
#include "platform/screen/ScreenSnapshot.h"

namespace platform {

MediaAccessStatus CameraAccess() {
  camera::CameraBackend& backend = camera::GetCameraBackend();
  if (backend.AccessDenied()) return MediaAccessStatus::kDenied;
  return backend.List().empty() ? MediaAccessStatus::kNoDevice : MediaAccessStatus::kAuthorized;
}

MediaAccessStatus MicrophoneAccess() { return MediaAccessStatus::kAuthorized; }

MediaAccessStatus ScreenCaptureAccess(const char* display) {
  uint8_t pixel[4] = {};
  const ScreenRect probe{0, 0, 1, 1};
  return GrabScreenRect(display, probe, pixel, sizeof pixel) ? MediaAccessStatus::kAuthorized
                                                             : MediaAccessStatus::kDenied;
}

}  // namespace platform
