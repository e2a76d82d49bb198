/*
 * Runs the sharing, menu, recording and picture commands on the meeting window by calling its
 * controller or pressing its buttons, then prints the state that results. The dispatcher matches
 * the verb, starts the tab watch and requires a loaded window before it hands over to a helper. A
 * file share has two paths: with the live chooser it returns at once and a weak reference lets a
 * later poll tell the answer, otherwise the given path is put into the waiting picker. The
 * playback feed stands apart and keeps its own clock between calls.
 */
#include "tools/meetingui/ShareCommands.h"

#include <algorithm>
#include <chrono>
#include <iterator>
#include <vector>

#include "platform/appkit/NSAlert.h"
#include "platform/appkit/NSOpenPanel.h"
#include "platform/appkit/Renderer.h"
#include "tests/support/FakeRoomDevices.h"
#include "tools/common/PrintLine.h"
#include "ui/bridges/adaptors/ConfRecorderAdaptor.h"
#include "ui/bridges/adaptors/TranslateEngineAdaptor.h"
#include "ui/bridges/objects/TranslateObjects.h"
#include "tools/meetingui/DataAreaCommands.h"
#include "ui/dataarea/KQRecordingToolItem.h"
#include "ui/dataarea/KQViewMeetingDataAreaCtrl.h"
#include "ui/dataarea/KQViewVNCCtrl.h"
#include "ui/foundation/widgets/KQMenuController.h"
#include "ui/foundation/widgets/KQSelMenuCell.h"
#include "ui/meeting/KQWndMainFrameCtrl.h"

using tools::PrintLine;

