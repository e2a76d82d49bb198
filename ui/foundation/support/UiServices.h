#pragma once
// The calls the UI foundation makes upwards, to code built above it: the interface
// language code the data-container adaptor keeps, the names of the role permissions,
// the signed-in user, the front services, the stored login parameters and current room,
// the start-up room window, the meeting window's class, the home window and the local
// cache of list rows. The layers above install their implementations at start-up; tests install fakes (tests/support/UiFakes.h). Until one
// is installed the calls answer nothing: no code, no names, no user, no network, and
// windows that are not there.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/NSObject.h"

class IModelStore;
class NSWindow;
class RoomInfoObj;

// The current interface language code of the data-container adaptor
// (str_appLanCodeString): written by the shell and the settings, read by the strings.
class IAppLanguageStore {
 public:
  virtual ~IAppLanguageStore() = default;
  virtual std::string appLanCodeString() const = 0;
  virtual void setAppLanCodeString(const std::string& code) = 0;
};

// The role-permission adaptor's name of a permission type (1-based); nothing when none.
class IRolePermissionNames {
 public:
  virtual ~IRolePermissionNames() = default;
  virtual std::optional<std::string> permissionName(long long type) const = 0;
};

// The signed-in user's record of the front services (KQDataManager's myUserInfo).
class ISignedInUser {
 public:
  virtual ~ISignedInUser() = default;
  virtual int64_t userId() const = 0;
  virtual std::string userName() const { return {}; }
  virtual std::string displayName() const { return {}; }
};

// The front services: the network monitor (BLNetManager), MeetingFrontService and
// MeetingFrontManager.
class IFrontServices {
 public:
  virtual ~IFrontServices() = default;
  virtual bool isEnableNetwork() = 0;
  // Completes the login parameters (a LoginParamObj) and caches them in the meeting core.
  virtual void saveLoginParam2Cache(const Id& loginParam) = 0;
  virtual bool isSupportOnline() = 0;
  virtual int kq_JWPNetworkFeatureType() = 0;
  virtual void releaseMeetingFrontManager() = 0;
  // The SVC server the room start-up reported, with its largest size and frame rate.
  virtual bool isSupportSVCServer() { return false; }
  virtual uint32_t svc2MaxWidth() { return 0; }
  virtual uint32_t svc2MaxHeight() { return 0; }
  virtual uint32_t svc2Maxfr() { return 0; }
};

// What a join from a list sets in the stored login parameters.
struct JoinLoginFields {
  int32_t nUserLoginType = 1;
  bool bLoginWithUnRegister = false;
  std::string strRoomPassword;
  int32_t nJoinType = 0;
};

// The data-container adaptor's stored login parameters and current room.
class IMeetingDataStore {
 public:
  virtual ~IMeetingDataStore() = default;
  // A new LoginParamObj read from the stored login parameters with the fields set; nil
  // when they cannot be read.
  virtual Id loginParamForJoin(const JoinLoginFields& fields) = 0;
  virtual void setCurrentRoomInfo(const std::shared_ptr<RoomInfoObj>& room) = 0;
};

// The start-up room window controller (KQWndStartupRoomCtrl).
class IStartupRoomWindow {
 public:
  virtual ~IStartupRoomWindow() = default;
  virtual void setIsReconnectModel(bool reconnect) = 0;
  virtual void showKQWindow() = 0;
  virtual void startupMeetingRoom() = 0;
};

// The meeting window controller's class (KQWndMainFrameCtrl), as the start-up window
// hands over to it and takes it down after a failed entry.
class IMeetingFrameClass {
 public:
  virtual ~IMeetingFrameClass() = default;
  // bExistInstance: a meeting window controller exists.
  virtual bool bExistInstance() const = 0;
  // instance (made on first call), then initAction on it.
  virtual void instanceAndInitAction() = 0;
  // showKQWindow on the meeting window (its show hooks run).
  virtual void showKQWindow() = 0;
  // startMeetingRoom on the meeting window's in-meeting adaptor.
  virtual void startMeetingRoom() = 0;
  virtual void openCameraAndMicrophoneIfNeed() = 0;
  // quitMeetingRoom on the meeting window.
  virtual void quitMeetingRoom() = 0;
  // The class method destroyMainFrame: the controller is released.
  virtual void destroyMainFrame() = 0;
};

// The holder of the home window and of the application step (ViewControllerManager).
class IHomeWindow {
 public:
  static constexpr int kStepLogin = 1;
  static constexpr int kStepHome = 2;
  static constexpr int kStepInMeeting = 3;
  static constexpr int kStepStartupRoom = 4;
  virtual ~IHomeWindow() = default;
  virtual int applicationStep() const = 0;
  // hideWindow on the home window controller's window.
  virtual void hideHomeWindow() = 0;
  // setCurrentStep: (which tells the application of the new step).
  virtual void setApplicationStep(int) {}
  // The home window of the split controller (made when none is alive), shown.
  virtual void showHomeWindow() {}
  // Logs out of the home window back to the login window.
  virtual void back2Login() {}
  // The home window itself (its sheets and default button); nil while none is made.
  virtual std::shared_ptr<NSWindow> homeWindow() const { return nullptr; }
};

class UiServices {
 public:
  static IAppLanguageStore* languageStore();
  static void setLanguageStore(IAppLanguageStore* store);
  static IRolePermissionNames* permissionNames();
  static void setPermissionNames(IRolePermissionNames* names);
  static ISignedInUser* signedInUser();
  static void setSignedInUser(ISignedInUser* user);
  static IFrontServices* frontServices();
  static void setFrontServices(IFrontServices* services);
  static IMeetingDataStore* meetingDataStore();
  static void setMeetingDataStore(IMeetingDataStore* store);
  static IStartupRoomWindow* startupRoomWindow();
  static void setStartupRoomWindow(IStartupRoomWindow* window);
  static IMeetingFrameClass* meetingFrameClass();
  static void setMeetingFrameClass(IMeetingFrameClass* frames);
  static IHomeWindow* homeWindow();
  static void setHomeWindow(IHomeWindow* window);
  // The local cache of list rows (ModelStore.h).
  static IModelStore* modelStore();
  static void setModelStore(IModelStore* store);
};
