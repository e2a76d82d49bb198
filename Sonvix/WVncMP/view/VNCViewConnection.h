#pragma once
// The screen-share viewer's RFB client: security None only, the sharer's length-prefixed
// rectangles drawn into a view window, H.264 "Video" rectangles either decoded (delivery
// modes 0 and 2) or handed on encoded with Tight rectangles as raw records (mode 1),
// receive statistics and the 5-second "rcvframeinf" log line. While lagging nothing is
// drawn or presented; the protocol state still advances.
// Threads: everything on the viewer's worker, except GetViewConfig, GetScreenInfo and
// SetFrameCallback, which other threads call; m_shareLock guards what they touch.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Sonvix/WVncMP/IVncViewMP.h"
#include "Sonvix/WVncMP/host/VNCHostSocket.h"
#include "Sonvix/WVncMP/view/VNCClientMsgReader.h"
#include "Sonvix/WVncMP/view/ViewWindow.h"
#include "rfb/CConnection.h"

namespace vncmp {
class CVncMPMsgProcessor;
}

namespace vncview {

class CVNCClientMsgWriter : public rfb::CMsgWriterV3 {
 public:
  using rfb::CMsgWriterV3::CMsgWriterV3;
};

class CVNCViewConnection : public rfb::CConnection, public CMsgHandlerEx {
 public:
  using Clock = std::function<uint32_t()>;
  static constexpr uint32_t kRawRectHeader = 18;
  // 8K x 4K: the largest shared desktop taken.
  static constexpr int64_t kMaxDesktopPixels = 7680 * 4320;

  CVNCViewConnection();
  ~CVNCViewConnection() override;

  bool Start(vncmp::CVncMPMsgProcessor* processor);
  bool ProcessData(const uint8_t* data, uint32_t length);
  void Close(const char* reason);
  void ChangeToInvalidState();
  void SetViewWindow(CViewWindow* window) { m_window = window; }
  void SetLagging(bool lagging) { m_lagging = lagging; }
  void SetFrameCallback(void* context, VNCFrameCallback callback);
  void ApplyViewConfig(const VncViewState& config, int32_t mode, VNCRenderSink* sink);
  void ApplyWindowConfig();
  void GetViewConfig(VncViewState* out);
  void GetScreenInfo(VNCScreenInfo* out);
  bool ViewSizeChanged(uint32_t* viewSize, uint32_t* frameSize);
  // Input to the sharer (worker thread): dropped unless Normal and allowed by the config.
  void SendKey(uint32_t key, bool down);
  void SendPointer(int x, int y, int buttonMask);
  void SendCutText(const char* text, int length);
  void SetClock(Clock clock) { m_clock = std::move(clock); }
  int32_t DeliveryMode() const { return m_mode; }

  // rfb::CConnection
  rfb::CSecurity* CreateSecurity(int secType) override;
  void FinishSecurity() override;
  void SetDesktopSize(int w, int h) override;
  void SetCursor(int w, int h, const rfb::Point& hotspot, void* data, void* mask) override;
  void SetName(const char* name) override;
  void serverInit() override;
  void FramebufferUpdateStart() override {}
  void FramebufferUpdateEnd() override;
  bool BeginRect(const rfb::Rect& r, int encoding) override;
  void EndRect(const rfb::Rect&, int) override {}
  void setColourMapEntries(int first, int count, rdr::U16* rgbs) override;
  void Bell() override {}
  void ServerCutText(const char* text, int length) override;
  void fillRect(const rfb::Rect& r, rdr::U32 pix) override;
  void imageRect(const rfb::Rect& r, void* pixels, const rfb::ImageRectInfo& info) override;
  void copyRect(const rfb::Rect& r, int srcX, int srcY) override;
  // CMsgHandlerEx
  void serverPixelFormat(const rfb::PixelFormat& pf) override;

 private:
  uint32_t Now() const;
  void AddReceived(int width, int height, uint32_t bytes);
  void AddUpdateInterval();

  VncViewState m_config;      // guarded by m_shareLock
  VncViewState m_prevConfig;  // worker only
  int32_t m_mode = 0;
  VNCRenderSink* m_sink = nullptr;
  vncmp::CVncMPMsgProcessor* m_processor = nullptr;
  std::unique_ptr<vnchost::CVNCHostSocket> m_socket;
  CViewWindow* m_window = nullptr;
  void* m_frameContext = nullptr;        // guarded by m_shareLock
  VNCFrameCallback m_frameCallback = nullptr;  // guarded by m_shareLock
  bool m_lagging = false;
  bool m_firstFramePending = false;
  std::string m_desktopName;
  std::vector<uint8_t> m_rawRect;
  Clock m_clock;
  std::mutex m_shareLock;
  // Receive statistics, guarded by m_shareLock.
  uint32_t m_statStart = 0, m_statBytes = 0, m_statFrames = 0;
  bool m_statStarted = false;
  uint32_t m_frameRate = 0, m_bitRate = 0, m_width = 0, m_height = 0;
  // Update intervals (worker only).
  std::vector<uint32_t> m_intervals;
  uint32_t m_intervalStart = 0;
  bool m_intervalStarted = false;
};

}  // namespace vncview
