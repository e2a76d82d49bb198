#include "tests/webbridge/WebBridgeFixture.h"

#include "clientcommon/MeetingManager/CMeetingMgrDataContainer.h"
#include "platform/appkit/NSAlert.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSUserDefaults.h"
#include "ui/app/cache/KQDataManager.h"
#include "ui/app/front/MeetingFrontService.h"
#include "ui/app/models/RoomObjects.h"
#include "ui/bridges/objects/ConfigObjects.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/models/RoomUserObjects.h"
#include "ui/foundation/support/UiLog.h"
#include "ui/foundation/windows/AlertWindowControllers.h"

namespace webtest {

Id JoinStore::loginParamForJoin(const JoinLoginFields& fields) {
  m_calls->push_back("join type " + std::to_string(fields.nJoinType));
  auto login = std::make_shared<LoginParamObj>();
  login->nJoinType = fields.nJoinType;
  return login;
}

void JoinStore::setCurrentRoomInfo(const std::shared_ptr<RoomInfoObj>& room) {
  m_calls->push_back("room " + std::to_string(room->dwRoomID));
}

std::vector<std::string>& SheetTexts() {
  static std::vector<std::string> texts;
  return texts;
}

void AnswerSheetsWithOk() {
  static bool installed = NSAlert::setBeginSheetHook(
      [](NSAlert& alert, const std::shared_ptr<NSWindow>&, NSAlert::CompletionHandler done) {
        SheetTexts().push_back(alert.informativeText());
        NSRunLoop::post([done] { done(NSAlert::kAlertFirstButtonReturn); });
      });
  (void)installed;
}

void WebBridge::SetUp() {
  NSUserDefaults::resetStandardUserDefaults();
  auto front = MeetingFrontService::instance();
  m_savedPages = front->H5AddressDict;
  auto pages = NSMutableDictionary::make();
  for (auto [page, url] : {std::pair{"meetingDetail", kDetailUrl}, std::pair{"createMeeting", kCreateUrl}}) {
    auto entry = NSMutableDictionary::make();
    entry->setObject(NSString::from(url), NSString::from("url"));
    pages->setObject(entry, NSString::from(page));
  }
  front->H5AddressDict = pages;
  meetingmanager::RespondTokenInfo account;
  account.access_token = kToken;
  meetingmanager::CMeetingMgrDataContainer::GetInstance().SetAccount(account);
  auto me = std::make_shared<TagUserInfoObj>();
  me->userId = 7;
  me->displayName = NSMutableString::make("Alice");
  KQDataManager::shared().setMyUserInfo(me);
  KQDataManager::shared().setIsLogin(true);
  m_user.id = 7;
  WKFakeWebBackend::pages().clear();
  WKFakeWebBackend::pages()[kDetailUrl].text = "Meeting detail test page";
  SetUiLogCallback([this](const std::string& line) { m_log.push_back(line); });
}

void WebBridge::TearDown() {
  Pump();
  SetUiLogCallback(nullptr);
  MeetingFrontService::instance()->H5AddressDict = m_savedPages;
  meetingmanager::CMeetingMgrDataContainer::GetInstance().SetAccount(meetingmanager::RespondTokenInfo{});
  KQDataManager::shared().setIsLogin(false);
  KQDataManager::clearData();
  WKFakeWebBackend::pages().clear();
  NSUserDefaults::resetStandardUserDefaults();
}

WKFakeWebBackend& WebBridge::Fake(KQWebViewController& controller) {
  auto* fake = WKFakeWebBackend::of(*controller.webView());
  EXPECT_NE(fake, nullptr);
  return *fake;
}

void WebBridge::Pump() { NSRunLoop::runUntilIdle(); }

std::vector<std::shared_ptr<rapidjson::Document>> WebBridge::Answers(KQWebViewController& controller) {
  std::vector<std::shared_ptr<rapidjson::Document>> answers;
  const std::string prefix = "PageMessageHandle(";
  for (const auto& script : Fake(controller).scripts()) {
    if (script.rfind(prefix, 0) != 0 || script.back() != ')') continue;
    auto document = std::make_shared<rapidjson::Document>();
    const std::string json = script.substr(prefix.size(), script.size() - prefix.size() - 1);
    document->Parse(json.data(), json.size());
    EXPECT_FALSE(document->HasParseError()) << json;
    answers.push_back(document);
  }
  return answers;
}

void WebBridge::AnswerLoadFailure(bool retry, bool* shown, std::function<void()> before) {
  auto tries = std::make_shared<int>(0);
  auto attempt = std::make_shared<std::function<void()>>();
  *attempt = [retry, shown, tries, attempt, before] {
    auto alert = KQAlertWindowController::running();
    if (!alert) {
      if (++*tries < 200) NSRunLoop::post(*attempt);
      else *attempt = nullptr;
      return;
    }
    if (shown) *shown = alert->messageLab()->stringValue() == KQCommonString::getCommonStringByKey("PageFailedLoadPleaseTryAgain")->utf8();
    if (before) before();
    (retry ? alert->okBtn() : alert->cancelBtn())->performClick();
    *attempt = nullptr;
  };
  NSRunLoop::post(*attempt);
}

bool WebBridge::LogHas(const std::string& text) const {
  for (const auto& line : m_log) {
    if (line.find(text) != std::string::npos) return true;
  }
  return false;
}

}  // namespace webtest
