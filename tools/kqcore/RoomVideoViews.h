#pragma once
// kqcore room's video views: the operations view, unview, background and vpause over the
// meeting's AV share component, open-video and close-video over the room's video action, share-recv and share-unrecv over the room's media-share
// action, one remote view per (user, media id). Each prints one
// line a driving program can wait for. Main thread only.
#include <cstdint>
#include <istream>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "windows/client/meetingcore/LocalVideoDevice.h"

namespace meetingcore {
class MeetingRoom;
}
namespace platform {
class VideoWindow;
}

class RoomVideoViews {
 public:
  // window: the views are drawn by the platform render into a window of their own on
  // $DISPLAY (printed as "room window 0xID"); else they draw nowhere.
  RoomVideoViews(meetingcore::MeetingRoom* room, bool window);
  ~RoomVideoViews();
  RoomVideoViews(const RoomVideoViews&) = delete;
  RoomVideoViews& operator=(const RoomVideoViews&) = delete;

  // False for an operation that is not one of these; *ok false when its arguments were
  // malformed or the component refused.
  bool Run(const std::string& op, std::istream& in, bool* ok);
  // Stops and destroys the views still open; before the meeting goes.
  void CloseAll();

 private:
  using Key = std::pair<uint32_t, uint8_t>;  // user id, media id
  bool View(uint32_t user, uint8_t mediaId, uint32_t owner, const std::string& rect);
  bool Unview(uint32_t user, uint8_t mediaId);
  // The same view opened and closed as the user interface has the video action do it.
  bool OpenVideo(uint32_t user, uint8_t mediaId, uint32_t owner, const std::string& rect);
  bool CloseVideo(uint32_t user, uint8_t mediaId);
  // Another user's media-file share through the room's action: its picture in a view
  // (media id 240) and its sound of audioId.
  bool RecvShare(uint32_t user, uint8_t audioId, uint32_t owner, const std::string& rect);
  bool UnrecvShare(uint32_t user, uint8_t audioId);
  bool Pause(uint32_t user, uint8_t mediaId, bool pause);
  void Close(meetingcore::VideoViewInfo* view);

  meetingcore::MeetingRoom* m_room;
  std::unique_ptr<platform::VideoWindow> m_host;  // the views' window, with --window
  void* m_window = nullptr;                       // its handle
  std::map<Key, meetingcore::VideoViewInfo> m_views;
  std::map<uint32_t, uint8_t> m_shareAudio;
  std::map<Key, meetingcore::VideoViewInfo> m_actionViews;  // opened through the video action  // user -> the audio id of a received share
};
