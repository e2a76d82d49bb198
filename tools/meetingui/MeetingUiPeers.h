#pragma once
// The start-up room window's neighbours in meetingui: the room start-up of
// StartupFrontService on the process's core in place of the front service (no front
// server), an account login (so the way back is the home window), no device report, and
// the program's own peers for the room, the local user, interpretation and the camera
// answer. Each join code is printed ("join CODE TEXT") before the window hears it.
// Main thread only.
#include <memory>
#include <string>

#include "tests/support/StartupFrontService.h"
#include "ui/meeting/StartupRoomPeers.h"

class MeetingUiPeers final : public StartupRoomPeers {
 public:
  MeetingUiPeers();
  ~MeetingUiPeers() override;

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
  std::unique_ptr<StartupRoomPeers> m_standard = StartupRoomPeers::standard();
  std::shared_ptr<testsupport::StartupFrontService> m_front = testsupport::StartupFrontService::make();
};
