#pragma once
// Application-level operations that many windows share: joining a room from a list of
// the home window, the network-lost alert, the update prompt, the check of a required
// text, the contact sort, quitting, and small queries (own user, online support,
// Base64, screen resolution). The services above the foundation are reached through
// UiServices. Main thread only, except that sortContacts sorts on the background pool.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/appkit/NSAlert.h"
#include "platform/foundation/NSString.h"

class RoomInfoObj;
class UpdateVersionModel;

// What the contact sort reads of a contact of the home window's lists.
class KQSortableContact {
 public:
  virtual ~KQSortableContact() = default;
  virtual int64_t contactSortID() const = 0;
  // 2 online, 1 in a meeting, 0 offline; other values sort after the offline ones.
  virtual int64_t contactStatus() const = 0;
  virtual std::string contactNickname() const = 0;
};
// What a join reads of a room of the web lists (TagRoomInfoObj).
class KQWebRoom {
 public:
  virtual ~KQWebRoom() = default;
  virtual int64_t webRoomId() const = 0;
  virtual std::string webRoomNodeId() const = 0;
};
using KQContactRef = std::shared_ptr<KQSortableContact>;
using KQContactList = std::vector<KQContactRef>;

class KQTools final {
 public:
  using Handler = NSAlert::CompletionHandler;
  // nil for an empty input, else the sorted contacts.
  using SortFinishBlock = std::function<void(std::optional<KQContactList> sorted)>;

  static KQTools& shared();

  // Why a room cannot be entered now: a room id of 0 or less, a meeting or the start-up
  // window open, the network down, or the front services missing.
  enum class RoomEntryRefusal { kNone, kNoRoom, kMeetingOpen, kNetworkDown, kNoServices };
  // Checks without showing or logging anything.
  static RoomEntryRefusal roomEntryRefusal(int64_t roomId);
  // True while a meeting or the start-up window is open, where no entry starts.
  static bool isMeetingOpen();

  // A room id of 0 or less (a negative one from a server included) enters nothing.
  static void startMeetingWithRoomID(int64_t roomId, int joinType);
  // Does nothing (and logs why) while a meeting or the start-up window is open.
  static void startMeetingWithRoomInfo(const std::shared_ptr<RoomInfoObj>& room, int joinType);
  // A new room with the web room's id (0 when negative) and node id, joined as
  // startMeetingWithRoomInfo.
  static void startMeetingWithTagRoomInfo(const KQWebRoom& room, int joinType);

  // Shows the network-lost alert unless `check` is set and the network is reachable;
  // true when it was shown.
  static bool disconnectNetAlert(bool check);
  static bool disconnectNetAlert(bool check, Handler handler);
  // The update prompt as a sheet on the window (nil: the key window). Its download
  // button opens the reply's address when it is an absolute https address, then quits.
  static void showUpdateAppAlert(const UpdateVersionModel& reply, const std::shared_ptr<NSWindow>& window,
                                 Handler handler);
  // True when the address may be handed to the browser: absolute https, a host, and
  // only the characters an address may hold.
  static bool isOpenableUpdateUrl(const std::string& url);
  // An OK alert and true when the text is not a valid string.
  static bool invalidStringTips(const Id& text, const Id& name);
  // Sorts on the background pool; the block runs on the main queue (at once, on the
  // caller's thread, for an empty input).
  static void sortContacts(const KQContactList& contacts, SortFinishBlock finishBlock);
  static void terminateApp();

  static int64_t myUserID();
  static std::string myUserName();
  static std::string myNickName();
  static bool isSupportOnline();
  static std::shared_ptr<NSString> base64EncodeString(const NSString& text);
  // nil when the text is not Base64 or its bytes are not UTF-8.
  static std::shared_ptr<NSString> base64DecodeString(const NSString& text);

  double screenDPI();
  double resolution();
  // The one network-lost alert; nil until first shown.
  NSAlertRef disconnectNetAlertObject() const { return m_disconnectNetAlert; }

 private:
  KQTools() = default;
  NSAlertRef m_disconnectNetAlert;
  double m_screenDPI = 0;
  double m_resolution = 0;
};
