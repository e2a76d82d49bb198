/*
 * Formats the calls whose arguments need more than a one-line body and builds the factory that
 * puts recording actions into the core. Strings are the whole interface to the tests: CallRecord
 * compares complete entries, so a change to a format here changes what expectations have to spell
 * out. Room lists and update addresses are logged by size alone, and the lists are kept beside the
 * log for closer checks.
 */
#include "tests/support/StateCallbackRecorders.h"

#include <algorithm>

namespace testsupport {

namespace {

// Three rooms at the top node give "(3 rooms,1)".
std::string Rooms(const std::vector<RoomInfo>& rooms, bool isTopNode) {
  return "(" + std::to_string(rooms.size()) + " rooms," + (isTopNode ? "1" : "0") + ")";
}

// A forced update to "2.1" with two addresses gives "(1,2.1,2)"; a null version leaves its place
// empty, as in "(0,,0)".
std::string Update(bool forced, const char* version, const std::vector<std::string>& addresses) {
  return std::string("(") + (forced ? "1" : "0") + "," + (version ? version : "") + "," +
         std::to_string(addresses.size()) + ")";
}

}  // namespace

size_t CallRecord::Count(const std::string& call) const { return std::count(m_calls.begin(), m_calls.end(), call); }

// The index counts from the last Clear, so two results can be compared to check which call came
// first.
int CallRecord::IndexOf(const std::string& call) const {
  const auto found = std::find(m_calls.begin(), m_calls.end(), call);
  return found == m_calls.end() ? -1 : int(found - m_calls.begin());
}

std::string CallRecord::Text() const {
  std::string text;
  for (const std::string& call : m_calls) text += call + "\n";
  return text;
}

// A null message is logged as "(null)", which keeps it apart from a message holding zeros,
// "(0,0)".
std::string MsgArgs(const HandlerMsg* msg) {
  if (!msg) return "(null)";
  return "(" + std::to_string(msg->code) + "," + std::to_string(msg->param) + ")";
}

void RecordingLoginCallback::OnActionResult(uint32_t result) {
  m_record.Add("Login.OnActionResult(" + std::to_string(result) + ")");
}

bool RecordingLoginCallback::OnNeedUpdate(bool forced, const char* version,
                                          const std::vector<std::string>& addresses) {
  m_record.Add("Login.OnNeedUpdate" + Update(forced, version, addresses));
  return false;
}

void RecordingSelectRoomCallback::OnActionResult(uint32_t result) {
  m_record.Add("SelectRoom.OnActionResult(" + std::to_string(result) + ")");
}

void RecordingSelectRoomCallback::LoadRoomList(const std::vector<RoomInfo>& list, bool isTopNode) {
  // Copied, so a test can look at the rooms after the core's list is gone. Each call replaces the
  // previous list.
  rooms = list;
  m_record.Add("SelectRoom.LoadRoomList" + Rooms(list, isTopNode));
}

void RecordingLoginFrontServerCallback::OnActionResult(uint32_t result) {
  m_record.Add("FrontLogin.OnActionResult(" + std::to_string(result) + ")");
}

void RecordingLoginFrontServerCallback::OnLoadRoomList(const std::vector<RoomInfo>& list, bool isTopNode) {
  rooms = list;
  m_record.Add("FrontLogin.OnLoadRoomList" + Rooms(list, isTopNode));
}

bool RecordingLoginFrontServerCallback::OnNeedUpdate(bool forced, const char* version,
                                                     const std::vector<std::string>& addresses) {
  m_record.Add("FrontLogin.OnNeedUpdate" + Update(forced, version, addresses));
  return false;
}

void RecordingLoginFrontServerCallback::OnLoadRoomFailed(int32_t result) {
  m_record.Add("FrontLogin.OnLoadRoomFailed(" + std::to_string(result) + ")");
}

void RecordingMainRoomCallback::OnActionResult(uint32_t result) {
  m_record.Add("MainRoom.OnActionResult(" + std::to_string(result) + ")");
}

ConfActionFactory RecordingActionFactory(CallRecord& record) {
  // Starting from the default factory keeps the creators that are not replaced below.
  ConfActionFactory factory = ConfActionFactory::Default();
  // The lambdas capture this pointer by value, so the record has to outlive the factory and every
  // action it makes.
  CallRecord* calls = &record;
  factory.startupRoom = [calls] { return std::make_unique<RecordingStartupAction>(*calls); };
  factory.meetingRoom = [calls] { return std::make_unique<RecordingMeetingRoomAction>(*calls); };
  // Both switches use one class; the tag tells them apart in the log.
  factory.switchGroupRoom = [calls] { return std::make_unique<RecordingSwitchAction>(*calls, "SwitchGroupAction"); };
  factory.switchMainRoom = [calls] { return std::make_unique<RecordingSwitchAction>(*calls, "SwitchMainAction"); };
  return factory;
}

}  // namespace testsupport
