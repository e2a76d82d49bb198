// The preferences window's panes, each alone in a window of the pane's size (the audio
// pane so far). Outside a room the core has no audio device: the lists are empty and
// the slider shows the stored volume.
#include <memory>
#include <string>

#include "tools/uigallery/GalleryPage.h"
#include "ui/settings/PreferenceAudioViewController.h"

GalleryPage MakePreferencesPage(const std::string& tab) {
  GalleryPage page;
  if (tab != "audio") return page;
  auto pane = PreferenceAudioViewController::init();
  page.window = NSWindow::make(
      NSMakeRect(0, 0, PreferenceAudioViewController::kWidth, PreferenceAudioViewController::kHeight),
      NSWindowStyleMaskBorderless);
  page.window->setContentView(pane->view());
  page.owners.push_back(pane);
  page.textViews = {pane->speakerLabel, pane->micLabel};
  page.namedViews = {{"speaker", pane->speakerPopBtn}, {"microphone", pane->micPopBtn},
                     {"slider", pane->volumeSlider},   {"reset", pane->audioResetBtn},
                     {"ans", pane->ANSBtn},            {"agc", pane->AGCBtn},
                     {"vad", pane->VADBtn}};
  return page;
}
