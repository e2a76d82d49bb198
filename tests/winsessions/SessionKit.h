#pragma once
// The meeting core's application components over the real framework (libGantrel32.so
// beside the test) with the stand-in modules and the online manager, started once for the test program: the
// session manager, the pump factory and the application pump on the process main loop
// (virtual backend). Owners' callbacks are recorded as the main loop runs them.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "clientcommon/onlinemanager/OnlineManagerModule.h"
#include "gantrel/framework/framemodules.h"
#include "gantrel/sessionmanager/isessionmanager.h"
#include "platform/main_loop.h"
#include "tests/support/FakeJwpConnection.h"
#include "tests/support/TempDir.h"
#include "tests/winmeetingcore/ClientLogRecorder.h"
#include "tests/winmeetingcore/PumpKit.h"
#include "windows/client/meetingcore/KQApplication.h"
#include "windows/client/meetingcore/ServerMsgProcessor.h"
#include "windows/client/standins/StandinModule.h"

namespace sessiontest {

inline std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// One recorder for the whole program: StartFramework binds the client's log to it.
inline wincoretest::ClientLogRecorder& Log() {
  static wincoretest::ClientLogRecorder* recorder = new wincoretest::ClientLogRecorder;
  return *recorder;
}

class FrameworkEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    Log();
    wincoretest::VirtualProcessLoop();
    // The real online manager over fake access connections: a main meeting makes and
    // initialises its "OnlineManager".
    const ModuleFillEntry modules[] = {&standins::StandinFillModuleTable, &onlinemanager::OnlineManagerFillModuleTable,
                                       &testsupport::FakeJwpConnectionFillModuleTable};
    FrameSetStartupModules(modules);
    m_dir = std::make_unique<testsupport::TempDir>();
    meetingcore::KQApplication* app = meetingcore::KQApplication::GetInstance();
    const std::wstring root = Wide(m_dir->path());
    app->Config().SetDataFolder(root.c_str());
    app->Config().SetTempFolder(root.c_str());
    app->Config().SetDocFolder(root.c_str());
    ASSERT_EQ(app->Component().StartFramework(Wide(FRAMEWORK_DIR).c_str(), root.c_str()), 1);
    ASSERT_EQ(app->Component().Init(), 1);
  }
  void TearDown() override {
    platform::ProcessMainLoop().RunUntilIdle();
    meetingcore::KQApplication::DestroyInstance();
    FrameSetStartupModules({});
    m_dir.reset();
  }

 private:
  std::unique_ptr<testsupport::TempDir> m_dir;
};

inline meetingcore::AppComponent& Components() { return meetingcore::KQApplication::GetInstance()->Component(); }
inline commonutil::AppMsgPump* AppPump() { return Components().GetAppMsgPump(); }
inline IUnknown* Framework() { return Components().GetComponentFactory(); }

// What an owner's callback saw, on the main loop's thread.
struct Seen {
  int event = 0;
  uint32_t session = 0;
  uint32_t command = 0;
  std::shared_ptr<meetingcore::SessionMsg> message;
};

class CallbackLog {
 public:
  meetingcore::SessionCallback Callback(int tag = 0) {
    return [this, tag](int event, meetingcore::SessionData* data) {
      EXPECT_TRUE(platform::ProcessMainLoop().IsMainThread());
      seen.push_back({event, data ? data->sessionId : 0, data ? data->commandId : 0, data ? data->message : nullptr});
      tags.push_back(tag);
    };
  }
  std::vector<int> Events() const {
    std::vector<int> out;
    for (const Seen& s : seen) out.push_back(s.event);
    return out;
  }
  size_t Count(int event) const {
    size_t n = 0;
    for (const Seen& s : seen) n += s.event == event;
    return n;
  }
  std::vector<Seen> seen;
  std::vector<int> tags;
};

inline bool Pump(const std::function<bool()>& done, uint32_t ms = 10000) {
  return platform::ProcessMainLoop().PumpUntil(done, ms);
}

// Pumps until a data record of this command among `seen` (read afresh at every check)
// carries a message of this type that matches; that message, or null when none came.
template <class Message>
std::shared_ptr<Message> PumpForMessage(const std::vector<Seen>& seen, uint32_t command,
                                        const std::function<bool(const Message&)>& match) {
  std::shared_ptr<Message> found;
  Pump([&] {
    for (const Seen& s : seen)
      if (s.event == SESSION_EVENT_DATA && s.command == command)
        if (auto message = std::dynamic_pointer_cast<Message>(s.message); message && match(*message)) {
          found = message;
          return true;
        }
    return false;
  });
  return found;
}

}  // namespace sessiontest
