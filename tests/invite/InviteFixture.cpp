/*
 * Builds the data that the invitation tests start from: a Dept tree becomes either model nodes in
 * memory or the front's JSON reply, and a list of Person becomes rows of the cached contacts
 * table. SetUp turns presence on and deletes the department archive, so no tree is left over from
 * an earlier test. AnswerTree has to come before the departments are asked for, as it sets the
 * route's reply from then on.
 */
#include "tests/invite/InviteFixture.h"

#include <unistd.h>

#include "tests/support/TempDir.h"
#include "ui/app/cache/KQDBManager.h"

namespace invitetest {

std::shared_ptr<BLTreeNodeModel> MakeTree(const Dept& root, int64_t level) {
  auto node = std::make_shared<BLTreeNodeModel>();
  node->nodeId = root.id;
  node->name->setString(root.name);
  node->nodeLevel = level;
  for (const auto& child : root.children) {
    // Levels count down from the root: with the root at 1, its grandchildren get 3.
    auto made = MakeTree(child, level + 1);
    made->parentNodeId = root.id;
    node->nextNodes->addObject(made);
  }
  return node;
}

namespace {
// Names go in unescaped, so a quote or backslash in one would break the JSON.
std::string DeptJson(const Dept& dept, int64_t parent) {
  std::string out = "{\"depId\":" + std::to_string(dept.id) + ",\"depName\":\"" + dept.name +
                    "\",\"parentDepId\":" + std::to_string(parent);
  if (!dept.children.empty()) {
    out += ",\"subDepartments\":[";
    for (size_t i = 0; i < dept.children.size(); ++i) out += (i ? "," : "") + DeptJson(dept.children[i], dept.id);
    out += "]";
  }
  return out + "}";
}
}  // namespace

std::string DeptReply(const Dept& root) {
  return "{\"resCode\":1,\"resMessage\":\"ok\",\"result\":" + DeptJson(root, 0) + "}";
}

void WriteContacts(const std::vector<Person>& people) {
  const std::string table = KQDBManager::contactsTableName();
  auto& cache = KQDBManager::store();
  cache.createTable(table, TagOnlineUserInfoObj());
  DBRows rows;
  for (const auto& person : people) {
    auto contact = std::make_shared<TagOnlineUserInfoObj>();
    contact->userID = person.id;
    contact->deptID = person.dept;
    contact->sortID = person.id;
    contact->status = person.status;
    contact->nickname->setString(person.nickname);
    rows.push_back(contact);
  }
  cache.clearAndSave(rows, table);
}

void InviteTest::SetUpTestSuite() {
  DataTest::SetUpTestSuite();
  testsupport::Shell("cp -r '" CORVA_UI_RESOURCES_DIR "/images' '" + bundle->path() + "/'");
}

void InviteTest::SetUp() {
  DataTest::SetUp();
  front->supportOnline = true;
  ::unlink(BLNetDataRequest::deptArchivePath().c_str());
}

void InviteTest::AnswerTree(const Dept& root) { server->OnRoute("INTERFACE_QUERY_COMPANY_DEPARTMENTS", datatest::Json(DeptReply(root))); }

}  // namespace invitetest
