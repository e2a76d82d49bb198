#pragma once
// The conference core's side of a room shared with Windows meetings in the fake server:
// its callbacks kept as text lines (called on the fake room's pump thread, read by the
// test's thread), and a user's record for the room's user list.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "clientcommon/meetingcore/ConfRecords.h"
#include "clientcommon/meetingcore/IConfEventCallback.h"

namespace sessiontest {

struct CoreCallRecorder : IConfEventCallback {
  virtual ~CoreCallRecorder() = default;

  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::string> calls;

  void Add(const std::string& call) {
    std::lock_guard<std::mutex> hold(mutex);
    calls.push_back(call);
    changed.notify_all();
  }
  bool WaitFor(const std::string& call) {
    std::unique_lock<std::mutex> hold(mutex);
    return changed.wait_for(hold, std::chrono::seconds(10),
                            [&] { return std::find(calls.begin(), calls.end(), call) != calls.end(); });
  }
  void Clear() {
    std::lock_guard<std::mutex> hold(mutex);
    calls.clear();
  }
  std::string All() {
    std::lock_guard<std::mutex> hold(mutex);
    std::string out;
    for (const std::string& call : calls) out += call + "\n";
    return out;
  }
  void OnUserEnter(const std::vector<::RoomUserInfo>& users) override {
    std::string ids;
    for (const ::RoomUserInfo& user : users) ids += (ids.empty() ? "" : ",") + std::to_string(user.dwUserID);
    Add("OnUserEnter(" + ids + ")");
  }
};

// A host of the room, as the server lists it.
inline std::string RoomUserXml(uint32_t id, const char* name) {
  const std::string n = name;
  return "<User><UserID val=\"" + std::to_string(id) + "\" /><Right val=\"3\" /><UserLevel val=\"0\" /><Name val=\"" +
         n + "\" /><DisplayName val=\"" + n + "\" /><Role val=\"host\" /><DataState val=\"0\" /><VNCState val=\"0\" />"
         "<TerminalType val=\"3\" /></User>";
}

}  // namespace sessiontest
