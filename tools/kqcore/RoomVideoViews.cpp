/*
 * Opens, pauses and closes views of members' video from typed commands, optionally inside a window
 * of its own. Run reads and checks the numbers, then a handler fills a VideoViewInfo, passes it to
 * the AV share component or to a room action, and keeps it under user and media id. Two maps are
 * kept because views must be closed the way they were opened: m_actionViews through the video
 * action, m_views through the component or, for received shares, the media-share action. The room
 * must outlive this object, whose destructor closes what is still open.
 */
#include "tools/kqcore/RoomVideoViews.h"

#include <cstdio>

#include "Sonvix/WVideo/Render/VideoRenderMac.h"
#include "platform/videoview/VideoWindow.h"
#include "windows/client/meetingcore/AVShareComponent.h"
#include "windows/client/meetingcore/MeetingDataContainer.h"
#include "windows/client/meetingcore/MeetingRoom.h"
#include "windows/client/meetingcore/MeetingRoomActions.h"

namespace {

constexpr uint8_t kStartReceiving = 2;
constexpr uint8_t kStopReceiving = 0;
constexpr int kHostWidth = 960;
constexpr int kHostHeight = 720;
// Fixed media id under which a received share is kept in m_views, which limits each user to one
// share at a time.
constexpr uint8_t kShareMediaId = 240;

meetingcore::AVShareComponent* AVShare(meetingcore::MeetingRoom* room) {
  meetingcore::MeetingDataContainer* data = room->GetObj();
  return data ? data->GetAVShareComponent() : nullptr;
}

// "X,Y,W,H" with W and H not negative.
bool ParseRect(const std::string& text, int32_t* x, int32_t* y, int32_t* w, int32_t* h) {
  // The extra character detects trailing text: "10,20,300,200" fills four fields and passes,
  // "10,20,300,200x" fills five and is refused.
  char end = 0;
  return std::sscanf(text.c_str(), "%d,%d,%d,%d%c", x, y, w, h, &end) == 4 && *w >= 0 && *h >= 0;
}

// The view of the member's media over the rect ("X,Y,W,H") of the window; false on a bad rect.
bool ViewOver(const std::string& rect, uint32_t user, uint8_t mediaId, uint32_t owner, void* window,
              meetingcore::VideoViewInfo* view) {
  int32_t x = 0, y = 0, w = 0, h = 0;
  if (!ParseRect(rect, &x, &y, &w, &h)) return false;
  view->userId = user;
  view->mediaId = mediaId;
  view->ownerId = owner;
  view->window = window;
  // Size becomes edges: "10,20,300,200" gives left 10, top 20, right 310 and bottom 220.
  view->left = x;
  view->top = y;
  view->right = x + w;
  view->bottom = y + h;
  return true;
}

// Always passes three values; printf ignores those the format does not use, so callers with two
// fill up with 0.
void Print(const char* format, unsigned a, unsigned b, unsigned c) {
  std::printf(format, a, b, c);
  std::printf("\n");
  std::fflush(stdout);
}

}  // namespace

RoomVideoViews::RoomVideoViews(meetingcore::MeetingRoom* room, bool window) : m_room(room) {
  if (!window) return;
  m_host = platform::VideoWindow::Create(0, platform::VideoWindow::Kind::Software, "kqcore room", kHostWidth,
                                         kHostHeight);
  // Without a display the object stays usable for commands, but no platform render is installed.
  if (!m_host) {
    std::printf("room window: no display\n");
    std::fflush(stdout);
    return;
  }
  // Remote renders made from now on draw into child windows of the handle.
  wvideo::InstallPlatformRender();
  m_window = reinterpret_cast<void*>(m_host->window());
  std::printf("room window 0x%lx\n", static_cast<unsigned long>(m_host->window()));
  std::fflush(stdout);
}

// The views go first, while the render factory is still in place; only then is it reset.
RoomVideoViews::~RoomVideoViews() {
  CloseAll();
  wvideo::SetPlatformRenderFactory(nullptr);
}

