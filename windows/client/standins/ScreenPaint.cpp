#include "windows/client/standins/ScreenPaint.h"

#include <mutex>

#include "base/charset.h"
#include "base/guid_text.h"
#include "gantrel/framework/framecreate.h"

namespace standins {

namespace {

std::mutex g_paintLock;
std::vector<std::string> g_paintCalls;  // guarded by g_paintLock

void Record(std::string call) {
  std::lock_guard<std::mutex> hold(g_paintLock);
  g_paintCalls.push_back(std::move(call));
}

}  // namespace

std::vector<std::string> ScreenPaintCallLog() {
  std::lock_guard<std::mutex> hold(g_paintLock);
  return g_paintCalls;
}

void ClearScreenPaintCallLog() {
  std::lock_guard<std::mutex> hold(g_paintLock);
  g_paintCalls.clear();
}

FRAMEWORKSDK::INonDelegatingUnknown* ScreenPaint::CreateInstance(IUnknown* outer, IComponentFactory* factory,
                                                                 HRESULT* hr) {
  FRAMEWORKSDK::INonDelegatingUnknown* object = FRAMEWORKSDK::NewComponent<ScreenPaint>(outer, factory, hr);
  if (object) Record("ScreenPaint.Create");
  return object;
}

ScreenPaint::ScreenPaint(IUnknown* outer, IComponentFactory* factory) : CFrameUnknown("ScreenPaint", outer, factory) {}

HRESULT ScreenPaint::NonDelegatingQueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (WBASELIB::IsEqualGuid(iid, meetingcore::IID_IScreenPaint))
    return FrameGetInterface(static_cast<meetingcore::IScreenPaint*>(this), out);
  return CFrameUnknown::NonDelegatingQueryInterface(iid, out);
}

void ScreenPaint::SetPaintRect(const meetingcore::ScreenPaintRect& rect) {
  Record("ScreenPaint.SetPaintRect(" + std::to_string(rect.left) + "," + std::to_string(rect.top) + "," +
         std::to_string(rect.right) + "," + std::to_string(rect.bottom) + ")");
}

void ScreenPaint::SetPaintColor(uint32_t color) { Record("ScreenPaint.SetPaintColor(" + std::to_string(color) + ")"); }

void ScreenPaint::EnablePaint(int32_t enable) { Record("ScreenPaint.EnablePaint(" + std::to_string(enable) + ")"); }

void ScreenPaint::SetPaintText(const wchar_t* text) {
  Record("ScreenPaint.SetPaintText(" + WBASELIB::WideToUtf8String(text ? text : L"") + ")");
}

void ScreenPaint::StopPaint() { Record("ScreenPaint.StopPaint()"); }

}  // namespace standins
