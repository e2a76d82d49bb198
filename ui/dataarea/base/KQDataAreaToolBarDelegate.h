#pragma once
// What a data-area toolbar and its tool views tell the tab that hosts them. Every
// method has an empty default, and respondsTo lets a host say it lacks one, so a tool
// view skips that call as a delegate without the method would be skipped. Held weakly.
// Main thread only.
#include <cstdint>

class KQDataAreaToolBarDelegate {
 public:
  enum class Method { kStopShare, kSwitch, kMark, kColorMenu, kWindowScale, kFixed, kPrevious, kNext, kDidChangePage };

  virtual ~KQDataAreaToolBarDelegate() = default;
  virtual bool respondsTo(Method /*method*/) const { return true; }

  virtual void stopShareBtnAction() {}
  virtual void switchBtnAction() {}
  virtual void markBtnAction(bool /*selected*/) {}
  // x: the button's horizontal centre in the toolbar's coordinates.
  virtual void colorMenuBtnAction(double /*x*/) {}
  virtual void windowScaleBtnAction(double /*x*/) {}
  // The shared fixed state, whenever it may have changed.
  virtual void fixedBtnAction(bool /*fixed*/) {}
  virtual void previousBtnAction() {}
  virtual void nextBtnAction() {}
  virtual void didChangePage(long /*page*/) {}
};
