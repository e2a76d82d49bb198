#include "mac/CorvalinkMac/MeetingDriver.h"

#include <cairo.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "mac/CorvalinkMac/ProgramMain.h"
#include "platform/appkit/NSAlert.h"
#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSScreen.h"
#include "platform/appkit/NSWindow.h"
#include "platform/appkit/Renderer.h"
#include "platform/clock.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/paths.h"
#include "platform/screen/ScreenSnapshot.h"
#include "Sonvix/wmultiavmp/IMultiAVMP.h"
#include "ui/app/cache/KQDataManager.h"
#include "ui/bridges/adaptors/MultiAVMPAdaptor.h"
#include "ui/app/join/KQLoginJoinMeetingViewController.h"
#include "ui/app/join/KQLoginViewController.h"
#include "ui/app/login/KQWndLoginCtrl.h"
#include "ui/bridges/objects/ConfigObjects.h"
#include "ui/foundation/support/KQTools.h"
#include "ui/foundation/support/UiServices.h"
#include "ui/meeting/KQWndMainFrameCtrl.h"
#include "ui/meeting/KQWndStartupRoomCtrl.h"
#include "ui/meeting/members/KQViewMeetingUserCtrl.h"
#include "ui/meeting/members/MemberRecords.h"
#include "ui/meeting/panels/KQViewChatCtrl.h"

namespace corvalinkmac {

namespace {

constexpr uint32_t kTickMs = 100;
// The member list fills in the first moments of a meeting.
constexpr uint64_t kSettleMs = 1500;
// The leave's last messages go out before the program ends.
constexpr uint32_t kQuitAfterLeaveMs = 1000;

void Say(const char* format, const std::string& a, size_t n = 0) {
  std::fprintf(Terminal(), format, a.c_str(), n);
  std::fputc('\n', Terminal());
}

uint64_t NowMs() { return platform::MonotonicUs() / 1000; }

std::shared_ptr<KQViewMeetingUserCtrl> MemberPanel() {
  if (!KQWndMainFrameCtrl::bExistInstance()) return nullptr;
  return std::dynamic_pointer_cast<KQViewMeetingUserCtrl>(KQWndMainFrameCtrl::instance()->viewCtrl_MeetingUser);
}

// The window as the screen shows it, the video tiles' own windows included: the
// interface's picture alone leaves them empty.
bool WriteScreenPicture(const NSWindow& window, const std::string& path) {
  const NSSize screen = NSScreen::mainScreenSize();
  const NSRect frame = window.frame();
  const int left = std::max(0, int(frame.origin.x));
  const int top = std::max(0, int(screen.height - frame.maxY()));
  const int width = std::min(int(frame.size.width), int(screen.width) - left);
  const int height = std::min(int(frame.size.height), int(screen.height) - top);
  if (width <= 0 || height <= 0) return false;
  const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, width);
  std::vector<uint8_t> pixels(size_t(stride) * size_t(height));
  if (!platform::GrabScreenRect(nullptr, {left, top, width, height}, pixels.data(), stride)) return false;
  cairo_surface_t* surface = cairo_image_surface_create_for_data(pixels.data(), CAIRO_FORMAT_RGB24, width, height, stride);
  const bool ok = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  return ok;
}

}  // namespace

MeetingDriver::~MeetingDriver() {
  if (m_timer) m_timer->invalidate();
}

void MeetingDriver::Start() {
  if (m_run.pngEverySeconds > 0) platform::EnsureDir(m_run.pngDir);
  m_timer = NSTimer::scheduledTimer(kTickMs, true, [this](NSTimer&) { Tick(); });
}

void MeetingDriver::End() {
  const bool inMeeting = KQWndMainFrameCtrl::bExistInstance() && KQWndMainFrameCtrl::instance()->window() &&
                         KQWndMainFrameCtrl::instance()->window()->isVisible();
  if (inMeeting && !m_left) {
    m_left = true;
    KQWndMainFrameCtrl::instance()->quitMeetingRoom();
    Say("left%s", "");
    m_inMeeting = false;
  }
  NSRunLoop::postAfter(inMeeting ? kQuitAfterLeaveMs : 0, [] {
    auto app = NSApplication::shared();
    if (!app) return;
    app->setTerminationStatus(0);
    app->terminate(nullptr);
  });
}