void RoomVideoViews::CloseAll() {
  auto* share = dynamic_cast<meetingcore::IMeetingMediaShareAction*>(m_room->GetAction(12));
  for (auto& [key, view] : m_views) {
    const auto audio = m_shareAudio.find(key.first);
    // Only an entry with a remembered audio id was opened by RecvShare. A plain view that happens
    // to use media id 240 has none and is closed the ordinary way, as is a share when the action
    // is absent.
    if (share && key.second == kShareMediaId && audio != m_shareAudio.end())
      share->StopRecvMediaShare(&view, audio->second);
    else
      Close(&view);
  }
  m_views.clear();
  m_shareAudio.clear();
  auto* video = dynamic_cast<meetingcore::IMeetingVideoShareAction*>(m_room->GetAction(16));
  for (auto& [key, view] : m_actionViews)
    if (video) video->CloseVideoView(&view);
  m_actionViews.clear();
}

// Returns whether the word is known; *ok tells whether the command worked.
bool RoomVideoViews::Run(const std::string& op, std::istream& in, bool* ok) {
  long user = 0, media = 0, value = 0;
  std::string rect;
  // Captures by reference, so it must be called after the extraction, which the && order at the
  // calls ensures. The numbers are read as long so that a media id such as 300 or -1 is refused
  // rather than cut down to 8 bits.
  const auto mediaOk = [&] { return user > 0 && media >= 0 && media <= 255; };
  if (op == "view") {
    *ok = bool(in >> user >> media >> value >> rect) && mediaOk() && value >= 0 &&
          View(uint32_t(user), uint8_t(media), uint32_t(value), rect);
  } else if (op == "open-video") {
    *ok = bool(in >> user >> media >> value >> rect) && mediaOk() && value >= 0 &&
          OpenVideo(uint32_t(user), uint8_t(media), uint32_t(value), rect);
  } else if (op == "close-video") {
    *ok = bool(in >> user >> media) && mediaOk() && CloseVideo(uint32_t(user), uint8_t(media));
  } else if (op == "unview") {
    *ok = bool(in >> user >> media) && mediaOk() && Unview(uint32_t(user), uint8_t(media));
  } else if (op == "background") {
    meetingcore::AVShareComponent* av = AVShare(m_room);
    *ok = bool(in >> user >> value) && user >= 0 && (value == 0 || value == 1) && av;
    // True because the word was recognised; the failure is already in *ok. Unlike the other
    // commands, this one accepts user 0.
    if (!*ok) return true;
    av->SetAllVideoBackground(uint32_t(user), value == 1);
    Print("background %u %u", unsigned(user), unsigned(value), 0);
  } else if (op == "share-recv") {
    *ok = bool(in >> user >> media >> value >> rect) && mediaOk() && value >= 0 &&
          RecvShare(uint32_t(user), uint8_t(media), uint32_t(value), rect);
  } else if (op == "share-unrecv") {
    *ok = bool(in >> user >> media) && mediaOk() && UnrecvShare(uint32_t(user), uint8_t(media));
  } else if (op == "vpause") {
    *ok = bool(in >> user >> media >> value) && mediaOk() && (value == 0 || value == 1) &&
          Pause(uint32_t(user), uint8_t(media), value == 1);
  } else {
    return false;
  }
  return true;
}

bool RoomVideoViews::View(uint32_t user, uint8_t mediaId, uint32_t owner, const std::string& rect) {
  meetingcore::AVShareComponent* av = AVShare(m_room);
  meetingcore::VideoViewInfo view;
  // Everything is checked before a view is created. A second view under the same key could not be
  // stored by emplace, and nothing would be left to close it with.
  if (!av || !ViewOver(rect, user, mediaId, owner, m_window, &view) || m_views.count({user, mediaId})) return false;
  if (!av->CreateRemoteVideoView(&view, nullptr)) return false;
  view.show = 1;
  av->ShowVideoView(&view);
  av->RecvVideo(&view, kStartReceiving);
  // Stored after the calls, so the copy kept for closing holds whatever they wrote into the view.
  const auto placed = m_views.emplace(Key{user, mediaId}, view);
  Print("view %u %u render %u", user, mediaId, placed.first->second.renderId);
  return true;
}

