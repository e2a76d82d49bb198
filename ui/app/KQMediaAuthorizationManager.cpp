/*
 * Tells callers whether the camera, microphone or screen may be used, and on a refusal raises a
 * warning sheet on the meeting window. The three checks read the platform's status at once and
 * share one routine that builds the sheet; the asynchronous request shows no sheet and just
 * reports to its handler. The sheets now up and the settings requests left by OK are file-level
 * state without a lock, so the checks belong on the main thread.
 */
#include "ui/app/KQMediaAuthorizationManager.h"

#include <memory>

#include "platform/appkit/NSAlert.h"
#include "platform/foundation/Dispatch.h"
#include "platform/mediaaccess/MediaAccessPolicy.h"
#include "ui/bridges/window/MediaAuthorization.h"
#include "ui/bridges/window/MeetingWindow.h"
#include "ui/foundation/strings/KQCommonString.h"

namespace {

using SheetKind = KQMediaAuthorizationManager::SheetKind;

struct SheetTexts {
  const char* ok;
  const char* cancel;
  const char* title;
};

// kAudio leaves the switch and shares the final return, which also serves a value outside the
// enum.
SheetTexts TextsOf(SheetKind kind) {
  switch (kind) {
    case SheetKind::kScreenRecord:
      return {"mainframeWnd_ScreenRecordAuthorizationAlert_OK", "mainframeWnd_ScreenRecordAuthorizationAlert_Cancel",
              "mainframeWnd_ScreenRecordAuthorizationAlert_Title"};
    case SheetKind::kVideo:
      return {"mainframeWnd_VideoAuthorizationAlert_OK", "mainframeWnd_VideoAuthorizationAlert_Cancel",
              "mainframeWnd_VideoAuthorizationAlert_Title"};
    case SheetKind::kAudio:
      break;
  }
  return {"mainframeWnd_AudioAuthorizationAlert_OK", "mainframeWnd_AudioAuthorizationAlert_Cancel",
          "mainframeWnd_AudioAuthorizationAlert_Title"};
}

std::string Text(const std::string& key) {
  return key.empty() ? std::string() : KQCommonString::getCommonStringByKey(key)->utf8();
}

// Main thread: the sheet shown of each kind, and the settings the user asked for.
std::shared_ptr<NSAlert> g_sheets[3];
// The vector is allocated once and not freed, so no destructor runs for it at exit. Entries are
// not merged: OK on two successive video sheets leaves kVideo in it twice.
std::vector<SheetKind>& SettingsRequests() {
  static auto* requests = new std::vector<SheetKind>;
  return *requests;
}

void ShowSheetOnce(SheetKind kind, const std::string& messageKey) {
  std::shared_ptr<NSAlert>& slot = g_sheets[int(kind)];
  // While a sheet of this kind is up, a further call does nothing, even with another message key:
  // the sheet keeps the text of the first call.
  if (slot) return;
  const SheetTexts texts = TextsOf(kind);
  auto alert = NSAlert::make();
  alert->setAlertStyle(NSAlertStyle::kWarning);
  alert->setMessageText(Text(texts.title));
  alert->setInformativeText(Text(messageKey));
  // OK has to be added first, because the handler below recognises it as the alert's first button.
  alert->addButtonWithTitle(Text(texts.ok));
  alert->addButtonWithTitle(Text(texts.cancel));
  // Filled before the sheet begins, so that the reset in the handler comes after it whenever the
  // answer arrives.
  slot = alert;
  IMeetingWindow* window = IMeetingWindow::instance();
  alert->beginSheetModalForWindow(window ? window->window() : nullptr, [kind](long response) {
    // No settings pane to open on this system: the request is kept.
    if (response == NSAlert::kAlertFirstButtonReturn) SettingsRequests().push_back(kind);
    // Emptied for either button; otherwise no sheet of this kind could be shown again.
    g_sheets[int(kind)].reset();
  });
}

bool Granted(KQMediaAuthorizationManager::MediaType type) {
  const platform::MediaAccessStatus status = type == KQMediaAuthorizationManager::MediaType::kVideo
                                                 ? platform::CameraAccess()
                                                 : platform::MicrophoneAccess();
  // Just kDenied is a refusal; a status that is neither granted nor denied passes.
  return status != platform::MediaAccessStatus::kDenied;
}

}  // namespace

void KQMediaAuthorizationManager::requestAccessForMediaType(MediaType type, Handler handler) {
  if (!handler) return;
  // Each request keeps its own handler: a newer request never takes an older one's answer.
  dispatchGlobalAsync([type, handler = std::move(handler)]() mutable {
    // The status is read on the background queue, and a second hop brings the answer to the main
    // thread.
    const bool granted = Granted(type);
    dispatchMainAsync([granted, handler = std::move(handler)] { handler(granted); });
  });
}

bool KQMediaAuthorizationManager::videoAuthorizationCheck() {
  if (platform::CameraAccess() != platform::MediaAccessStatus::kDenied) return true;
  ShowSheetOnce(SheetKind::kVideo, "mainframeWnd_VideoAuthorizationAlert_Message");
  return false;
}

bool KQMediaAuthorizationManager::audioAuthorizationCheck() {
  if (platform::MicrophoneAccess() != platform::MediaAccessStatus::kDenied) return true;
  ShowSheetOnce(SheetKind::kAudio, "mainframeWnd_AudioAuthorizationAlert_Message");
  return false;
}

bool KQMediaAuthorizationManager::screenRecordAuthorizationCheck(int32_t purpose) {
  // Stricter than the other two checks: here a status other than kAuthorized counts as a refusal.
  if (platform::ScreenCaptureAccess() == platform::MediaAccessStatus::kAuthorized) return true;
  // Another purpose gives an empty key, which Text turns into an empty message under the usual
  // title.
  const char* message = purpose == 1   ? "mainframeWnd_ScreenRecordAuthorizationAlert_Message1"
                        : purpose == 2 ? "mainframeWnd_ScreenRecordAuthorizationAlert_Message2"
                                       : "";
  ShowSheetOnce(SheetKind::kScreenRecord, message);
  return false;
}

void KQMediaAuthorizationManager::install() {
  MediaAuthorization::setAudioCheck([] { return audioAuthorizationCheck(); });
}

std::shared_ptr<NSAlert> KQMediaAuthorizationManager::shownSheet(SheetKind kind) { return g_sheets[int(kind)]; }

std::vector<KQMediaAuthorizationManager::SheetKind> KQMediaAuthorizationManager::settingsRequests() {
  return SettingsRequests();
}
