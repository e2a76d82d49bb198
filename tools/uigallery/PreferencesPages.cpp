// The preferences window, and its panes each alone in a window of the pane's size.
// Outside a room the core has no audio or video device: the audio lists are empty and
// the slider shows the stored volume, the camera list is empty. The meeting pane and the
// window's column show the application step given (1, the login step, unless --step
// says otherwise); at step 3 the window shows its Video tab.
#include <memory>
#include <string>

#include "tools/uigallery/GalleryPage.h"
#include "ui/foundation/support/UiServices.h"
#include "ui/settings/PreferenceAudioViewController.h"
#include "ui/settings/PreferenceGeneralViewController.h"
#include "ui/settings/PreferenceMeetingViewController.h"
#include "ui/meeting/video/KQViewVideoItem.h"
#include "ui/settings/PreferenceVideoViewController.h"
#include "ui/settings/PreferencesWindowController.h"

namespace {

int g_step = IHomeWindow::kStepLogin;

// The application step the meeting pane reads, for the gallery's run.
class GalleryStep final : public IHomeWindow {
 public:
  int applicationStep() const override { return g_step; }
  void hideHomeWindow() override {}
};

GalleryPage PaneAlone(const std::shared_ptr<NSViewController>& pane, double width, double height) {
  GalleryPage page;
  page.window = NSWindow::make(NSMakeRect(0, 0, width, height), NSWindowStyleMaskBorderless);
  page.window->setContentView(pane->view());
  page.owners.push_back(pane);
  return page;
}

}  // namespace

void SetPreferencesStep(int step) { g_step = step; }

GalleryPage MakePreferencesPage(const std::string& tab) {
  static GalleryStep step;
  if (tab.empty()) {
    UiServices::setHomeWindow(&step);
    auto controller = PreferencesWindowController::make();
    GalleryPage page;
    page.window = controller->window();
    controller->refreshUI();
    if (g_step == IHomeWindow::kStepInMeeting) controller->videoBtnAction();
    page.owners.push_back(controller);
    const std::pair<const char*, std::shared_ptr<NSView>> named[] = {
        {"master", controller->masterView}, {"detail", controller->detailView},
        {"meeting", controller->meetingBtn}, {"audio", controller->audioBtn},
        {"video", controller->videoBtn},     {"general", controller->generalBtn},
        {"preview", controller->videoVC->videoView}, {"camera", controller->videoVC->cameraPopBtn}};
    for (const auto& [name, view] : named) page.namedViews.emplace_back(name, view);
    for (const auto& button : controller->buttons) page.textViews.push_back(button->titleLab());
    return page;
  }
  if (tab == "meeting") {
    UiServices::setHomeWindow(&step);
    auto pane = PreferenceMeetingViewController::init();
    GalleryPage page = PaneAlone(pane, PreferenceMeetingViewController::kWidth, PreferenceMeetingViewController::kHeight);
    page.textViews = {pane->serverLabel, pane->addressLabel, pane->portLabel, pane->meetingLabel};
    page.namedViews = {{"server", pane->setLoginServerBtn}, {"address", pane->addressPopBtn},
                       {"port", pane->portField},           {"ok", pane->okBtn()},
                       {"microphone", pane->openMicrophoneBtn}, {"camera", pane->openCameraBtn},
                       {"serverbox", pane->serverBox},      {"meetingbox", pane->meetingBox}};
    return page;
  }
  if (tab == "general") {
    auto pane = PreferenceGeneralViewController::init();
    GalleryPage page = PaneAlone(pane, PreferenceGeneralViewController::kWidth, PreferenceGeneralViewController::kHeight);
    page.textViews = {pane->languageLabel};
    page.namedViews = {{"box", pane->groupBox}};
    for (const auto& radio : pane->buttons()) page.namedViews.emplace_back("radio" + std::to_string(radio->tag()), radio);
    return page;
  }
  if (tab != "audio") return {};
  auto pane = PreferenceAudioViewController::init();
  GalleryPage page = PaneAlone(pane, PreferenceAudioViewController::kWidth, PreferenceAudioViewController::kHeight);
  page.textViews = {pane->speakerLabel, pane->micLabel};
  page.namedViews = {{"speaker", pane->speakerPopBtn}, {"microphone", pane->micPopBtn},
                     {"slider", pane->volumeSlider},   {"reset", pane->audioResetBtn},
                     {"ans", pane->ANSBtn},            {"agc", pane->AGCBtn},
                     {"vad", pane->VADBtn}};
  return page;
}
