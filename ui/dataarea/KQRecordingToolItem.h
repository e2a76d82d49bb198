#pragma once
// The small view over the toolbar's record button while the local user records: a
// pause/resume button, a stop button and the recording time below them. It keeps only
// the pause state and the pause button's look; the meeting window's callbacks do the
// recording and the recorder adaptor writes the time. A press on the item outside its
// buttons stops at the item. Main thread only.
#include <functional>
#include <memory>
#include <string>

#include "platform/appkit/NSButton.h"
#include "platform/appkit/NSTextField.h"
#include "platform/appkit/NSView.h"
#include "ui/meeting/services/DataAreaServices.h"

class KQRecordingToolItem final : public NSView, public IRecordingToolItem {
 public:
  static std::shared_ptr<KQRecordingToolItem> make(NSRect frame);
  explicit KQRecordingToolItem(NSRect frame);

  // IRecordingToolItem.
  std::shared_ptr<NSView> view() override;
  void setItemImages(const std::shared_ptr<NSImage>& pause, const std::shared_ptr<NSImage>& restore,
                     const std::shared_ptr<NSImage>& stop, const std::shared_ptr<NSImage>& hotPause,
                     const std::shared_ptr<NSImage>& hotRestore, const std::shared_ptr<NSImage>& hotStop) override;
  void setText(const std::string& pause, const std::string& stop, const std::string& restore) override;
  void setPauseBlk(std::function<void()> block) override { pauseBlk = std::move(block); }
  void setRestoreBlk(std::function<void()> block) override { restoreBlk = std::move(block); }
  void setStopBlk(std::function<void()> block) override { stopBlk = std::move(block); }
  // The stop button's action; the meeting window calls it to end a recording too.
  void stopRecord() override;
  std::shared_ptr<NSTextField> timePerform() override { return m_timePerform; }

  // The pause button's action: a single click pauses or resumes; the second click of a
  // double click does nothing.
  void pauseRecord();
  void setBackgroundColor(const NSColorRef& color);

  // The buttons are laid out from the width: the window sizes the item to its record
  // button after making it.
  void setFrame(NSRect frame) override;
  void mouseDown(const NSEvent& event) override;
  bool performAction(const std::string& action, const Id& sender) override;

  bool isPause = false;
  std::shared_ptr<NSButton> pauseBtn, stopBtn;
  std::shared_ptr<NSImage> pauseImg, restoreImg, stopImg, pauseImgHot, restoreImgHot, stopImgHot;
  std::string toolTipPause, toolTipStop, toolTipRestore;
  std::function<void()> pauseBlk, restoreBlk, stopBlk;

 private:
  void initRecordBtns();
  void layOut(double width);
  // The pause look: pauseImg, pauseImgHot, toolTipPause; else the resume look.
  void showPauseLook(bool pause);

  std::shared_ptr<NSTextField> m_timePerform;
};
