/*
 * Joins rooms, shows shared alerts, sorts contacts and answers small questions about the user, the
 * network and the screen. The join entry points meet in startMeetingWithRoomInfo, which goes
 * through its refusals first, then stores the login parameters and the room, and then opens the
 * start-up window. Services are looked up at the time of each call and may be null, so they are
 * tested before use. The object behind shared() holds the state that outlives a call: the
 * network-lost alert and two cached resolutions. Contact sorting leaves the caller's thread and
 * hands its result back on the main queue.
 */
#include "ui/foundation/support/KQTools.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <array>
#include <cstdio>

#include "platform/appkit/NSApplication.h"
#include "platform/foundation/Dispatch.h"
#include "platform/open_url.h"
#include "platform/screen/MainScreen.h"
#include "ui/foundation/models/RoomUserObjects.h"
#include "ui/foundation/models/UpdateVersionModel.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/strings/TextFormat.h"
#include "ui/foundation/support/BLTools.h"
#include "ui/foundation/support/UiLog.h"
#include "ui/foundation/support/UiServices.h"
#include "ui/foundation/windows/NSAlertAdditions.h"

namespace {

constexpr size_t kMinDownloadUrlLength = 11;
// This is 25.4 rounded to single precision, so screenDPI comes out about 1.5 parts in a hundred
// million below resolution, which uses 25.4 itself.
constexpr double kMillimetresPerInch = 25.399999618530273;
constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Without a string table (no language folder found) the key itself is shown.
std::string ToolsText(const std::string& key) {
  if (auto text = KQCommonString::getCommonStringByKey(key)) return text->utf8();
  UiLogLine("no text for \"%s\": no string table loaded", key.c_str());
  return key;
}

// The pinyin order of the nicknames, stable, through ICU sort keys.
void SortByPinyin(KQContactList& contacts, const icu::Collator& collator) {
  // The pointers are moved out of contacts here, so its entries are null until the last loop puts
  // them back in sorted order.
  std::vector<std::pair<std::string, KQContactRef>> keyed;
  keyed.reserve(contacts.size());
  for (auto& contact : contacts) {
    const auto name = icu::UnicodeString::fromUTF8(contact->contactNickname());
    const int32_t length = collator.getSortKey(name, nullptr, 0);
    std::string key(static_cast<size_t>(length), '\0');
    collator.getSortKey(name, reinterpret_cast<uint8_t*>(key.data()), length);
    keyed.emplace_back(std::move(key), std::move(contact));
  }
  // std::string compares its characters as unsigned bytes, which is the order ICU sort keys are
  // made for.
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (size_t i = 0; i < keyed.size(); ++i) contacts[i] = std::move(keyed[i].second);
}

// Entries must not be null. Contacts with a sort ID other than 0 come first, highest ID first and
// whatever their status; the rest follow by status, in pinyin order within each. IDs 0 (offline),
// 5, 0 (online), 9 come out as 9, 5, online, offline.
KQContactList SortContactsNow(const KQContactList& contacts) {
  KQContactList ranked, online, inMeeting, offline, other;
  for (const auto& contact : contacts) {
    if (contact->contactSortID() != 0) {
      ranked.push_back(contact);
      continue;
    }
    switch (contact->contactStatus()) {
      case 2: online.push_back(contact); break;
      case 1: inMeeting.push_back(contact); break;
      case 0: offline.push_back(contact); break;
      // Statuses a newer service may add are kept, after the known ones.
      default: other.push_back(contact); break;
    }
  }
  std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a->contactSortID() > b->contactSortID(); });
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(icu::Locale("zh@collation=pinyin"), status));
  // ICU warnings do not count as failure, so a fallback collator is still used. After a real
  // failure the status groups still apply, with input order inside them.
  if (U_FAILURE(status) || !collator) {
    UiLogLine("KQTools: no pinyin collator (%s); contacts keep their order", u_errorName(status));
  } else {
    for (auto* group : {&online, &inMeeting, &offline, &other}) SortByPinyin(*group, *collator);
  }
  KQContactList sorted;
  sorted.reserve(contacts.size());
  for (auto* group : {&ranked, &online, &inMeeting, &offline, &other})
    sorted.insert(sorted.end(), group->begin(), group->end());
  return sorted;
}

// URL characters less those a shell acts on: xdg-open is itself a shell script
// and may hand the address on to a browser command; a download address needing them
// percent-encodes them.
bool IsUrlCharacter(unsigned char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  // A std::string search leaves out the ending zero, so a zero byte is refused here, where strchr
  // would find it.
  static const std::string allowed = "-._~:/?#@&+,=%";
  return allowed.find(static_cast<char>(c)) != std::string::npos;
}

}  // namespace

KQTools& KQTools::shared() {
  static KQTools* tools = new KQTools();
  return *tools;
}