void MeetingDriver::TellAlert(const std::shared_ptr<NSAlert>& alert, std::weak_ptr<NSAlert>* told) {
  if (!alert || told->lock() == alert) return;
  *told = alert;
  const std::string text = alert->informativeText().empty() ? alert->messageText() : alert->informativeText();
  Say("error: %s", text);
}

void MeetingDriver::Tick() {
  const uint64_t now = NowMs();
  if (KQWndLoginCtrl::instance()) TellAlert(KQWndLoginCtrl::instance()->alert(), &m_loginAlert);
  if (auto startup = KQWndStartupRoomCtrl::instance()) TellAlert(startup->alert, &m_startupAlert);
  TellAlert(KQTools::shared().disconnectNetAlertObject(), &m_networkAlert);
  // An account sign-in ends at the home step.
  IHomeWindow* home = UiServices::homeWindow();
  const bool atHome = home && home->applicationStep() == IHomeWindow::kStepHome;
  if (atHome && !m_signedIn) {
    auto login = KQWndLoginCtrl::instance();
    const auto name = login->loginParam ? login->loginParam->strLastUserName : nullptr;
    Say("signed in as %s", name && !name->utf8().empty() ? name->utf8() : KQDataManager::shared().userName());
  }
  m_signedIn = atHome;
  if (!m_run.joinRoom.empty() && !m_joinPressed) TryJoin();
  WatchMeeting(now);
}

// The login window's first pane, its join choice, the room number and name typed in,
// camera and microphone on, then Join.
void MeetingDriver::TryJoin() {
  auto login = KQWndLoginCtrl::instance();
  auto window = login->window();
  if (!window || !window->isVisible()) return;
  auto entry = std::dynamic_pointer_cast<KQLoginViewController>(login->loginVC());
  if (!entry) return;
  if (!entry->presentedPane()) entry->joinMeetingBtn->performClick();
  auto pane = std::dynamic_pointer_cast<KQLoginJoinMeetingViewController>(entry->presentedPane());
  if (!pane) return;
  pane->form().roomIDTextEdit->setValue(m_run.joinRoom);
  if (!m_run.name.empty() && pane->form().nickNameTextEdit) pane->form().nickNameTextEdit->setValue(m_run.name);
  // A person joining to be seen and heard ticks both options.
  pane->form().openCameraBtn->setState(NSControlStateValueOn);
  pane->openCameraBtnAction();
  pane->form().openMicrophoneBtn->setState(NSControlStateValueOn);
  pane->openMicrophoneBtnAction();
  pane->updateLoginBtnState();
  pane->form().loginBtn->performClick();
  m_joinPressed = true;
}

// The media processor's receivers of each participant's camera and microphone: their
// frame rates and bit rates summed, the worst round trip and loss.
void MeetingDriver::TellStats() {
  auto panel = MemberPanel();
  auto media = MultiAVMPAdaptor::init();
  if (!panel || !media || !media->multiAVMP()) return;
  int32_t frames = 0, audioKbps = 0, videoKbps = 0, rtt = 0, loss = 0, sending = 0;
  for (uint64_t user : panel->tableData_AllUser()) {
    const std::string id = std::to_string(user);
    for (uint8_t type : {uint8_t(1), uint8_t(2)}) {
      int32_t l = 0, r = 0, jitter = 0, rate = 0, kbps = 0;
      if (FAILED(media->multiAVMP()->GetReceiverStatistic(id.c_str(), type, "0", &l, &r, &jitter, &rate, &kbps))) continue;
      if (type == 2) frames += rate, videoKbps += kbps;
      else audioKbps += kbps;
      if (kbps > 0) ++sending;
      rtt = std::max(rtt, r);
      loss = std::max(loss, l);
    }
  }
  std::fprintf(Terminal(),
               "stats: video %d frames/s %d kbps, audio %d kbps, %d streams, round trip %d ms, loss %d%%\n", frames,
               videoKbps, audioKbps, sending, rtt, loss);
}