bool RoomVideoViews::OpenVideo(uint32_t user, uint8_t mediaId, uint32_t owner, const std::string& rect) {
  auto* video = dynamic_cast<meetingcore::IMeetingVideoShareAction*>(m_room->GetAction(16));
  meetingcore::VideoViewInfo view;
  if (!video || !ViewOver(rect, user, mediaId, owner, m_window, &view) || m_actionViews.count({user, mediaId})) return false;
  // Here the view is marked as shown before it is opened, and no RecvVideo call follows, unlike in
  // View. The separate map lets the same user and media id be open both ways at once.
  view.show = 1;
  if (!video->OpenVideoView(&view, nullptr)) return false;
  video->ShowVideoView(&view);
  const auto placed = m_actionViews.emplace(Key{user, mediaId}, view);
  Print("open-video %u %u render %u", user, mediaId, placed.first->second.renderId);
  return true;
}

bool RoomVideoViews::CloseVideo(uint32_t user, uint8_t mediaId) {
  auto* video = dynamic_cast<meetingcore::IMeetingVideoShareAction*>(m_room->GetAction(16));
  const auto found = m_actionViews.find({user, mediaId});
  if (!video || found == m_actionViews.end()) return false;
  // The action gets a pointer into the map entry, so the entry may be erased only after this call.
  video->CloseVideoView(&found->second);
  m_actionViews.erase(found);
  Print("close-video %u %u", user, mediaId, 0);
  return true;
}

bool RoomVideoViews::RecvShare(uint32_t user, uint8_t audioId, uint32_t owner, const std::string& rect) {
  auto* share = dynamic_cast<meetingcore::IMeetingMediaShareAction*>(m_room->GetAction(12));
  meetingcore::AVShareComponent* av = AVShare(m_room);
  meetingcore::VideoViewInfo view;
  if (!share || !av || !ViewOver(rect, user, kShareMediaId, owner, m_window, &view) || m_views.count({user, kShareMediaId})) return false;
  const WBASE_NOTIFY target{};
  share->RecvMediaShare(&view, audioId, &target);
  // With render id 0 there is nothing to show, yet the entry is still kept so that share-unrecv
  // can stop the reception.
  if (view.renderId != 0) {
    view.show = 1;
    av->ShowVideoView(&view);
  }
  m_views.emplace(Key{user, kShareMediaId}, view);
  // CloseAll needs this id to stop the share, and takes its presence as the sign of one.
  m_shareAudio[user] = audioId;
  Print("share-recv %u %u render %u", user, audioId, view.renderId);
  return true;
}

bool RoomVideoViews::UnrecvShare(uint32_t user, uint8_t audioId) {
  auto* share = dynamic_cast<meetingcore::IMeetingMediaShareAction*>(m_room->GetAction(12));
  const auto found = m_views.find({user, kShareMediaId});
  if (!share || found == m_views.end()) return false;
  share->StopRecvMediaShare(&found->second, audioId);
  m_views.erase(found);
  // Must go together with the view; a leftover id would make CloseAll treat a later plain view
  // with media id 240 as a share.
  m_shareAudio.erase(user);
  Print("share-unrecv %u %u", user, audioId, 0);
  return true;
}

bool RoomVideoViews::Unview(uint32_t user, uint8_t mediaId) {
  const auto found = m_views.find({user, mediaId});
  if (found == m_views.end()) return false;
  Close(&found->second);
  m_views.erase(found);
  Print("unview %u %u", user, mediaId, 0);
  return true;
}

// Finds only views in m_views, not those of open-video. The result is printed either way, and only
// 0 counts as success.
bool RoomVideoViews::Pause(uint32_t user, uint8_t mediaId, bool pause) {
  meetingcore::AVShareComponent* av = AVShare(m_room);
  const auto found = m_views.find({user, mediaId});
  if (!av || found == m_views.end()) return false;
  const int32_t result = av->PauseVideo(&found->second, true, pause);
  std::printf("vpause %u %u %d result %d\n", unsigned(user), unsigned(mediaId), int(pause), int(result));
  std::fflush(stdout);
  return result == 0;
}

// Reception is stopped before the view is destroyed. Without the component nothing is called, and
// the callers drop their entry all the same.
void RoomVideoViews::Close(meetingcore::VideoViewInfo* view) {
  meetingcore::AVShareComponent* av = AVShare(m_room);
  if (!av) return;
  av->RecvVideo(view, kStopReceiving);
  av->DestroyVideoView(view, true);
}
