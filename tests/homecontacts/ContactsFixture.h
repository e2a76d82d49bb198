#pragma once
// What the contacts tab tests share: the invitation fixture (stand-in, cache, artwork),
// a groups route that serves the test's groups and records the changes sent, contacts
// written to the cache with names, and the alerts shown. Main thread only.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tests/invite/InviteFixture.h"

namespace contactstest {

struct Group {
  int64_t id;
  std::string name;
  int64_t members = 0;
};

// The groups route: the list of kind "Group", a group's members, and create, change and
// delete answered with the codes set here.
struct GroupsRoute {
  std::mutex mutex;
  std::vector<Group> groups;
  std::vector<int64_t> members;
  int deleteCode = 1;
  int createCode = 1;
  std::string deleteMessage = "not allowed";
  int listDelayMs = 0;
  int membersDelayMs = 0;
  int listCode = 1;
  // The favourites group's JSON entries ("" none); its members are `members`.
  std::string collectionGroups;
  testsupport::HttpScriptedReply Answer(const testsupport::HttpRecordedRequest& request);
};

struct Named {
  int64_t id;
  std::string nickname;
  std::string name;
};

class ContactsTest : public invitetest::InviteTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Replaces the cached contacts and drops what the cache manager read.
  static void WriteNamed(const std::vector<Named>& people);
  static std::string Text(const std::string& key);
  static size_t AlertsWithText(const std::string& text);
  // Answers every alert shown with its button (0 the first).
  static void AnswerAlerts(size_t button);
  // The requests to the groups route with that method.
  static std::vector<testsupport::HttpRecordedRequest> Sent(const std::string& method);

  std::shared_ptr<GroupsRoute> m_route = std::make_shared<GroupsRoute>();
  GroupsRoute& route = *m_route;
};

}  // namespace contactstest
