#pragma once
// A listener of the access connection that records every call as a line ("login 0",
// "join 34", "reconnectstart", ...) and answers OnReconnectStart with a value the test
// sets (1 by default; 2 is what the gateway connection answers before it has joined a
// meeting, making the connection log out). Calls come on the connection's threads;
// m_mutex guards the lines.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "Sonvix/wmultiavmp/jwp_port/IJwpConnectionListener.h"

namespace testsupport {

class JwpListenerRecorder final : public sonvix::IJwpConnectionListener {
 public:
  void OnLoginResult(int32_t error, const char* conflictGuid, const char* conflictState,
                     const char* conflictExtendInfo) override;
  void OnJoinGroupResult(int32_t error) override;
  void OnLeaveGroupResult(int32_t error) override;
  void OnLogoutResult(int32_t reason) override;
  int32_t OnReconnectStart() override;
  void OnReconnectSucess() override;
  void OnConnectionError(int32_t error, const char* conflictGuid) override;
  void OnGroupUserJoined(const char* userId) override;
  void OnGroupUserLeaved(const char* userId) override;
  void OnGroupMediaInfo(const std::vector<WBASELIB::TStringBase<char>>& userIds,
                        const std::vector<sonvix::JwpMediaRecord>& media, int32_t flag) override;

  std::vector<std::string> Lines();
  // Lines other than "reconnectstart", which comes once a second.
  std::vector<std::string> Events();
  size_t Count(const std::string& line);
  bool WaitFor(const std::string& line, size_t count = 1, uint32_t timeoutMs = 10000);
  void Clear();

  std::atomic<int32_t> reconnectAnswer{1};
  // Runs on the calling thread after each line is recorded (null: nothing).
  void SetOnCall(std::function<void(const std::string& line)> hook);

 private:
  void Add(std::string line);
  std::mutex m_mutex;
  std::vector<std::string> m_lines;  // guarded by m_mutex
  std::function<void(const std::string&)> m_onCall;  // guarded by m_mutex
};

}  // namespace testsupport
