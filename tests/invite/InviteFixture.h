#pragma once
// What the department tree and invitation tests share: the web data fixture (the
// front-server stand-in signed in, the cache, the presence fake), trees made in code,
// the department route answered with a tree of the test's choosing, contacts written to
// the cache, and a delegate that records the departments it is told. Main thread only.
#include <memory>
#include <string>
#include <vector>

#include "tests/uidata/DataFixture.h"
#include "ui/app/models/BLTreeNodeModel.h"
#include "ui/app/models/ContactObjects.h"
#include "ui/home/contacts/KQContactsTreeView.h"

namespace invitetest {

// A department with its children (level from its place in the tree).
struct Dept {
  int64_t id;
  std::string name;
  std::vector<Dept> children;
};
std::shared_ptr<BLTreeNodeModel> MakeTree(const Dept& root, int64_t level = 1);
// The front's JSON for the tree ("result" with "subDepartments").
std::string DeptReply(const Dept& root);

struct Person {
  int64_t id;
  int64_t dept;
  std::string nickname;
  uint64_t status = 2;
};
// Replaces the cached company contacts.
void WriteContacts(const std::vector<Person>& people);

class Recorder final : public ContactsTreeViewDelegate {
 public:
  void selectedRowWithModel(const std::shared_ptr<BLTreeNodeModel>& model) override { told.push_back(model); }
  std::vector<std::shared_ptr<BLTreeNodeModel>> told;
};

class InviteTest : public datatest::DataTest {
 protected:
  // The web data suite's set-up, with the artwork in its bundle.
  static void SetUpTestSuite();
  void SetUp() override;
  // The route's tree from now on.
  void AnswerTree(const Dept& root);
};

}  // namespace invitetest
