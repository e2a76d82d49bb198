// The contact pickers on their own: the select list's search over the cache, its marks
// when drawn, and the selected list's title.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/homecontacts/ContactsFixture.h"
#include "ui/foundation/widgets/BLLabel.h"
#include "ui/foundation/widgets/BLSelecteButton.h"
#include "ui/home/contacts/BLSelectContactsViewController.h"
#include "ui/home/contacts/BLSelecteContactsCell.h"

namespace contactstest {
namespace {

// The picker is held in a member so that the helpers and the polling lambdas of a test all work on
// the same one.
class Picker : public ContactsTest {
 protected:
  // The picker goes before the base fixture is torn down, so it never outlives the state it was
  // opened over.
  void TearDown() override {
    picker.reset();
    ContactsTest::TearDown();
  }
  // The type is set before view() is asked for, and viewDidAppear() is called by hand because no
  // window shows the picker here.
  void Open(int32_t type) {
    picker = BLViewController::create<BLSelectContactsViewController>();
    picker->setSelectContactsType(type);
    picker->view();
    picker->viewDidAppear();
  }
  // Rows that are not contacts are skipped. The sort is by bytes, so digits come before capitals
  // and capitals before small letters: "50% off", "Anna Lee", "a_b".
  std::vector<std::string> Shown() {
    std::vector<std::string> names;
    for (const Id& item : picker->tableBoxView()->dataSources()->items())
      if (auto contact = ns_cast<TagOnlineUserInfoObj>(item)) names.push_back(contact->nickname->utf8());
    std::sort(names.begin(), names.end());
    return names;
  }
  void Search(const std::string& text) {
    picker->searchFd()->setStringValue(text);
    picker->searchTextDidChange();
    Settle(100);
  }
  std::shared_ptr<BLSelectContactsViewController> picker;
};

// Taken as SQL wildcards, "%" and "_" would match all six names; each must find just the name that
// contains it. "prom" is in no nickname, so it is found through the second name, "promo".
TEST_F(Picker, SearchFindsPartsOfNicknamesAndTakesWildcardsLiterally) {
  WriteNamed({{1, "Anna Lee", "anna"}, {2, "50% off", "promo"}, {3, "a_b", "under"}, {4, "axb", "plain"},
              {5, "O'Neil", "oneil"}, {6, "Bob", "bob"}});
  Open(0);
  ASSERT_TRUE(WaitFor([&] { return picker->tableBoxView()->dataSources()->count() == 6; }));
  struct Case {
    std::string text;
    std::vector<std::string> found;
  } cases[] = {
      {"lee", {"Anna Lee"}},
      {"ANN", {"Anna Lee"}},
      {"%", {"50% off"}},
      {"_", {"a_b"}},
      {"'", {"O'Neil"}},
      {"prom", {"50% off"}},
      {"", {"50% off", "Anna Lee", "Bob", "O'Neil", "a_b", "axb"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("\"" + c.text + "\"");
    Search(c.text);
    EXPECT_EQ(Shown(), c.found);
  }
}

TEST_F(Picker, AContactAlreadyMarkedShowsItsMarkWhenDrawn) {
  WriteNamed({{1, "Ann", "ann"}, {2, "Bob", "bob"}});
  // The mark is put on the cached object before the picker opens. Index 1 has to be Bob, as the
  // loop expects the mark on userID 2 and none on Ann.
  KQDBManager::shared().allContacts()[1]->isSelected = 1;
  Open(0);
  ASSERT_TRUE(WaitFor([&] { return picker->tableBoxView()->dataSources()->count() == 2; }));
  auto rows = picker->tableBoxView()->dataSources();
  for (size_t i = 0; i < rows->count(); ++i) {
    auto cell = std::dynamic_pointer_cast<BLSelecteContactsCell>(
        picker->tableBoxView()->tableView()->viewAtColumn(0, long(i), true));
    ASSERT_TRUE(cell);
    SCOPED_TRACE(cell->userInfoModel()->nickname->utf8());
    EXPECT_EQ(cell->selecteBtn()->isSelected(), cell->userInfoModel()->userID == 2);
  }
}

// The number after the slash follows the cache, 0 and then 1, without the picker being opened
// again.
TEST_F(Picker, WithNoCachedContactsTheSelectedListReadsZeroOfZero) {
  WriteNamed({});
  Open(1);
  picker->updateTitle();
  EXPECT_EQ(picker->titleLab()->stringValue(), Text("contacts_groupSelectedUser") + "(0/0)");
  // An empty count is asked of the cache again.
  WriteNamed({{1, "Ann", "ann"}});
  picker->updateTitle();
  EXPECT_EQ(picker->titleLab()->stringValue(), Text("contacts_groupSelectedUser") + "(0/1)");
}

}  // namespace
}  // namespace contactstest
