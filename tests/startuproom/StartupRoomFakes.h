#pragma once
// Recording fakes of the start-up room window's neighbours: the peers (front service,
// login window, core room, camera permission, device-report post) and the meeting
// window's class. Every call is noted in one shared log, in order.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ui/foundation/models/RoomUserObjects.h"
#include "ui/foundation/support/UiServices.h"
#include "ui/meeting/StartupRoomPeers.h"

namespace startuproom {

using Log = std::vector<std::string>;

// What the fake peers answer and what they saw; owned by the test, read by the peers.
struct PeerScript {
  Log* log = nullptr;
  StartupRoomPeers::JoinCompletion join;
  bool unregistered = false;
  bool publicLogin = true;
  bool multiLanguage = false;
  bool interpreter = false;
  uint64_t companyId = 0;
  // Held camera answers; answered at once unless holdCamera.
  bool holdCamera = false;
  std::vector<std::function<void(bool)>> cameraAnswers;
  std::vector<std::string> passwords;
  // Threads the room was read on.
  std::vector<std::thread::id> roomReadThreads;
  // The device reports: shared with the posts, which run on the background queue.
  struct Posts {
    std::atomic<int> queued{0}, done{0};
    std::mutex mutex;
    std::thread::id thread;        // guarded by mutex
    LocalFeatureJSONModel model;   // guarded by mutex
  };
  std::shared_ptr<Posts> posts = std::make_shared<Posts>();
};

class FakeStartupPeers final : public StartupRoomPeers {
 public:
  explicit FakeStartupPeers(PeerScript* script) : m_s(script) {}
  void startupMeetingRoom(JoinCompletion completion) override {
    note("startup");
    m_s->join = std::move(completion);
  }
  void cancelStartup() override { note("cancel"); }
  void inputMeetingPassword(const std::string& password) override {
    note("password");
    m_s->passwords.push_back(password);
  }
  bool isPublicLoginType() override { return m_s->publicLogin; }
  bool loginWithUnRegister() override { return m_s->unregistered; }
  void showLoginWindowAfterUrlLogin() override { note("login window"); }
  void reloginAccount() override { note("relogin"); }
  bool currentRoom(RoomInfoObj& room) override {
    note("room read");
    m_s->roomReadThreads.push_back(std::this_thread::get_id());
    room.bEnableMultiLanguage = m_s->multiLanguage;
    room.dwCompanyID = m_s->companyId;
    return true;
  }
  uint64_t localUserId() override { return 77; }
  bool isTranslateUser(uint64_t) override { return m_s->interpreter; }
  std::string sourceLanguageOf(uint64_t) override { return "fr"; }
  void writeReceiveLanguage(uint64_t userId, const std::string& language) override {
    note("listen " + std::to_string(userId) + " " + language);
  }
  void requestCameraAccess(std::function<void(bool)> handler) override {
    note("camera asked");
    if (m_s->holdCamera) m_s->cameraAnswers.push_back(std::move(handler));
    else handler(false);
  }
  DeviceReportPoster deviceReportPoster() override {
    note("report queued");
    auto posts = m_s->posts;
    ++posts->queued;
    return [posts](const LocalFeatureJSONModel& model) {
      {
        std::lock_guard<std::mutex> guard(posts->mutex);
        posts->thread = std::this_thread::get_id();
        posts->model = model;
      }
      ++posts->done;
    };
  }

 private:
  void note(const std::string& what) { m_s->log->push_back(what); }
  PeerScript* m_s;
};

// The meeting window's class; installs itself for its lifetime.
class RecordingMeetingFrames final : public IMeetingFrameClass {
 public:
  explicit RecordingMeetingFrames(Log* log) : m_log(log) { UiServices::setMeetingFrameClass(this); }
  ~RecordingMeetingFrames() override { UiServices::setMeetingFrameClass(nullptr); }
  RecordingMeetingFrames(const RecordingMeetingFrames&) = delete;
  RecordingMeetingFrames& operator=(const RecordingMeetingFrames&) = delete;
  bool bExistInstance() const override { return exists; }
  void instanceAndInitAction() override {
    m_log->push_back("instanceAndInitAction");
    exists = true;
  }
  void showKQWindow() override { m_log->push_back("showKQWindow"); }
  void startMeetingRoom() override { m_log->push_back("startMeetingRoom"); }
  void openCameraAndMicrophoneIfNeed() override { m_log->push_back("openCameraAndMicrophoneIfNeed"); }
  void quitMeetingRoom() override { m_log->push_back("quitMeetingRoom"); }
  void destroyMainFrame() override {
    m_log->push_back("destroyMainFrame");
    exists = false;
  }
  bool exists = false;

 private:
  Log* m_log;
};

}  // namespace startuproom
