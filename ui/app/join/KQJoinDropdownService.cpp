/*
 * Keeps the recent-rooms list by sending each request down one of two paths, chosen anew per call
 * from the sign-in state: to the front server through MeetingFrontManager, or to an archived array
 * in the user defaults. The local path is read, change, write back: StoredItems gives a working
 * copy, an edit is made by index, and Store replaces the whole array under the key of the current
 * server address. Server adds and deletes only log their result, so a caller who wants the new
 * list must ask for it again.
 */
#include "ui/app/join/KQJoinDropdownService.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "platform/foundation/NSData.h"
#include "platform/foundation/NSKeyedArchiver.h"
#include "platform/foundation/NSUserDefaults.h"
#include "ui/app/cache/KQDataManager.h"
#include "ui/app/front/MeetingFrontManager.h"
#include "ui/app/front/MeetingFrontService.h"
#include "ui/app/models/JoinMeetingObjects.h"
#include "ui/foundation/support/UiLog.h"

namespace {

bool SignedIn() { return KQDataManager::shared().isLogin(); }

std::string Text(const std::shared_ptr<NSMutableString>& text) { return text ? text->utf8() : std::string(); }

KQJoinDropdownService::Record Decode(const Id& item) {
  auto data = ns_cast<NSData>(item);
  return data ? NSKeyedUnarchiver::unarchivedObjectOfClass<TagJoinMeetingRecordObj>(*data) : nullptr;
}

std::shared_ptr<NSMutableArray> StoredItems() {
  auto items = NSMutableArray::make();
  // A missing key leaves the array empty. The items are copied into a fresh array, so edits reach
  // the defaults only through Store.
  if (auto stored = NSUserDefaults::standardUserDefaults().arrayForKey(KQJoinDropdownService::joinMeetingHistoryKey()))
    items->addObjectsFromArray(*stored);
  return items;
}

void Store(const NSMutableArray& items) {
  auto& defaults = NSUserDefaults::standardUserDefaults();
  defaults.setObject(NSArray::with(items.items()), KQJoinDropdownService::joinMeetingHistoryKey());
  defaults.synchronize();
}

// The index of the last stored item the test holds for; -1 when none does.
long LastMatching(const NSMutableArray& items, const std::function<bool(const TagJoinMeetingRecordObj&)>& test) {
  // The index counts stored items, including those that do not decode, so it can go straight to
  // removeObjectAtIndex on the same array.
  long found = -1;
  for (size_t i = 0; i < items.count(); ++i)
    if (auto record = Decode(items.objectAtIndex(i)); record && test(*record)) found = static_cast<long>(i);
  return found;
}

}  // namespace

void KQJoinDropdownService::install() {
  // The remover goes through the routing delete, so it acts on the server's list or the local one
  // according to the sign-in state when the answer comes.
  MeetingFrontService::setJoinHistoryRemover([](uint32_t roomId) { deleteJoinMeetingDropdownId(roomId); });
}

std::string KQJoinDropdownService::joinMeetingHistoryKey() {
  // Read on each call, because the address changes when another server is selected. A null address
  // leaves the bare prefix as the key.
  const auto& address = MeetingFrontService::instance()->loginInfo->address;
  return std::string(kHistoryKeyPrefix) + (address ? address->utf8() : std::string());
}

