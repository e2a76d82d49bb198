#pragma once
// The screen-share host's desktop on X11: the main screen (or the shared rectangle of it)
// grabbed on a capture thread at no more than 30 frames a second, scaled to the encoding
// size, handed to the RFB server as its frame buffer with the damage the X server
// reports, and the viewers' keys and pointer injected into the session. Capture, input
// and the screen-saver hold run only between start (first authenticated client) and stop
// (last one gone); nothing system-wide is changed otherwise.
//
// A frame tap (the meeting's push of the shared desktop) is fed while no one views too:
// the screen is then grabbed for it alone.
//
// Threads: every entry point from the server's thread but SetPictureTap (any thread). The capture thread only publishes
// pictures and damage into the frame store; PollChanges hands them to the server.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Sonvix/WVncMP/desktop/CustomFramePixelBuffer.h"
#include "Sonvix/WVncMP/desktop/DesktopCapture.h"
#include "Sonvix/WVncMP/desktop/DesktopFrame.h"
#include "Sonvix/WVncMP/desktop/DesktopGeometry.h"
#include "platform/screen/CursorWatch.h"
#include "platform/screen/InputInjector.h"
#include "platform/screen/ScreenDamage.h"
#include "platform/screen/ScreenGrab.h"
#include "platform/screen/ScreenSaverInhibitor.h"
#include "rfb/SDesktop.h"

namespace rfb::x11 {

class SCustomDesktop : public SDesktop {
 public:
  static constexpr int kMaxFps = 30;

  // display: an X display name, or null/empty for $DISPLAY. fps is kept within 1 to 30.
  explicit SCustomDesktop(const char* display, int fps = kMaxFps);
  ~SCustomDesktop() override;
  SCustomDesktop(const SCustomDesktop&) = delete;
  SCustomDesktop& operator=(const SCustomDesktop&) = delete;

  void start(VNCServer* server) override;
  void stop() override;
  void FramebufferUpdateRequest() override { PollChanges(); }
  Point FrameBufferSize() override;
  void KeyEvent(rdr::U32 key, bool down) override;
  void PointerEvent(const Point& pos, int buttonMask) override;
  void ClientCutText(const char*, int) override {}

  // The shared part of the encoded picture (empty: all of it). While started the frame
  // buffer is rebuilt and handed to the server when it changes.
  void SetRect(const Rect& rect);
  // Hands the damage the capture noticed and the pointer's shape and position to the
  // server, and follows a resized screen.
  void PollChanges();

  // One copy of the whole screen at its own size, BGRA rows of width * 4 bytes.
  bool GetImage(std::vector<uint8_t>* pixels, int* width, int* height);
  // One picture of the shared area at the encoding size, grabbed now.
  bool GrabFrame(std::vector<uint8_t>* pixels, int* width, int* height);

  bool CaptureRunning() const { return m_grab.Running(); }
  // Every captured picture, at the screen's size, also goes to the callback (any thread).
  // While a tap is set and no viewer is served, the screen is grabbed for the tap alone.
  void SetPictureTap(void* owner, VncShareFrameCallback callback);
  bool TapGrabRunning();
  uint64_t FramesCaptured() const { return m_grab.FramesDelivered(); }
  const DesktopGeometry& Geometry() const { return m_geometry; }

 private:
  // The geometry of the screen as it is now, for rect (empty: all of it).
  bool MeasureGeometry(const Rect& rect, DesktopGeometry* out) const;
  // Builds the frame buffer for the current geometry, fills it once and hands it to the
  // server; starts the capture.
  void BuildFrameBuffer();
  void StopCapture();
  // A new cursor shape and the pointer's position, in frame-buffer coordinates.
  void PollCursor();

  std::string m_display;
  int m_fps;
  VNCServer* m_server = nullptr;
  Rect m_rect;
  DesktopGeometry m_geometry;
  std::unique_ptr<CustomFramePixelBuffer> m_frameBuffer;
  DesktopFrame m_frame;
  platform::ScreenGrab m_grab;
  platform::ScreenDamage m_damage;
  platform::InputInjector m_input;
  platform::ScreenSaverInhibitor m_saver;
  platform::CursorWatch m_cursor;
  platform::CursorPicture m_cursorShape;
  std::vector<uint32_t> m_cursorPixels;
  std::vector<uint8_t> m_cursorMask;
  static constexpr int kMaxCursorSize = 256;
  int m_buttons = 0;
  std::vector<uint8_t> m_snapshot;

  // The capture thread's own, between the start and the stop of the grab.
  DesktopCapture m_capture;
  // The grab for the tap between stop and start; start, stop and SetPictureTap change it
  // from their threads under m_tapGrabLock.
  void StartTapGrab();
  std::mutex m_tapGrabLock;
  bool m_tapped = false;   // guarded by m_tapGrabLock
  bool m_started = false;  // guarded by m_tapGrabLock
  platform::ScreenGrab m_tapGrab;
};

}  // namespace rfb::x11
