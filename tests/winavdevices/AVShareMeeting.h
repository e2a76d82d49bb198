#pragma once
// One meeting of the application with its AV share component, and a media processor
// login whose result the test reports, as the AV share tests drive them.
#include <memory>
#include <string>
#include <vector>

#include "tests/support/FakeJwpConnection.h"
#include "tests/winavdevices/AVDeviceKit.h"
#include "windows/client/meetingcore/AVShareComponent.h"
#include "windows/client/meetingcore/AVShareUtil.h"
#include "windows/client/meetingcore/MeetingApplication.h"
#include "windows/client/meetingcore/MeetingDataContainer.h"

namespace avdevicestest {

using meetingcore::AVShareComponent;

class LoginRecorder final : public meetingcore::IAVMPLoginNotify {
 public:
  void OnLoginResult(int32_t state) override { results.push_back(state); }
  void OnStateChange() override { ++changes; }
  std::vector<int32_t> results;
  int changes = 0;
};

// The media processor's login as the processor reports it: through the callback
// descriptor the login hands over, with whatever value the test gives.
class ScriptedLogin final : public meetingcore::AVShareUtil {
 public:
  bool Login(meetingcore::IMeetingDataContainer*, const WBASE_NOTIFY* callback, sonvix::IJwpConnection* connection,
             commonutil::AppMsgPump*, uint32_t) override {
    if (!connection || !callback) return false;
    m_callback = *callback;
    return true;
  }
  void Report(uint64_t value) {
    m_callback.pCallback(m_callback.nMessage, value, 0, 0, m_callback.nUserData, &m_callback);
  }

 private:
  WBASE_NOTIFY m_callback;
};

// One meeting of the application with its share components made on its pump.
struct Meeting {
  Meeting() {
    static int next = 900;
    app = meetingcore::KQApplication::GetInstance();
    EXPECT_TRUE(app->CreateMeeting(next++, nullptr, &meeting));
    application = static_cast<meetingcore::MeetingApplication*>(meeting);
    EXPECT_TRUE(application->InitComponents());
    av = application->GetDataContainer()->GetAVShareComponent();
  }
  ~Meeting() {
    app->DestoryMeeting(meeting);
    Pump();
  }
  // Starts a login through a scripted processor (made now); its result is the test's.
  std::shared_ptr<ScriptedLogin> StartLogin(LoginRecorder* notify) {
    auto scripted = std::make_shared<ScriptedLogin>();
    av->SetAVShareUtil(scripted);
    EXPECT_TRUE(av->LoginMultiAVMP(&connection, notify));
    return scripted;
  }
  // The same, with value reported and delivered.
  std::shared_ptr<ScriptedLogin> LogIn(LoginRecorder* notify, uint64_t value) {
    auto scripted = StartLogin(notify);
    scripted->Report(value);
    Pump();
    return scripted;
  }

  meetingcore::KQApplication* app = nullptr;
  meetingcore::IMeetingApplication* meeting = nullptr;
  meetingcore::MeetingApplication* application = nullptr;
  AVShareComponent* av = nullptr;
  testsupport::FakeJwpConnection connection{"JwpConnection#av"};
};

// The first log line from `from` on holding `part`; the line count when none does.
inline size_t LogIndexOf(const std::string& part, size_t from = 0) {
  const std::vector<std::string> lines = Log().Lines();
  for (size_t i = from; i < lines.size(); ++i)
    if (lines[i].find(part) != std::string::npos) return i;
  return lines.size();
}

}  // namespace avdevicestest
