#pragma once
// The front service's room start-up for tests that need a room entered but no front
// server or feature check: the room of the cached login parameters is entered on the
// real core's start-up state (state 5, through StartUpRoomStateAdaptor), as
// `corecli join` drives it. The join completion hears the front service's codes:
// 0 with the text of "startupMeetingRoomWnd_StartupState_%ld" for each stage, 3 at the
// first password request and 4 at later ones, 5 once entered, 1 when the room session
// closed, 2 when it could not be made, 6 with the error text of a non-zero result.
// In the program MeetingFrontService answers instead.
//
// Needs the process's meeting core (IConfDataContainer::GetInstance()). Main thread only:
// the core reports on the main loop.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/NSObject.h"
#include "ui/bridges/notifies/StartupRoomDelegates.h"

class StartUpRoomStateAdaptor;

namespace testsupport {

class StartupFrontService final : public NSObject, public StartupRoomStateDelegate {
 public:
  using JoinCompletion = std::function<void(NSInteger code, const std::string& text)>;

  static std::shared_ptr<StartupFrontService> make();
  ~StartupFrontService() override;

  // What `corecli join --link L --room R --user U --password P` caches before it starts:
  // the login at L as U with P, and R the current room of the core's room application.
  // False when there is no core.
  static bool cacheRoomLogin(const std::string& link, uint32_t room, const std::string& user,
                             const std::string& roomPassword);

  // Keeps the completion and starts entering the current room.
  void kq_startupMeetingRoom(JoinCompletion completion);
  // Stops entering; the completion hears nothing more of this start-up.
  void kq_cancelStartup();
  // Stores the room password in the cached login parameters and enters again.
  void kq_inputMeetingPassword(const std::string& password);
  const JoinCompletion& joinMeetingCallBack() const { return m_joinMeetingCallBack; }

  // StartupRoomStateDelegate
  void OnSessionClosed() override;
  void OnSessionCreateFailed() override;
  void OnState(NSInteger step) override;
  bool InputRoomPassword() override;
  void OnActionResult(NSInteger result) override;

 private:
  StartupFrontService() = default;
  void answer(NSInteger code, const std::string& text);
  void fail(NSInteger code, const std::string& text);

  std::shared_ptr<StartUpRoomStateAdaptor> m_adaptor;
  JoinCompletion m_joinMeetingCallBack;
  bool m_firstPassword = true;
};

}  // namespace testsupport