namespace meetingui {
namespace {

// Without a recorder both flags print as 0.
void PrintRecording(const KQWndMainFrameCtrl& ctrl) {
  const auto& recorder = ctrl.confRecorder;
  PrintLine("record recording=%d paused=%d", recorder && recorder->isRecording() ? 1 : 0,
            recorder && recorder->isPause() ? 1 : 0);
}

// A menu that does not exist prints as closed with no titles; one that exists but is off screen
// prints as closed with its titles.
void PrintMenu(const char* name, const std::shared_ptr<KQMenuController>& menu) {
  std::string titles;
  if (menu)
    for (const auto& row : menu->menuCells()) titles += (titles.empty() ? "" : "|") + row->textField()->stringValue();
  const bool shown = menu && menu->window() && menu->window()->isVisible();
  PrintLine("menu %s%s %s", name, shown ? "" : " (closed)", titles.c_str());
}

// Works in three steps: open the menu, turn the language code into its title through the engine's
// list, then click the row with that title. The menu must come first, since its absence afterwards
// is how a room without interpretation is recognised.
void Translate(KQWndMainFrameCtrl& ctrl, const std::string& code) {
  ctrl.showTranslationMenu();
  if (!ctrl.TranslationMenu) return PrintLine("FAIL translate: the room has no interpretation");
  // The controller's own engine is preferred; the shared one serves only when the controller has
  // none.
  auto engine = ctrl.translateEngine ? ctrl.translateEngine : TranslateEngineAdaptor::shared();
  std::string title;
  // The rows carry titles, not codes, hence this lookup. The scan runs to the end, so of two
  // entries with the same code the later one gives the title. An unknown code leaves the title
  // empty, which makes the loop below skip each row and reach the FAIL line.
  if (auto languages = engine ? engine->getTranslateLanguageList() : nullptr)
    for (const Id& item : languages->items())
      if (auto language = std::dynamic_pointer_cast<TranslateLanguageObj>(item); language && language->lan_code->utf8() == code)
        title = language->lan_desc->utf8();
  for (const auto& row : ctrl.TranslationMenu->menuCells()) {
    auto cell = std::dynamic_pointer_cast<KQSelMenuCell>(row);
    if (!cell || title.empty() || cell->textField()->stringValue() != title) continue;
    // The row gets a mouse press, so its own click handling runs. The return after it limits the
    // command to the first row with that title.
    cell->mouseDown(*NSEvent::mouseEvent(NSEventType::kLeftMouseDown, NSPoint{1, 1}, 0, 1, nullptr));
    return PrintLine("translate %s", code.c_str());
  }
  PrintLine("FAIL translate: no language %s", code.c_str());
}

void Record(KQWndMainFrameCtrl& ctrl, const std::string& what) {
  // The item's own buttons: pause and resume are the one pause button, as for the user.
  auto item = std::dynamic_pointer_cast<KQRecordingToolItem>(ctrl.playRecordItem);
  const bool paused = item && item->isPause;
  if (what == "start") {
    ctrl.startRecord();
  } else if ((what == "pause" && item && !paused) || (what == "resume" && item && paused)) {
    // One button flips the state, so it is pressed only when the flip leads where the command
    // asks: pause while running, resume while paused. Asking for the state already reached falls
    // through to the FAIL line and leaves the recording as it was.
    item->pauseBtn->performClick();
  } else if (what == "pause" || what == "resume") {
    return PrintLine("FAIL record %s: the recording is %s", what.c_str(), paused ? "paused" : "not paused");
  } else if (what == "open") {
    if (!ctrl.wnd_RecordComplete || !ctrl.wnd_RecordComplete->isVisible()) return PrintLine("FAIL record open: no completion window");
    ctrl.btn_OpenRecordFile->performClick();
    // Returns here so that the recording state, which opening the file does not concern, is not
    // printed.
    return PrintLine("record opened");
  } else if (what == "stop" && item) {
    item->stopBtn->performClick();
    // The completion text is read only while its window is visible, and it prints before the state
    // line.
    if (ctrl.wnd_RecordComplete && ctrl.wnd_RecordComplete->isVisible())
      PrintLine("record complete %s", ctrl.lab_recordMsg->stringValue().c_str());
  } else {
    return PrintLine("FAIL record %s: start, pause, resume, stop or open", what.c_str());
  }
  PrintRecording(ctrl);
}

// Null for an unknown name and for a window or menu not yet made. A window that exists but is
// hidden is still returned, so the caller must not take the result as proof that it is on show.
std::shared_ptr<NSWindow> NamedWindow(KQWndMainFrameCtrl& ctrl, const std::string& name) {
  auto of = [](const std::shared_ptr<KQMenuController>& menu) { return menu ? menu->window() : nullptr; };
  if (name == "more") return of(ctrl.moreMenu);
  if (name == "share") return of(ctrl.shareMenu);
  if (name == "translation") return of(ctrl.TranslationMenu);
  if (name == "record") return ctrl.wnd_RecordComplete;
  if (name == "cloud") return ctrl.wnd_CloudRecordComplete;
  if (name == "chat") return ctrl.wnd_ChatPopWindow;
  return nullptr;
}

}  // namespace

void FeedPlaybackMix(testsupport::FakeAudioDevice* audio) {
  using Clock = std::chrono::steady_clock;
  // The time at which the next frame is due, kept from call to call. It starts at the first call,
  // so nothing is owed for the time before.
  static Clock::time_point next = Clock::now();
  static std::vector<uint8_t> frame;
  if (!audio) return;
  // Read once, so that the loop below has a fixed end. When the feed is one second late, the due
  // time moves to 100 ms before now and six frames go out, at -100, -80, -60, -40, -20 and 0 ms. A
  // lag of exactly 200 ms is still played in full, as eleven frames.
  const Clock::time_point now = Clock::now();
  // After a stall, no burst: at most a few frames catch up.
  if (now - next > std::chrono::milliseconds(200)) next = now - std::chrono::milliseconds(100);
  WAVEFORMATEX format{};
  audio->GetPlayDataFormat(&format);
  // One fiftieth of a second at two bytes per sample: 48000 Hz in stereo gives 960 * 2 * 2 = 3840
  // bytes. The format is asked for on each call, so the size follows a change of it, and assign
  // zeroes the whole buffer again.
  frame.assign(size_t(format.nSamplesPerSec / 50) * format.nChannels * 2, 0);
  // The due time advances by whole frames instead of jumping to now, so uneven calls still average
  // one frame per 20 ms.
  for (; next <= now; next += std::chrono::milliseconds(20))
    audio->DeliverMix(frame.data(), uint32_t(frame.size()), 0);
}

namespace {

// The live chooser that share file opened, until its answer is told.
std::weak_ptr<NSOpenPanel> g_picker;

// The desktop-share tab's pop-up, as a person picks an item of it.
void Scale(KQWndMainFrameCtrl& window, const std::string& choice) {
  auto area = std::dynamic_pointer_cast<KQViewMeetingDataAreaCtrl>(window.viewCtrl_MeetingDataArea);
  auto tab = area ? std::dynamic_pointer_cast<KQViewVNCCtrl>(area->findFirstMeetingDataItem(kItemTypeDesktopShare)) : nullptr;
  if (!tab) return PrintLine("FAIL scale: no desktop-share tab");
  // atol gives 0 for text that is no number, and the check below refuses 0 even if an item should
  // carry that tag.
  const long tag = choice == "auto" ? KQViewVNCCtrl::kScaleAuto : std::atol(choice.c_str());
  auto item = tab->menu_Scale ? tab->menu_Scale->itemWithTag(tag) : nullptr;
  if (!item || tag <= 0) return PrintLine("FAIL scale takes 200, 150, 100, 75, 50, 25 or auto");
  // Selecting an item from code does not send the pop-up's action, so the tab is told of the
  // change by a direct call afterwards. The sizes are read after both, so that they show the new
  // scale.
  tab->popBtn_Scale->selectItemWithTag(tag);
  tab->whenMenuChange(item);
  const NSSize view = tab->view_VNC->frame().size;
  // Where the surface shows in the window, and the shared picture's size.
  const NSRect visible = tab->scrollView_VNC->convertRectToView(tab->scrollView_VNC->bounds(), nullptr);
  // Converting to a null view gives window coordinates, the same as for the visible area, so the
  // two origins can be compared directly.
  const NSRect at = tab->view_VNC->convertRectToView(tab->view_VNC->bounds(), nullptr);
  PrintLine("scale %ld enabled=%d view %d %d at %d %d visible %d %d %d %d picture %d %d", tag,
            tab->popBtn_Scale->isEnabled() ? 1 : 0, int(view.width), int(view.height), int(at.origin.x),
            int(at.origin.y), int(visible.origin.x), int(visible.origin.y), int(visible.size.width),
            int(visible.size.height), int(tab->size_RealAppShare.width), int(tab->size_RealAppShare.height));
}

}  // namespace

void WatchPicker() {
  auto panel = g_picker.lock();
  // A visible panel is still waiting for its answer. A panel that has been destroyed is passed
  // over silently, since no answer can be read from it.
  if (!panel || panel->isVisible()) return;
  // Forgotten before printing, so that later polls do not tell the same answer again.
  g_picker.reset();
  if (panel->URL().empty()) PrintLine("share file: nothing chosen");
  else PrintLine("share file %s", panel->URL().c_str());
}

bool ShareCommand(const std::string& verb, const std::string& rest, const std::string& pngDir) {
  // A verb must stand in this list as well as in the chain below; one missing here is refused
  // before the chain is reached.
  static const char* const kVerbs[] = {"share", "more", "translate", "record", "cloud", "pngwin", "sharemenu", "shown", "scale"};
  if (std::find(std::begin(kVerbs), std::end(kVerbs), verb) == std::end(kVerbs)) return false;
  // Starts ahead of the command itself, so that tabs opened by this very share fall within the
  // watch.
  WatchTabs();
  if (!KQWndMainFrameCtrl::bExistInstance() || !KQWndMainFrameCtrl::instance()->isWindowLoaded()) {
    PrintLine("FAIL %s: no meeting window", verb.c_str());
    return true;
  }
  auto ctrl = KQWndMainFrameCtrl::instance();
  const size_t space = rest.find(' ');
  // Splits at the first space only, so a path may contain spaces: "file /tmp/my notes.pdf" gives
  // "file" and "/tmp/my notes.pdf". Without a space the whole text is the first part.
  const std::string first = rest.substr(0, space), second = space == std::string::npos ? "" : rest.substr(space + 1);
  if (verb == "scale") {
    Scale(*ctrl, first);
  } else if (verb == "share") {
    if (first == "desktop") {
      ctrl->onDesktopShare();
    } else if (first == "whiteboard") {
      ctrl->createWB();
    } else if (first == "file" && NSOpenPanel::usesZenity()) {
      // Live, the chooser is a window of its own, which the person answers there.
      if (!second.empty()) return PrintLine("FAIL share file takes no PATH live: choose the file in the chooser"), true;
      ctrl->onDocumentShare();
      if (!ctrl->docPanel || !ctrl->docPanel->isVisible()) return PrintLine("FAIL share file: the chooser did not open"), true;
      // A weak reference: the poll must not keep the panel alive after the controller lets go of
      // it.
      g_picker = ctrl->docPanel;
      return PrintLine("share file: choose the file in the chooser"), true;
    } else if (first == "file" && !second.empty()) {
      ctrl->onDocumentShare();
      auto panel = NSOpenPanel::shownPanel();
      if (!panel) return PrintLine("FAIL share file: no picker waits for a file"), true;
      // A refused path cancels the picker, because it would otherwise stay open and wait after the
      // command has failed.
      if (!panel->chooseFile(second)) {
        panel->cancelChoice();
        return PrintLine("FAIL share file: the picker does not take %s", second.c_str()), true;
      }
    } else {
      return PrintLine("FAIL share takes desktop, whiteboard or file (PATH headless)"), true;
    }
    PrintLine("share %s hosting=%d", first.c_str(), ctrl->didVncHost ? 1 : 0);
  } else if (verb == "sharemenu") {
    ctrl->showShareMenu();
    PrintMenu("share", ctrl->shareMenu);
  } else if (verb == "more") {
    ctrl->showMoreMenu();
    PrintMenu("more", ctrl->moreMenu);
  } else if (verb == "translate") {
    // This verb and record pass on the whole argument, not its first word, so anything after the
    // code or the action makes it fail to match.
    Translate(*ctrl, rest);
  } else if (verb == "record") {
    Record(*ctrl, rest);
  } else if (verb == "cloud") {
    if (!ctrl->toolbarItem_CloudRecording.lock()) return PrintLine("FAIL cloud: no cloud recording item"), true;
    ctrl->onCloudRecordItemClicked();
    PrintLine("cloud status=%lld", static_cast<long long>(ctrl->recordStatus));
  } else if (verb == "shown") {
    auto visible = [](const std::shared_ptr<NSWindow>& window) { return window && window->isVisible() ? 1 : 0; };
    PrintLine("shown record=%d cloud=%d chat=%d", visible(ctrl->wnd_RecordComplete), visible(ctrl->wnd_CloudRecordComplete),
              visible(ctrl->wnd_ChatPopWindow));
  } else if (verb == "pngwin") {
    auto window = NamedWindow(*ctrl, first);
    // NAME becomes a single path component, so a slash is refused. The length 2 is given because a
    // string built from the bare literal would end at the NUL and leave it out of the search.
    if (!window || second.empty() || second.find_first_of(std::string("/\0", 2)) != std::string::npos)
      return PrintLine("FAIL pngwin takes a window and a file name: %s", rest.c_str()), true;
    if (pngDir.empty()) return PrintLine("pngwin needs --png-dir"), true;
    const std::string path = pngDir + "/" + second + ".png";
    // Lets pending drawing finish first, so that the picture shows the window's current state.
    window->displayIfNeeded();
    PrintLine(Renderer::writePNG(*window, path) ? "png %s" : "FAIL png %s", path.c_str());
  }
  return true;
}

}  // namespace meetingui
