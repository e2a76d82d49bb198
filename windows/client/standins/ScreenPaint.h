#pragma once
// Stand-in of the outside "ScreenPaint" component. It draws nothing: it records each
// call, in order, in one process-wide log that tests read ("ScreenPaint.EnablePaint(1)").
// The desktop repaint that clears its marks is the share holder's, at teardown.
//
// Threads: any; the log has its own lock.
#include <string>
#include <vector>

#include "gantrel/framework/frameunknown.h"
#include "windows/client/meetingcore/IScreenPaint.h"

namespace standins {

std::vector<std::string> ScreenPaintCallLog();
void ClearScreenPaintCallLog();

class ScreenPaint final : public meetingcore::IScreenPaint, public FRAMEWORKSDK::CFrameUnknown {
 public:
  static FRAMEWORKSDK::INonDelegatingUnknown* CreateInstance(IUnknown* outer, IComponentFactory* factory, HRESULT* hr);
  ScreenPaint(IUnknown* outer, IComponentFactory* factory);
  FRAME_DECLARE_IUNKNOWN()
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;

  void SetPaintRect(const meetingcore::ScreenPaintRect& rect) override;
  void SetPaintColor(uint32_t color) override;
  void EnablePaint(int32_t enable) override;
  void SetPaintText(const wchar_t* text) override;
  void StopPaint() override;
};

}  // namespace standins