// Asks the questions of a join in advance; the first that applies is the answer, so room -1 during
// a meeting gives kNoRoom. The stored login parameters are not tried, so a join can still stop
// after kNone.
KQTools::RoomEntryRefusal KQTools::roomEntryRefusal(int64_t roomId) {
  if (roomId <= 0) return RoomEntryRefusal::kNoRoom;
  if (isMeetingOpen()) return RoomEntryRefusal::kMeetingOpen;
  auto* front = UiServices::frontServices();
  if (!front || !front->isEnableNetwork()) return front ? RoomEntryRefusal::kNetworkDown : RoomEntryRefusal::kNoServices;
  if (!UiServices::meetingDataStore() || !UiServices::startupRoomWindow()) return RoomEntryRefusal::kNoServices;
  return RoomEntryRefusal::kNone;
}

bool KQTools::isMeetingOpen() {
  auto* home = UiServices::homeWindow();
  if (!home) return false;
  const int step = home->applicationStep();
  return step == IHomeWindow::kStepInMeeting || step == IHomeWindow::kStepStartupRoom;
}

void KQTools::startMeetingWithRoomID(int64_t roomId, int joinType) {
  // Tested before the cast: -1 as uint64_t is 18446744073709551615, which would pass the zero test
  // in startMeetingWithRoomInfo as a room.
  if (roomId <= 0) {
    UiLogLine("KQTools: not joining room %lld, no such room", static_cast<long long>(roomId));
    return;
  }
  auto room = std::make_shared<RoomInfoObj>();
  room->dwRoomID = static_cast<uint64_t>(roomId);
  startMeetingWithRoomInfo(room, joinType);
}

void KQTools::startMeetingWithTagRoomInfo(const KQWebRoom& webRoom, int joinType) {
  auto room = std::make_shared<RoomInfoObj>();
  // A negative id names no room; as 0 it is refused below.
  room->dwRoomID = webRoom.webRoomId() > 0 ? static_cast<uint64_t>(webRoom.webRoomId()) : 0;
  room->strRoomNodeID->setString(webRoom.webRoomNodeId());
  startMeetingWithRoomInfo(room, joinType);
}

void KQTools::startMeetingWithRoomInfo(const std::shared_ptr<RoomInfoObj>& room, int joinType) {
  auto* home = UiServices::homeWindow();
  if (home) {
    // The running meeting's login parameters and current room must stay as they are.
    const int step = home->applicationStep();
    if (step == IHomeWindow::kStepInMeeting || step == IHomeWindow::kStepStartupRoom) {
      UiLogLine("KQTools: not joining room %llu, application step %d (a meeting or its start-up is open)",
                room ? static_cast<unsigned long long>(room->dwRoomID) : 0ULL, step);
      return;
    }
  }
  // This comes before the room test, so an offline user sees the alert even for an empty room.
  // Missing front services also end here.
  if (disconnectNetAlert(true)) return;
  if (!room || room->dwRoomID == 0) return;
  // Written into the caller's own object before the last checks, so it changes even when the join
  // then stops. It is 0 with nobody signed in.
  room->dwRoomUserID = static_cast<uint64_t>(myUserID());
  auto* store = UiServices::meetingDataStore();
  auto* front = UiServices::frontServices();
  auto* startup = UiServices::startupRoomWindow();
  if (!store || !front || !startup) {
    UiLogLine("KQTools: not joining room %llu, the front services are not there",
              static_cast<unsigned long long>(room->dwRoomID));
    return;
  }
  JoinLoginFields fields;
  fields.nJoinType = joinType;
  auto loginParam = store->loginParamForJoin(fields);
  if (!loginParam) {
    UiLogLine("KQTools: not joining room %llu, the stored login parameters cannot be read",
              static_cast<unsigned long long>(room->dwRoomID));
    return;
  }
  // No return follows from here on, so the cached login parameters and the current room are
  // replaced together, and both calls come before the start-up begins.
  front->saveLoginParam2Cache(loginParam);
  store->setCurrentRoomInfo(room);
  startup->setIsReconnectModel(false);
  startup->showKQWindow();
  startup->startupMeetingRoom();
  if (home) home->hideHomeWindow();
}

bool KQTools::disconnectNetAlert(bool check) { return disconnectNetAlert(check, Handler()); }

bool KQTools::disconnectNetAlert(bool check, Handler handler) {
  auto* front = UiServices::frontServices();
  if (check && front && front->isEnableNetwork()) return false;
  NSAlertBLAdd::installSheetRule();
  auto& tools = shared();
  // One alert serves all calls: its texts are read once, at the first showing, while the handler
  // is passed anew each time.
  if (!tools.m_disconnectNetAlert) {
    auto alert = NSAlert::make();
    alert->setAlertStyle(NSAlertStyle::kWarning);
    alert->addButtonWithTitle(ToolsText("Common_String_Ok"));
    alert->setMessageText("");
    alert->setInformativeText(ToolsText("NetworkDisconnect"));
    tools.m_disconnectNetAlert = alert;
  }
  tools.m_disconnectNetAlert->beginSheetModalForWindow(nullptr, std::move(handler));
  return true;
}

