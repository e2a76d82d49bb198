#pragma once
// The start-up room window's neighbours for entering a room without a front server: the
// room start-up of StartupFrontService on the process's core in place of the front
// service, an account login (so the way back is the home window), no device report, and
// the program's own peers for the room, the local user, interpretation and the camera
// answer. `heard` sees each join code before the window does.
// Needs the process's meeting core. Main thread only.
#include <functional>
#include <memory>
#include <string>

#include "tests/support/StartupFrontService.h"
#include "ui/meeting/StartupRoomPeers.h"

namespace testsupport {

class StartupFrontPeers final : public StartupRoomPeers {
 public:
  explicit StartupFrontPeers(JoinCompletion heard = nullptr);
  ~StartupFrontPeers() override;

  void startupMeetingRoom(JoinCompletion completion) override;
  void cancelStartup() override;
  void inputMeetingPassword(const std::string& password) override;
  bool isPublicLoginType() override { return true; }
  bool loginWithUnRegister() override { return false; }
  void showLoginWindowAfterUrlLogin() override {}
  void reloginAccount() override {}
  bool currentRoom(RoomInfoObj& room) override { return m_standard->currentRoom(room); }
  uint64_t localUserId() override { return m_standard->localUserId(); }
  bool isTranslateUser(uint64_t userId) override { return m_standard->isTranslateUser(userId); }
  std::string sourceLanguageOf(uint64_t userId) override { return m_standard->sourceLanguageOf(userId); }
  void writeReceiveLanguage(uint64_t userId, const std::string& language) override {
    m_standard->writeReceiveLanguage(userId, language);
  }
  void requestCameraAccess(std::function<void(bool granted)> handler) override {
    m_standard->requestCameraAccess(std::move(handler));
  }
  DeviceReportPoster deviceReportPoster() override { return nullptr; }

 private:
  JoinCompletion m_heard;
  std::unique_ptr<StartupRoomPeers> m_standard = StartupRoomPeers::standard();
  std::shared_ptr<StartupFrontService> m_front = StartupFrontService::make();
};

}  // namespace testsupport
