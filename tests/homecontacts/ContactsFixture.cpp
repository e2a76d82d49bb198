#include "tests/homecontacts/ContactsFixture.h"

#include "platform/appkit/NSButton.h"
#include "ui/app/cache/KQDBManager.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/support/BLDataSingleton.h"
#include "ui/foundation/windows/NSAlertAdditions.h"

namespace contactstest {

// The order of the branches decides the reply: the three changing methods come first, then a
// group's members, then the favourites, and the plain list is what remains. Delays are handed over
// with the reply, so the lock isn't held while they pass.
testsupport::HttpScriptedReply GroupsRoute::Answer(const testsupport::HttpRecordedRequest& request) {
  std::lock_guard<std::mutex> lock(mutex);
  const std::string ok = datatest::kOk;
  if (request.method == "DELETE")
    return datatest::Json(deleteCode == 1 ? ok
                                          : "{\"resCode\":" + std::to_string(deleteCode) + ",\"resMessage\":\"" +
                                                deleteMessage + "\"}");
  if (request.method == "POST")
    return datatest::Json(createCode == 1 ? ok : "{\"resCode\":" + std::to_string(createCode) + ",\"resMessage\":\"taken\"}");
  if (request.method == "PUT") return datatest::Json(ok);
  if (request.path.find("/users") != std::string::npos) return datatest::Json(testsupport::ContactList(members), membersDelayMs);
  if (request.query.find("Collection") != std::string::npos)
    return datatest::Json("{\"resCode\":1,\"resMessage\":\"ok\",\"result\":[" + collectionGroups + "]}");
  if (listCode != 1)
    return datatest::Json("{\"resCode\":" + std::to_string(listCode) + ",\"resMessage\":\"list refused\"}", listDelayMs);
  std::string list;
  // With groups 10 and 11 the comma is written before the second entry only, as the list is empty
  // at the first. Names go in unescaped, so they must not contain quotes.
  for (const auto& group : groups)
    list += (list.empty() ? "" : ",") + std::string("{\"name\":\"") + group.name + "\",\"id\":" + std::to_string(group.id) +
            ",\"type\":\"Group\",\"userNum\":" + std::to_string(group.members) + "}";
  return datatest::Json("{\"resCode\":1,\"resMessage\":\"ok\",\"result\":[" + list + "]}", listDelayMs);
}

void ContactsTest::SetUp() {
  InviteTest::SetUp();
  // A group window of an earlier test may have been the key window the alerts sit on.
  keyWindow->makeKeyAndOrderFront();
  BLDataSingleton::shared().allAlert().clear();
  // The handler holds its own reference to the route, so a late request still finds it.
  server->OnRouteWith("INTERFACE_GROUPS", [route = m_route](const testsupport::HttpRecordedRequest& request) {
    return route->Answer(request);
  });
}

void ContactsTest::TearDown() {
  // Works on a copy, because closing an alert may change the shared list during the loop.
  for (const auto& alert : std::vector<NSAlertRef>(BLDataSingleton::shared().allAlert()))
    NSAlertBLAdd::closeSheetModal(alert);
  BLDataSingleton::shared().allAlert().clear();
  NSRunLoop::runUntilIdle();
  InviteTest::TearDown();
}

void ContactsTest::WriteNamed(const std::vector<Named>& people) {
  const std::string table = KQDBManager::contactsTableName();
  auto& cache = KQDBManager::store();
  cache.createTable(table, TagOnlineUserInfoObj());
  DBRows rows;
  for (const auto& person : people) {
    auto contact = std::make_shared<TagOnlineUserInfoObj>();
    // The id doubles as the sort key, so rows come in the order of their ids.
    contact->userID = person.id;
    contact->sortID = person.id;
    contact->status = 2;
    contact->nickname->setString(person.nickname);
    contact->name->setString(person.name);
    rows.push_back(contact);
  }
  cache.clearAndSave(rows, table);
  KQDBManager::clearData();
}

std::string ContactsTest::Text(const std::string& key) {
  auto text = KQCommonString::getCommonStringByKey(key);
  // An unknown key comes back as itself, which shows up readably in a failed comparison.
  return text ? text->utf8() : key;
}

size_t ContactsTest::AlertsWithText(const std::string& text) {
  size_t n = 0;
  for (const auto& alert : BLDataSingleton::shared().allAlert())
    if (alert && (alert->informativeText() == text || alert->messageText() == text)) ++n;
  return n;
}

void ContactsTest::AnswerAlerts(size_t button) {
  // Also iterates over a copy, as a click can remove its alert. Alerts with too few buttons are
  // passed over.
  for (const auto& alert : std::vector<NSAlertRef>(BLDataSingleton::shared().allAlert()))
    if (alert->buttons().size() > button) alert->buttons()[button]->performClick();
  NSRunLoop::runUntilIdle();
}

std::vector<testsupport::HttpRecordedRequest> ContactsTest::Sent(const std::string& method) {
  std::vector<testsupport::HttpRecordedRequest> found;
  for (auto& request : datatest::RequestsOf("INTERFACE_GROUPS"))
    if (request.method == method) found.push_back(request);
  return found;
}

}  // namespace contactstest