// Checks scheme, characters and host in that order. The authority "me@host:8443" leaves the host
// part "host:8443" and passes; "me@:80" leaves ":80" and fails, as does an empty authority.
bool KQTools::isOpenableUpdateUrl(const std::string& url) {
  static constexpr std::string_view kScheme = "https://";
  if (url.size() <= kScheme.size()) return false;
  for (size_t i = 0; i < kScheme.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(url[i])) != kScheme[i]) return false;
  if (!std::all_of(url.begin(), url.end(), [](char c) { return IsUrlCharacter(static_cast<unsigned char>(c)); }))
    return false;
  const size_t hostEnd = url.find_first_of("/?#", kScheme.size());
  // Without a path, query or fragment hostEnd is npos; the length is then far too large, and
  // substr cuts it at the end of the text.
  const std::string authority = url.substr(kScheme.size(), hostEnd - kScheme.size());
  const size_t at = authority.rfind('@');
  const std::string host = at == std::string::npos ? authority : authority.substr(at + 1);
  return !host.empty() && host[0] != ':';
}

// When offline, the network alert takes the prompt's place and the handler is not called. The
// completion holds its own copy of the address, so it does not need reply any more.
void KQTools::showUpdateAppAlert(const UpdateVersionModel& reply, const std::shared_ptr<NSWindow>& window,
                                 Handler handler) {
  auto parent = window ? window : NSApplication::shared()->keyWindow();
  if (disconnectNetAlert(true)) return;
  NSAlertBLAdd::installSheetRule();
  const bool optional = reply.optionalUpdate != 0;
  const std::string format = ToolsText(optional ? "updateMsg_CanUpdateClient" : "updateMsg_MustUpdateClient");
  const std::string url = reply.updateUrl ? reply.updateUrl->utf8() : std::string();
  const bool canDownload = reply.updateUrl && reply.updateUrl->length() >= kMinDownloadUrlLength;
  auto alert = NSAlert::make();
  // The download button must be added first, since the completion knows it by
  // kAlertFirstButtonReturn. Without it another button gives that same code, which is why the
  // completion also tests canDownload.
  if (canDownload) alert->addButtonWithTitle(ToolsText("updateMsg_DownloadClientFromWeb"));
  if (optional) alert->addButtonWithTitle(ToolsText("updateMsg_UpdateLater"));
  if (alert->buttons().empty()) alert->addButtonWithTitle(ToolsText("Common_String_Ok"));
  alert->setMessageText(reply.title ? reply.title->utf8() : "");
  const auto message =
      FormatLocalizedText(format, {reply.version ? reply.version->utf8() : "", reply.desc ? reply.desc->utf8() : ""});
  alert->setInformativeText(message);
  alert->setAlertStyle(NSAlertStyle::kWarning);
  alert->beginSheetModalForWindow(parent, [handler = std::move(handler), canDownload, url](long response) {
    if (handler) handler(response);
    if (!canDownload || response != NSAlert::kAlertFirstButtonReturn) return;
    if (!isOpenableUpdateUrl(url)) {
      UiLogLine("KQTools: update address refused, not an absolute https address (%zu characters)", url.size());
      return;
    }
    std::string reason;
    if (!platform::OpenUrl(url, &reason)) {
      UiLogLine("KQTools: the update address could not be opened: %s", reason.c_str());
      return;
    }
    // Comes only after the address was opened; a refused or unopened address leaves the
    // application running.
    terminateApp();
  });
}

bool KQTools::invalidStringTips(const Id& text, const Id& name) {
  if (BLTools::isValidString(text)) return false;
  std::string tip = ToolsText("errStrTips");
  if (BLTools::isValidString(name)) tip = BLTools::intORStringToString(name)->utf8() + tip;
  NSAlertBLAdd::showAlertWithMessage(tip);
  return true;
}

// The list is copied but the contacts are shared, so their getters are called on the pool thread
// while other code may hold the same objects.
void KQTools::sortContacts(const KQContactList& contacts, SortFinishBlock finishBlock) {
  if (contacts.empty()) {
    if (finishBlock) finishBlock(std::nullopt);
    return;
  }
  dispatchGlobalAsync([contacts, finishBlock = std::move(finishBlock)]() mutable {
    auto sorted = SortContactsNow(contacts);
    dispatchMainAsync([sorted = std::move(sorted), finishBlock = std::move(finishBlock)]() mutable {
      if (finishBlock) finishBlock(std::move(sorted));
    });
  });
}

