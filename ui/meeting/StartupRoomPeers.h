#pragma once
// What the start-up room window asks of its neighbours: the front service's room
// start-up (MeetingFrontService), the login window (KQWndLoginCtrl), the meeting core's
// current room and local user (ConfDataContainerAdaptor), the interpretation engine
// (TranslateEngineAdaptor), the camera permission (KQMediaAuthorizationManager) and the
// device report's post (the installed feature model). The program's are those classes'
// (StartupRoomPeers::standard); tests install their own.
//
// Threads: main thread. The poster deviceReportPoster hands out runs on a background
// queue and touches nothing but the report it is given; it may outlive the peers (it then
// sends nothing), and the peers' end waits for a post under way.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/NSObject.h"
#include "ui/bridges/notifies/StartupRoomDelegates.h"
#include "ui/foundation/support/DiagnosticsServices.h"

class RoomInfoObj;

class StartupRoomPeers {
 public:
  // (code, text) of the front service's join callback.
  using JoinCompletion = std::function<void(NSInteger code, const std::string& text)>;
  virtual ~StartupRoomPeers() = default;

  virtual void startupMeetingRoom(JoinCompletion completion) = 0;
  virtual void cancelStartup() = 0;
  virtual void inputMeetingPassword(const std::string& password) = 0;
  virtual bool isPublicLoginType() = 0;

  // The login window's parameters say an unregistered (link or room-number) login.
  virtual bool loginWithUnRegister() = 0;
  // Shows the login window and restores its fields after such a login.
  virtual void showLoginWindowAfterUrlLogin() = 0;
  virtual void reloginAccount() = 0;

  // The current room; false when the core has none.
  virtual bool currentRoom(RoomInfoObj& room) = 0;
  virtual uint64_t localUserId() = 0;
  virtual bool isTranslateUser(uint64_t userId) = 0;
  // The lan_code of the interpreter's source language ("" when none).
  virtual std::string sourceLanguageOf(uint64_t userId) = 0;
  virtual void writeReceiveLanguage(uint64_t userId, const std::string& language) = 0;

  // The camera permission; handler(granted) later on the main thread.
  virtual void requestCameraAccess(std::function<void(bool granted)> handler) = 0;

  // What posts a device report built on the main thread, for a background queue; empty
  // when no report can be sent.
  using DeviceReportPoster = std::function<void(const LocalFeatureJSONModel& model)>;
  virtual DeviceReportPoster deviceReportPoster() = 0;

  // The program's: the classes named above.
  static std::unique_ptr<StartupRoomPeers> standard();
};
