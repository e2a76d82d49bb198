#include "ui/meeting/MeetingPanels.h"

#include "platform/appkit/NSView.h"
#include "ui/meeting/MeetingUserHost.h"
#include "ui/meeting/KQViewMeetingLayoutForLRCtrl.h"
#include "ui/meeting/VideoAreaPanel.h"
#include "ui/meeting/members/KQViewMeetingUserCtrl.h"
#include "ui/meeting/panels/KQViewChatCtrl.h"
#include "ui/meeting/panels/KQViewStatusBarCtrl.h"

namespace {

// A panel with a view of its own and nothing behind it yet.
template <class Interface>
class PanelShell final : public Interface {
 public:
  std::shared_ptr<NSView> view() override { return m_view; }

 private:
  std::shared_ptr<NSView> m_view = NSView::make(NSMakeRect(0, 0, 320, 240));
};

template <class T>
struct Slot {
  MeetingPanelFactory::Maker<T> maker;
  std::shared_ptr<T> make() const { return maker ? maker() : std::make_shared<PanelShell<T>>(); }
};

// Main thread only.
Slot<IMeetingLayoutForLR> g_layoutForLR;
Slot<IMeetingUserPanel> g_meetingUser;
Slot<IChatPanel> g_chat;
Slot<IVideoAreaPanel> g_videoArea;
Slot<IStatusBarPanel> g_statusBar;

}  // namespace

std::shared_ptr<IMeetingLayoutForLR> MeetingPanelFactory::makeLayoutForLR() {
  return g_layoutForLR.maker ? g_layoutForLR.maker() : KQViewMeetingLayoutForLRCtrl::make();
}
std::shared_ptr<IMeetingUserPanel> MeetingPanelFactory::makeMeetingUser() {
  if (g_meetingUser.maker) return g_meetingUser.maker();
  auto panel = KQViewMeetingUserCtrl::make();
  panel->host = std::make_shared<MeetingUserHost>();
  return panel;
}
std::shared_ptr<IChatPanel> MeetingPanelFactory::makeChat() {
  return g_chat.maker ? g_chat.maker() : KQViewChatCtrl::make();
}
std::shared_ptr<IVideoAreaPanel> MeetingPanelFactory::makeVideoArea() {
  return g_videoArea.maker ? g_videoArea.maker() : VideoAreaPanel::make();
}
std::shared_ptr<IStatusBarPanel> MeetingPanelFactory::makeStatusBar() {
  return g_statusBar.maker ? g_statusBar.maker() : KQViewStatusBarCtrl::make();
}
void MeetingPanelFactory::setLayoutForLRMaker(Maker<IMeetingLayoutForLR> maker) { g_layoutForLR.maker = std::move(maker); }
void MeetingPanelFactory::setMeetingUserMaker(Maker<IMeetingUserPanel> maker) { g_meetingUser.maker = std::move(maker); }
void MeetingPanelFactory::setChatMaker(Maker<IChatPanel> maker) { g_chat.maker = std::move(maker); }
void MeetingPanelFactory::setVideoAreaMaker(Maker<IVideoAreaPanel> maker) { g_videoArea.maker = std::move(maker); }
void MeetingPanelFactory::setStatusBarMaker(Maker<IStatusBarPanel> maker) { g_statusBar.maker = std::move(maker); }
