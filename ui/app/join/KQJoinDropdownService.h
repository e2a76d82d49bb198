#pragma once
// The recent room numbers offered under the join panes' room field. A signed-in user's
// list lives on the front server (at most 5 asked for); otherwise each server address
// has its own list in the user defaults ("config_joinMeetingHistory" followed by the
// address): archived records, newest first, at most 5. No state of its own.
// Main thread only; the server's answers arrive on the main thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/foundation/models/TagJoinMeetingRecordObj.h"

class KQJoinDropdownService final {
 public:
  using Record = std::shared_ptr<TagJoinMeetingRecordObj>;
  using ListCompletion = std::function<void(const std::vector<Record>& list)>;
  static constexpr const char* kHistoryKeyPrefix = "config_joinMeetingHistory";
  static constexpr size_t kLimit = 5;

  // Makes the room road's room-not-found answer remove the room from the list.
  static void install();

  static std::string joinMeetingHistoryKey();
  // Signed in: later, the server's list (empty when the query failed). Otherwise at
  // once; a stored item that does not decode is skipped.
  static void joinMeetingDropdownList(ListCompletion completion);
  static void addJoinMeetingDropdown(const Record& entry);
  static void addJoinMeeting(const Record& entry);
  static void deleteJoinMeetingDropdownId(int64_t roomId);
  // The delete of a record's join value: a value that is not a whole decimal number
  // deletes nothing.
  static void deleteJoinMeetingDropdownValue(const std::string& joinValue);
  static void logOutDeleteDropdownId(int64_t roomId);
  static void deleteAllJoinMeetingDropdown();
  static void logOutDeleteAll();

  // The number a join value is, only when all of it is decimal digits.
  static std::optional<int64_t> roomNumberOf(const std::string& joinValue);
};
