#include "tests/support/JwpListenerRecorder.h"

#include <chrono>
#include <thread>

namespace testsupport {

namespace {
std::string Text(const char* text) { return text ? text : "(null)"; }
}  // namespace

void JwpListenerRecorder::Add(std::string line) {
  std::function<void(const std::string&)> hook;
  {
    std::lock_guard<std::mutex> hold(m_mutex);
    m_lines.push_back(line);
    hook = m_onCall;
  }
  if (hook) hook(line);
}

void JwpListenerRecorder::SetOnCall(std::function<void(const std::string& line)> hook) {
  std::lock_guard<std::mutex> hold(m_mutex);
  m_onCall = std::move(hook);
}

void JwpListenerRecorder::OnLoginResult(int32_t error, const char* conflictGuid, const char* conflictState,
                                        const char* conflictExtendInfo) {
  if (error == 0 && !conflictGuid && !conflictState && !conflictExtendInfo) return Add("login 0");
  Add("login " + std::to_string(error) + " " + Text(conflictGuid) + "," + Text(conflictState) + "," +
      Text(conflictExtendInfo));
}
void JwpListenerRecorder::OnJoinGroupResult(int32_t error) { Add("join " + std::to_string(error)); }
void JwpListenerRecorder::OnLeaveGroupResult(int32_t error) { Add("leave " + std::to_string(error)); }
void JwpListenerRecorder::OnLogoutResult(int32_t reason) { Add("logout " + std::to_string(reason)); }
int32_t JwpListenerRecorder::OnReconnectStart() {
  Add("reconnectstart");
  return reconnectAnswer.load();
}
void JwpListenerRecorder::OnReconnectSucess() { Add("reconnected"); }
void JwpListenerRecorder::OnConnectionError(int32_t error, const char* conflictGuid) {
  Add("error " + std::to_string(error) + " " + Text(conflictGuid));
}
void JwpListenerRecorder::OnGroupUserJoined(const char* userId) { Add("userjoined " + Text(userId)); }
void JwpListenerRecorder::OnGroupUserLeaved(const char* userId) { Add("userleft " + Text(userId)); }

void JwpListenerRecorder::OnGroupMediaInfo(const std::vector<WBASELIB::TStringBase<char>>& userIds,
                                           const std::vector<sonvix::JwpMediaRecord>& media, int32_t flag) {
  std::string line = "media " + std::to_string(flag) + " ids=";
  for (size_t i = 0; i < userIds.size(); ++i) line += (i ? "," : "") + Text(userIds[i].c_str());
  line += " media=";
  for (size_t i = 0; i < media.size(); ++i) {
    const sonvix::JwpMediaRecord& m = media[i];
    line += (i ? ";" : "") + Text(m.userId.c_str()) + "/" + std::to_string(m.mediaType) + "/" +
            Text(m.mediaId.c_str()) + "/" + Text(m.mediaName.c_str()) + "/" + Text(m.mediaOwner.c_str());
  }
  Add(line);
}

std::vector<std::string> JwpListenerRecorder::Lines() {
  std::lock_guard<std::mutex> hold(m_mutex);
  return m_lines;
}

std::vector<std::string> JwpListenerRecorder::Events() {
  std::vector<std::string> out;
  for (std::string& line : Lines()) {
    if (line != "reconnectstart") out.push_back(std::move(line));
  }
  return out;
}

size_t JwpListenerRecorder::Count(const std::string& line) {
  size_t count = 0;
  for (const std::string& each : Lines()) count += each == line ? 1 : 0;
  return count;
}

bool JwpListenerRecorder::WaitFor(const std::string& line, size_t count, uint32_t timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (Count(line) < count) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

void JwpListenerRecorder::Clear() {
  std::lock_guard<std::mutex> hold(m_mutex);
  m_lines.clear();
}

}  // namespace testsupport