std::optional<int64_t> KQJoinDropdownService::roomNumberOf(const std::string& joinValue) {
  // The digit test comes first because from_chars would accept a leading minus sign. "12a", "-5"
  // and the empty string all give no number, while "0012" gives 12.
  if (joinValue.empty() || !std::all_of(joinValue.begin(), joinValue.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  int64_t value = 0;
  const auto [end, error] = std::from_chars(joinValue.data(), joinValue.data() + joinValue.size(), value);
  // A digit string too large for 64 bits, such as twenty nines, ends here with an out-of-range
  // error.
  if (error != std::errc() || end != joinValue.data() + joinValue.size()) return std::nullopt;
  return value;
}

void KQJoinDropdownService::joinMeetingDropdownList(ListCompletion completion) {
  if (SignedIn()) {
    MeetingFrontManager::instance()->queryJoinMeeting(
        static_cast<int32_t>(kLimit),
        [completion](NSInteger, const std::shared_ptr<TagJoinMeetingInfoObj>& reply) {
          std::vector<Record> list;
          // A missing reply or any code other than 1 leaves the list empty, but the completion
          // still runs, so the caller is not left waiting.
          if (reply && reply->rep->nCode == 1)
            for (const auto& item : reply->joinMeetingRecordList->items())
              if (auto record = std::dynamic_pointer_cast<TagJoinMeetingRecordObj>(item)) list.push_back(record);
          completion(list);
        });
    return;
  }
  std::vector<Record> list;
  const auto items = StoredItems();
  for (const auto& item : items->items())
    if (auto record = Decode(item)) list.push_back(record);
  completion(list);
}

void KQJoinDropdownService::addJoinMeetingDropdown(const Record& entry) {
  if (!entry) return;
  if (!SignedIn()) return addJoinMeeting(entry);
  // Only the join value is sent; the other fields of the entry stay behind.
  MeetingFrontManager::instance()->reportJoinMeeting(
      Text(entry->joinValue), [](NSInteger, const std::shared_ptr<TagRespondInfoObj>& reply) {
        UiLogLine("列表添加_code=%ld", reply ? static_cast<long>(reply->nCode) : -1L);
      });
}

void KQJoinDropdownService::addJoinMeeting(const Record& entry) {
  if (!entry) return;
  auto items = StoredItems();
  const std::string value = Text(entry->joinValue);
  // Duplicates are compared as text, so "0012" and "12" are two entries here, although the delete
  // by number treats both as 12.
  const long same = LastMatching(*items, [&](const TagJoinMeetingRecordObj& r) { return Text(r.joinValue) == value; });
  if (same >= 0) items->removeObjectAtIndex(static_cast<size_t>(same));
  // Makes room before the insert: with 5 items the one at index 4, the oldest, goes and the new
  // one makes 5 again. If a duplicate was just removed, 4 are left and nothing more is dropped.
  if (items->count() > kLimit - 1) items->removeObjectAtIndex(items->count() - 1);
  auto archive = NSKeyedArchiver::archivedDataWithRootObject(entry);
  // Leaving before Store means a failed archive changes nothing stored, since the removals above
  // touched only the working copy.
  if (!archive) return;
  items->insertObject(archive, 0);
  Store(*items);
}

void KQJoinDropdownService::deleteJoinMeetingDropdownId(int64_t roomId) {
  if (!SignedIn()) return logOutDeleteDropdownId(roomId);
  // The server's delete takes a 32-bit number: a larger one would name another entry.
  if (roomId < std::numeric_limits<int32_t>::min() || roomId > std::numeric_limits<int32_t>::max()) return;
  MeetingFrontManager::instance()->deleteJoinMeeting(
      static_cast<int32_t>(roomId), [](NSInteger, const std::shared_ptr<TagRespondInfoObj>& reply) {
        UiLogLine("删除_code=%ld", reply ? static_cast<long>(reply->nCode) : -1L);
      });
}

void KQJoinDropdownService::deleteJoinMeetingDropdownValue(const std::string& joinValue) {
  if (const auto room = roomNumberOf(joinValue)) deleteJoinMeetingDropdownId(*room);
}

void KQJoinDropdownService::logOutDeleteDropdownId(int64_t roomId) {
  auto items = StoredItems();
  // Compares numbers, not text, so a stored "0123" matches room 123. Where several entries match,
  // the last one, the oldest, is removed.
  const long match = LastMatching(*items, [&](const TagJoinMeetingRecordObj& r) {
    const auto number = roomNumberOf(Text(r.joinValue));
    return number && *number == roomId;
  });
  if (match < 0) return;
  items->removeObjectAtIndex(static_cast<size_t>(match));
  Store(*items);
}

void KQJoinDropdownService::deleteAllJoinMeetingDropdown() {
  if (!SignedIn()) return logOutDeleteAll();
  MeetingFrontManager::instance()->deleteAllJoinMeeting([](NSInteger, const std::shared_ptr<TagRespondInfoObj>& reply) {
    UiLogLine("全部清空_code=%ld", reply ? static_cast<long>(reply->nCode) : -1L);
  });
}

void KQJoinDropdownService::logOutDeleteAll() {
  auto& defaults = NSUserDefaults::standardUserDefaults();
  // Clears the list of the current server address only; lists kept under other addresses stay.
  defaults.removeObjectForKey(joinMeetingHistoryKey());
  defaults.synchronize();
}
