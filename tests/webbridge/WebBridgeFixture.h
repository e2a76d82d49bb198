#pragma once
// A signed-in user with a token, the front service's page table naming the two
// schedule pages on https://front.test, the fake web view's pages, the log lines, and
// the start-up fakes a room entry calls. Main thread only.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/WKFakeWebBackend.h"
#include "platform/foundation/NSValue.h"
#include "tests/support/TempHome.h"
#include "tests/support/UiFakes.h"
#include "ui/home/web/KQWebViewController.h"

namespace webtest {

constexpr const char* kDetailUrl = "https://front.test/pages/detail";
constexpr const char* kCreateUrl = "https://front.test/pages/create";
constexpr const char* kToken = "tok-5ecret-77";

// A join's share of the data container: the parameters and the current room.
class JoinStore final : public IMeetingDataStore {
 public:
  explicit JoinStore(std::vector<std::string>* calls) : m_calls(calls) { UiServices::setMeetingDataStore(this); }
  ~JoinStore() override { UiServices::setMeetingDataStore(nullptr); }
  Id loginParamForJoin(const JoinLoginFields& fields) override;
  void setCurrentRoomInfo(const std::shared_ptr<RoomInfoObj>& room) override;

 private:
  std::vector<std::string>* m_calls;
};

// The texts of the sheets the bridge shows, answered at once with OK once this is called
// (the hook stays for the program's life).
std::vector<std::string>& SheetTexts();
void AnswerSheetsWithOk();

class WebBridge : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A new controller of the class with its view loaded and its first load run.
  template <class T>
  std::shared_ptr<T> Open(const std::function<void(T&)>& before = nullptr) {
    auto controller = std::make_shared<T>();
    if (before) before(*controller);
    controller->view();
    Pump();
    return controller;
  }
  static WKFakeWebBackend& Fake(KQWebViewController& controller);
  static void Pump();
  // The answers the page got, as parsed JSON, in order.
  static std::vector<std::shared_ptr<rapidjson::Document>> Answers(KQWebViewController& controller);
  // Presses a button of the Back / Retry alert once it is up (true: Retry).
  static void AnswerLoadFailure(bool retry, bool* shown, std::function<void()> before = nullptr);
  bool LogHas(const std::string& text) const;

  testsupport::TempHome m_home;
  std::shared_ptr<NSMutableDictionary> m_savedPages;
  std::vector<std::string> m_log;
  std::vector<std::string> m_calls;
  testsupport::FakeSignedInUser m_user;
  testsupport::FakeFrontServices m_front{&m_calls};
  testsupport::FakeStartupRoomWindow m_startup{&m_calls};
  testsupport::FakeHomeWindow m_window{&m_calls};
  JoinStore m_store{&m_calls};
};

}  // namespace webtest