// Queued, so a caller such as the update sheet's completion can return first. The front services
// are looked up when the block runs and released before the application ends.
void KQTools::terminateApp() {
  dispatchMainAsync([] {
    if (auto* front = UiServices::frontServices()) front->releaseMeetingFrontManager();
    NSApplication::shared()->terminate(nullptr);
  });
}

int64_t KQTools::myUserID() {
  auto* user = UiServices::signedInUser();
  return user ? user->userId() : 0;
}

std::string KQTools::myUserName() {
  auto* user = UiServices::signedInUser();
  return user ? user->userName() : std::string();
}

std::string KQTools::myNickName() {
  auto* user = UiServices::signedInUser();
  return user ? user->displayName() : std::string();
}

bool KQTools::isSupportOnline() {
  auto* front = UiServices::frontServices();
  return front && front->isSupportOnline() && front->kq_JWPNetworkFeatureType() == 2;
}

// Three bytes form a 24-bit group, read out as four 6-bit indexes. "Ma" gives the group 0x4D6100,
// the indexes 19, 22 and 4, and one "=" as filler: "TWE=".
std::shared_ptr<NSString> KQTools::base64EncodeString(const NSString& text) {
  const std::string bytes = text.utf8();
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (size_t i = 0; i < bytes.size(); i += 3) {
    const size_t left = std::min<size_t>(3, bytes.size() - i);
    uint32_t group = 0;
    for (size_t k = 0; k < 3; ++k)
      group = (group << 8) | (k < left ? static_cast<unsigned char>(bytes[i + k]) : 0u);
    for (size_t k = 0; k < 4; ++k) out += k <= left ? kBase64Alphabet[(group >> (18 - 6 * k)) & 63] : '=';
  }
  return NSString::from(out);
}

// Reads strictly: spaces and line breaks are refused, and "=" may stand only at the end of the
// last group. "TWE=" has one pad, so its group yields two bytes, "Ma". An empty text decodes to an
// empty text.
std::shared_ptr<NSString> KQTools::base64DecodeString(const NSString& text) {
  const std::string in = text.utf8();
  if (in.size() % 4 != 0) return nullptr;
  std::array<int, 256> value;
  value.fill(-1);
  for (int i = 0; i < 64; ++i) value[static_cast<unsigned char>(kBase64Alphabet[i])] = i;
  std::string bytes;
  bytes.reserve(in.size() / 4 * 3);
  for (size_t i = 0; i < in.size(); i += 4) {
    const bool last = i + 4 == in.size();
    size_t pad = 0;
    if (last) pad = in[i + 3] == '=' ? (in[i + 2] == '=' ? 2 : 1) : 0;
    uint32_t group = 0;
    for (size_t k = 0; k < 4; ++k) {
      int v = 0;
      if (k < 4 - pad) {
        v = value[static_cast<unsigned char>(in[i + k])];
        if (v < 0) return nullptr;
      }
      group = (group << 6) | static_cast<uint32_t>(v);
    }
    for (size_t k = 0; k < 3 - pad; ++k) bytes += static_cast<char>((group >> (16 - 8 * k)) & 0xFF);
  }
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = 0;
  // A dry run without a buffer, to learn whether the bytes are UTF-8. Valid non-empty text reports
  // U_BUFFER_OVERFLOW_ERROR here, so that status is let through.
  u_strFromUTF8(nullptr, 0, &length, bytes.data(), static_cast<int32_t>(bytes.size()), &status);
  if (status == U_INVALID_CHAR_FOUND || (U_FAILURE(status) && status != U_BUFFER_OVERFLOW_ERROR)) return nullptr;
  return NSString::from(bytes);
}

// The first usable value is kept, so a later change of screen is not seen. 0 means a size was
// missing and is not kept: the next call measures again. 1920 pixels over 508 mm give about 96.
double KQTools::screenDPI() {
  if (m_screenDPI != 0) return m_screenDPI;
  const auto pixels = platform::MainScreenSize();
  const auto millimetres = platform::MainScreenSizeMm();
  if (pixels.width <= 0 || millimetres.width <= 0) return 0;
  m_screenDPI = pixels.width / static_cast<double>(millimetres.width) * kMillimetresPerInch;
  return m_screenDPI;
}

double KQTools::resolution() {
  if (m_resolution != 0) return m_resolution;
  // The X server's own horizontal resolution: pixels over millimetres, in dots per inch.
  const auto pixels = platform::MainScreenSize();
  const auto millimetres = platform::MainScreenSizeMm();
  if (pixels.width <= 0 || millimetres.width <= 0) return 0;
  m_resolution = pixels.width * 25.4 / millimetres.width;
  return m_resolution;
}
