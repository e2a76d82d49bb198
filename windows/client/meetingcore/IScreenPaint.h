#pragma once
// The outside "ScreenPaint" component, which marks the shared area on the local desktop
// while the host shares. Only the operations the share holder calls; nothing is read
// back. The stand-in lives in windows/client/standins.
#include <cstdint>

#include "gantrel/framework/frameunknown.h"

namespace meetingcore {

// 7B4CAE0A-AA51-47A1-B472-A212AAC9F1D6
inline constexpr CLSID CLSID_ScreenPaint = {0x7B4CAE0A, 0xAA51, 0x47A1, {0xB4, 0x72, 0xA2, 0x12, 0xAA, 0xC9, 0xF1, 0xD6}};
// A3CBEEFA-9302-4F35-936D-FEBD4035E60C
inline constexpr IID IID_IScreenPaint = {0xA3CBEEFA, 0x9302, 0x4F35, {0x93, 0x6D, 0xFE, 0xBD, 0x40, 0x35, 0xE6, 0x0C}};

struct ScreenPaintRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

class IScreenPaint : public IUnknown {
 public:
  virtual void SetPaintRect(const ScreenPaintRect& rect) = 0;
  virtual void SetPaintColor(uint32_t color) = 0;
  virtual void EnablePaint(int32_t enable) = 0;
  virtual void SetPaintText(const wchar_t* text) = 0;
  // Removes the marks and repaints the desktop.
  virtual void StopPaint() = 0;

 protected:
  ~IScreenPaint() = default;
};

}  // namespace meetingcore