// The member list's names as its rows show them, the person's own marked.
void MeetingDriver::TellMembers(const KQViewMeetingUserCtrl& panel) {
  std::string names;
  for (uint64_t user : panel.tableData_AllUser()) {
    RoomUserInfoObj record;
    const bool known = members::readUser(user, &record);
    names += names.empty() ? "" : ", ";
    names += known && record.strNickName ? record.strNickName->utf8() : "";
    if (known && members::isLocalUser(record)) names += " (you)";
  }
  Say("members: %s", names);
}

// Each line the chat view has added since the last tick, as it shows it.
void MeetingDriver::TellChat() {
  auto chat = KQWndMainFrameCtrl::bExistInstance()
                  ? std::dynamic_pointer_cast<KQViewChatCtrl>(KQWndMainFrameCtrl::instance()->viewCtrl_Chat)
                  : nullptr;
  if (!chat || !chat->isViewLoaded() || !chat->textView_Chat) return;
  const NSAttributedString& shown = chat->textView_Chat->textStorage();
  // The oldest lines leave a long transcript: what is left was told.
  if (shown.length() < m_chatTold) m_chatTold = shown.length();
  if (shown.length() == m_chatTold) return;
  const std::u16string text = shown.utf16();
  for (size_t end = text.find(u'\n', m_chatTold); end != std::u16string::npos; end = text.find(u'\n', m_chatTold)) {
    size_t start = m_chatTold;
    while (start < end && text[start] == u' ') ++start;  // a line that starts with a name link has no space
    const std::u16string line = text.substr(start, end - start);
    m_chatTold = end + 1;
    Say("chat: %s", NSString::fromUTF16(line)->utf8());
  }
}

void MeetingDriver::WatchMeeting(uint64_t now) {
  const bool shown = KQWndMainFrameCtrl::bExistInstance() && KQWndMainFrameCtrl::instance()->window() &&
                     KQWndMainFrameCtrl::instance()->window()->isVisible();
  if (!shown) {
    if (m_inMeeting) Say("left%s", "");
    m_inMeeting = false;
    return;
  }
  if (!m_inMeeting) {
    m_inMeeting = true;
    m_meetingSinceMs = now;
    m_nextPngMs = now + uint64_t(m_run.pngEverySeconds * 1000);
    m_participants = 0;
  }
  auto panel = MemberPanel();
  const size_t participants = panel ? panel->tableData_AllUser().size() : 0;
  if (now - m_meetingSinceMs >= kSettleMs && participants != m_participants) {
    auto& defaults = NSUserDefaults::standardUserDefaults();
    auto room = defaults.stringForKey("configRoomID");
    if (m_participants == 0)
      Say("joined room %s with %zu participants", room ? room->utf8() : m_run.joinRoom, participants);
    else
      Say("participants in room %s: %zu", room ? room->utf8() : m_run.joinRoom, participants);
    m_participants = participants;
    if (panel) TellMembers(*panel);
  }
  if (m_run.stats && now >= m_nextStatsMs) {
    m_nextStatsMs = now + 1000;
    TellStats();
  }
  TellChat();
  auto window = KQWndMainFrameCtrl::instance()->window();
  if (m_run.pngEverySeconds > 0 && now >= m_nextPngMs) {
    char name[64];
    std::snprintf(name, sizeof name, "meeting-%03d.png", m_pngNumber++);
    const std::string path = m_run.pngDir + "/" + name;
    const bool written = (m_run.onScreen && WriteScreenPicture(*window, path)) || Renderer::writePNGWithSheet(*window, path);
    if (!written) Say("error: the picture %s could not be written", path);
    m_nextPngMs += uint64_t(m_run.pngEverySeconds * 1000);
  }
  if (m_run.leaveAfterSeconds > 0 && !m_left && now - m_meetingSinceMs >= uint64_t(m_run.leaveAfterSeconds * 1000)) {
    m_left = true;
    KQWndMainFrameCtrl::instance()->quitMeetingRoom();
    Say("left%s", "");
    m_inMeeting = false;
    NSRunLoop::postAfter(kQuitAfterLeaveMs, [] {
      auto app = NSApplication::shared();
      app->setTerminationStatus(0);
      app->terminate(nullptr);
    });
  }
}

}  // namespace corvalinkmac
