#pragma once
// A shell on a virtual main loop with the headless UI framework stand-in and a recorder
// in place of the meeting core, for the frame, observer and device-timer tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "platform/main_loop.h"
#include "windows/client/meetingcore/MeetingApplication.h"
#include "windows/client/shell/KQApp.h"
#include "windows/client/standins/ui/UIFrameWorkStandin.h"
#include "windows/client/standins/ui/UiRecord.h"
#include "windows/client/standins/ui/UiScript.h"

namespace shelltest {

// A meeting application that is only an address and, for a group meeting, its parent;
// with a meeting manager when a test gives one.
class FakeMeeting final : public meetingcore::IMeetingApplication {
 public:
  explicit FakeMeeting(meetingcore::IMeetingApplication* parent = nullptr,
                       meetingmanager::IMeetingManager* manager = nullptr,
                       meetingcore::MeetingDataContainer* data = nullptr)
      : m_parent(parent), m_manager(manager), m_data(data) {}
  meetingcore::IAppComponent* GetAppComponent() override { return nullptr; }
  meetingcore::IAppConfig* GetAppConfig() override { return nullptr; }
  bool InitComponents() override { return true; }
  void UnInitComponents() override {}
  commonutil::AppMsgPump* GetMsgPump() override { return nullptr; }
  meetingmanager::IMeetingManager* GetMeetingManager() override { return m_manager; }
  onlinemanager::IOnlineManager* GetOnlineManager() override { return nullptr; }
  meetingcore::IServiceComponent* GetServiceComponent() override { return nullptr; }
  meetingcore::MeetingDataContainer* GetDataContainer() override { return m_data; }
  meetingcore::IStartupMeetingAction* GetStartupAction() override { return nullptr; }
  meetingcore::IAction* GetAction(int) override { return nullptr; }
  meetingcore::IMeetingApplication* GetParentMeeting() override { return m_parent; }

 private:
  meetingcore::IMeetingApplication* const m_parent;
  meetingmanager::IMeetingManager* const m_manager;
  meetingcore::MeetingDataContainer* const m_data;
};

// The meeting core as the shell sees it, recording what the shell asks of it.
class CoreRecorder final : public IShellCore {
 public:
  meetingcore::IKQApplication* Application() override { return nullptr; }
  void DestroyMeeting(meetingcore::IMeetingApplication*) override { Note("DestroyMeeting"); }
  void OnDeviceChanged(bool restart) override { Note(restart ? "OnDeviceChanged restart" : "OnDeviceChanged"); }
  void OnSystemDefaultDeviceChange() override { Note("OnSystemDefaultDeviceChange"); }
  bool HasAudioDevice() override { return audioDevice; }
  int CurPlayDeviceIndex() override { return 3; }
  int CurCapDeviceIndex() override { return 4; }
  void SelectPlayDevice(int index) override { Note("SelectPlayDevice " + std::to_string(index)); }
  void SelectCapDevice(int index) override { Note("SelectCapDevice " + std::to_string(index)); }

  std::vector<std::string> Calls() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_calls;
  }
  bool audioDevice = true;

 private:
  void Note(const std::string& call) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_calls.push_back(call);
  }
  std::mutex m_lock;
  std::vector<std::string> m_calls;
};

// Notices seen by an observer of its own (another module's interface).
class NoticeRecorder final : public uiframework::KQNotificationObserver {
 public:
  void OnNotification(uiframework::KQNotice* notice) override {
    auto* param = dynamic_cast<uiframework::IntParam*>(notice->param);
    std::lock_guard<std::mutex> hold(m_lock);
    m_seen.push_back(std::string(notice->notify.begin(), notice->notify.end()) +
                     (param ? " " + std::to_string(param->Get<0>()) : ""));
  }
  std::vector<std::string> Seen() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_seen;
  }

 private:
  std::mutex m_lock;
  std::vector<std::string> m_seen;
};

// Counts the notices it sees: one posted after others has been seen once the notice
// thread has handed every earlier notice to its observers.
class FenceObserver final : public uiframework::KQNotificationObserver {
 public:
  void OnNotification(uiframework::KQNotice*) override { ++m_seen; }
  int Seen() const { return m_seen.load(); }

 private:
  std::atomic<int> m_seen{0};
};

inline size_t CountOf(const std::vector<std::string>& calls, const std::string& call) {
  return size_t(std::count(calls.begin(), calls.end(), call));
}

class ShellFixture : public ::testing::Test {
 protected:
  void MakeShell(const std::string& script, MMNotificationClient* devices = nullptr) {
    uistandins::SetUiScriptForTest(script);
    shell = std::make_unique<KQApp>(loop, devices);
    auto recorder = std::make_unique<CoreRecorder>();
    core = recorder.get();
    shell->SetCore(std::move(recorder));
    ASSERT_TRUE(shell->InitLoop());
    framework = new uistandins::UIFrameWorkStandin(nullptr, nullptr);
    framework->AddRef();
    shell->SetUIFrameWork(framework);
    fenceInterface = ModuleInterface(KQAppNotificationCenter::kOtherModule);
    fenceInterface->AddObserver(&fence, kFenceNotice);
    uistandins::ClearRecordedCalls();
  }
  void SetUp() override { MakeShell(""); }
  void TearDown() override {
    if (!shell) return;
    shell->Center().Stop();
    shell->SetUIFrameWork(nullptr);
    framework->Release();
    shell.reset();
  }
  // A module's own interface, as the UI framework hands one to each module.
  uiframework::KQNotificationCenter* ModuleInterface(int kind) {
    uiframework::KQNotificationCenter* iface = shell->Center().CreateModuleNotificationInterface(kind);
    iface->Enable();
    return iface;
  }
  // Runs the loop until every notice posted before has been handled, with what its
  // handling posted to the loop, and the loop is idle. Each round waits (bounded) for a
  // fence notice while it pumps, as the notice thread may be sending to the window.
  void Settle() {
    for (int round = 0; round < 10; ++round) {
      const int before = fence.Seen();
      fenceInterface->PostNotification(kFenceNotice, nullptr);
      for (int slice = 0; slice < 2000 && fence.Seen() == before; ++slice) loop.PumpFor(5);
      ASSERT_NE(fence.Seen(), before) << "the notice thread did not come round in 10 s";
      if (loop.RunUntilIdle() == 0) return;
    }
  }
  std::vector<std::string> Calls() { return uistandins::RecordedCalls(); }

  platform::VirtualMainLoop loop;
  std::unique_ptr<KQApp> shell;
  CoreRecorder* core = nullptr;
  uistandins::UIFrameWorkStandin* framework = nullptr;
  static constexpr const wchar_t* kFenceNotice = L"Test.Settle";
  FenceObserver fence;
  uiframework::KQNotificationCenter* fenceInterface = nullptr;
};

}  // namespace shelltest
