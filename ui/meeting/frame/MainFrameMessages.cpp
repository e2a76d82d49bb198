// The message panel and the modal alert every part of the meeting window shows messages
// through.
#include "platform/appkit/NSApplication.h"
#include "ui/bridges/adaptors/ConfRecorderAdaptor.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/meeting/KQWndMainFrameCtrl.h"

void KQWndMainFrameCtrl::sheetMsg(const std::string& message, const std::string* btnString,
                                  const std::shared_ptr<NSResponder>& target, const std::string& action) {
  // Fetched before any outlet is touched, because the sheet window and its controls load with this
  // window.
  auto w = KQWindowController::window();
  // A repeat of the text on show changes nothing, so the button title and target of the earlier
  // call stay in force.
  if (wnd_SheetMsg->isVisible() && Lab_SheetMsg->stringValue() == message) return;
  endSheetMsg();
  Lab_SheetMsg->setStringValue(message);
  // A null btnString picks the common label, or its key when no text is found; an empty string is
  // not null and gives a button without a title.
  if (btnString) {
    btn_SheetOK->setTitle(*btnString);
  } else {
    auto text = KQCommonString::getCommonStringByKey("mainframeWnd_btn_IKnow");
    btn_SheetOK->setTitle(text ? text->utf8() : "mainframeWnd_btn_IKnow");
  }
  // Both a target and an action are needed; with either missing, the button just closes the sheet
  // through onIKnow.
  if (target && !action.empty()) {
    btn_SheetOK->setTarget(target);
    btn_SheetOK->setAction(action);
  } else {
    btn_SheetOK->setTarget(std::static_pointer_cast<NSResponder>(NSObject::shared_from_this()));
    btn_SheetOK->setAction("onIKnow");
  }
  // Above the meeting window and raised with it, without a modal session.
  w->addChildWindow(wnd_SheetMsg, NSWindowOrderingMode::kAbove);
  showWindow(nullptr);
  wnd_SheetMsg->makeKeyAndOrderFront();
  wnd_SheetMsg->center();
}

void KQWndMainFrameCtrl::endSheetMsg() {
  if (wnd_SheetMsg && wnd_SheetMsg->isVisible()) wnd_SheetMsg->close();
}

void KQWndMainFrameCtrl::onIKnow() { endSheetMsg(); }

void KQWndMainFrameCtrl::alertMsg(const std::string& message, const std::string& btnString,
                                  const std::shared_ptr<NSResponder>& target, const std::string& action,
                                  bool isKicked) {
  endAlertMsg();
  KQWindowController::window();  // the outlets load with the window
  lab_AlertMsg->setStringValue(message);
  btn_AlertOK->setTitle(btnString);
  btn_AlertOK->setTarget(target);
  btn_AlertOK->setAction(action);
  // The timer has to start before the next line, since runModalForWindow does not return until the
  // modal session is stopped, as endAlertMsg does.
  if (isKicked) startKickedTimer();
  NSApplication::shared()->runModalForWindow(wnd_AlertMsg);
}

void KQWndMainFrameCtrl::endAlertMsg() {
  if (wnd_AlertMsg && wnd_AlertMsg->isVisible()) {
    // Closing a window does not end its modal session, so the session is stopped first.
    NSApplication::shared()->stopModalWithCode(0);
    wnd_AlertMsg->close();
  }
  // This runs even when no alert was on show. As alertMsg begins with endAlertMsg, bringing up an
  // alert also stops a running local recording.
  if (confRecorder && confRecorder->isRecording() && playRecordItem) {
    playRecordItem->stopRecord();
    if (wnd_RecordComplete && wnd_RecordComplete->isVisible()) wnd_RecordComplete->close();
  }
}
