#pragma once
// Two trivial renders: the null render draws nothing (any render type but 0 and 1, and
// the stand-by when a render cannot be made); the decoder built-in render passes drawing
// and window requests to a self-rendering decoder through its codec descriptor.
#include "Sonvix/WVideo/Render/render_proxy_base.h"

namespace wvideo {

class CNullRender : public RenderBase {
 public:
  bool Open(void*) override { return true; }
  void Draw(const uint8_t*, uint32_t) override {}
  void Close() override {}
  bool SetFormat(const BITMAPINFOHEADER*) override { return true; }
  void SetRenderWnd(void*) override {}
  void SetDisplayMode(int) override {}
  void GetRenderRect(RenderRect*) override {}
  void GetWndRect(RenderRect*) override {}
  void GetMonitorRect(RenderRect*) override {}
  void GetMonitorSize(double*, double*) override {}
  void GetVideoOrg(int32_t*) override {}
  void GetVideoOrg2(int64_t*) override {}
};

// Every decoder call is made only when the handle, its descriptor, its codec handle and
// the operation are all present.
class CDecoderBuiltInRender : public RenderBase {
 public:
  bool Open(void*) override { return true; }
  void Draw(const uint8_t* picture, uint32_t length) override;
  void Close() override {}
  bool SetFormat(const BITMAPINFOHEADER* format) override;
  void SetRenderWnd(void* window) override;
  void SetDisplayMode(int mode) override;
  void GetRenderRect(RenderRect* out) override;
  void GetWndRect(RenderRect* out) override;
  void GetMonitorRect(RenderRect* out) override;
  void GetMonitorSize(double* width, double* height) override;
  void GetVideoOrg(int32_t*) override {}
  void GetVideoOrg2(int64_t*) override {}

 private:
  bool SetDecoderParam(uint32_t id, void* value);
};

}  // namespace wvideo
