#pragma once
// The platform render: converts each decoded picture to 32-bit "BGRA" (bytes A, R, G, B)
// and hands it to its MacRenderView, which draws it in the render's window; answers the
// proxy's questions about the window and the monitor.
//
// Threads: the owning proxy serialises every call (its render lock); no lock of its own.
#include <cstdint>
#include <memory>

#include "Sonvix/WVideo/Render/render_proxy_base.h"

namespace wvideo {

struct MacRenderView;

class CVideoRenderMac final : public RenderBase {
 public:
  CVideoRenderMac();
  ~CVideoRenderMac() override;
  CVideoRenderMac(const CVideoRenderMac&) = delete;
  CVideoRenderMac& operator=(const CVideoRenderMac&) = delete;

  bool Open(void* window) override;
  void Draw(const uint8_t* picture, uint32_t length) override;
  void Close() override;
  bool SetFormat(const BITMAPINFOHEADER* format) override;
  void SetRenderWnd(void* window) override;
  void SetDisplayMode(int mode) override;
  void GetRenderRect(RenderRect* out) override;
  void GetWndRect(RenderRect* out) override;
  void GetMonitorRect(RenderRect* out) override;
  void GetMonitorSize(double* width, double* height) override;
  void GetVideoOrg(int32_t* xy) override;
  void GetVideoOrg2(int64_t* out) override;
  // A hidden render's surface is unmapped.
  void OnShow(bool show) override;
  void SetRenderPos(const RenderRect& rect) override;

  // For tests.
  MacRenderView* View() { return m_view.get(); }
  void* Converter() const { return m_converter; }
  const uint8_t* Buffer() const { return m_buffer; }
  const BITMAPINFOHEADER& OutputFormat() const { return m_outFormat; }

 private:
  bool Converts() const;

  int m_displayMode = 2;
  bool m_displayModeChanged = false;
  int32_t m_videoOrg[2] = {0, 0};
  int64_t m_videoOrg2 = 0;
  void* m_converter = nullptr;
  uint8_t* m_buffer = nullptr;
  uint32_t m_bufferSize = 0;
  BITMAPINFOHEADER m_outFormat{};
  std::unique_ptr<MacRenderView> m_view;
};

// Makes CVideoRenderMac the render of type 0.
void InstallPlatformRender();

// An empty stage the YUV pre-processing node holds.
class OpenglesProcess {
 public:
  virtual ~OpenglesProcess() = default;
};

}  // namespace wvideo
