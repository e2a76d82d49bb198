/*
 * Builds one fixed window of hand-placed inputs and a form, and returns it in a GalleryPage with
 * the views tests look up by name. Only the history field reports: its edits and record deletions
 * go out through GalleryReport, while the other three inputs get a null handler. The page leaves
 * its shown callback empty, since all content is set here.
 */
#include <memory>
#include <string>
#include <vector>

#include "tools/uigallery/GalleryPage.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/support/ColorConversion.h"
#include "ui/foundation/widgets/BLKeyValueView.h"
#include "ui/foundation/widgets/BLLabel.h"
#include "ui/foundation/widgets/KQXTextField.h"

// The sign-in inputs in their four kinds (the history field with three records and at
// most six units, reporting "history TEXT" on every edit and pick) beside a key-value
// form of three rows, the last one required.
GalleryPage MakeFormsPage() {
  GalleryPage page;
  page.window = NSWindow::make(NSMakeRect(0, 0, 600, 420));
  page.window->setTitle("forms");
  page.window->setBackgroundColor(kq_rgbByHexString("F3F5F8"));
  auto root = KQView::make(NSMakeRect(0, 0, 600, 420));
  page.window->setContentView(root);

  auto records = std::make_shared<std::vector<std::shared_ptr<TagJoinMeetingRecordObj>>>();
  const char* history[][2] = {{"100200300", "Weekly sync"}, {"400500600", "Design review"}, {"700800900", "All hands"}};
  for (const auto& entry : history) {
    auto record = TagJoinMeetingRecordObj::make();
    record->joinValue->setString(entry[0]);
    record->roomName->setString(entry[1]);
    records->push_back(record);
  }
  // Neither this handler nor the delete handler below captures anything, so both stay valid after
  // this function returns.
  auto account = KQXTextField::initCustomComboBox("login_room", "Gallery_Labels_Join",
                                                  [](const std::string& text) { GalleryReport("history " + text); });
  account->setTextFieldMaxLength(6);
  account->setRecordList(records);
  account->deleteRecordHandler = [](const std::shared_ptr<TagJoinMeetingRecordObj>& record) {
    GalleryReport("deleted " + record->joinValue->utf8());
  };
  auto password = KQXTextField::initSecureTextFile("login_password", "Gallery_Labels_Account", nullptr);
  auto plain = KQXTextField::initTextFile("login_account", "Gallery_Labels_Account", nullptr);
  auto nickname = KQXTextField::initComboBox("login_nickname", "Gallery_Labels_Server", {"Ann", "Bo", "Cy"}, nullptr);
  double top = 400;
  // The step is taken before placing, so from 400 the fields get y 336, 272, 208 and 144, in the
  // order listed.
  for (const auto& field : {account, password, plain, nickname}) {
    top -= 44 + 20;
    field->setFrameOrigin({20, top});
    root->addSubview(field);
  }
  // The history field's panel opens downwards over the fields below it.
  root->addSubview(account, NSWindowOrderingMode::kAbove, nullptr);

  auto form = BLKeyValueView::make(NSMakeRect(310, 200, 270, 150));
  root->addSubview(form);
  // Indexes count from zero, so 2 marks the Gallery_Labels_Server row. The single placeholder
  // stands against three titles.
  form->requiredIndex = {2};
  form->placeholders = {"Gallery_Labels_Join"};
  form->createKeyValueWithTitles({"Gallery_Labels_Join", "Gallery_Labels_Account", "Gallery_Labels_Server"});

  // The names point at the inner views of the inputs, not at the whole fields, so a rectangle
  // looked up for "history" leaves out the drop-down button.
  page.namedViews = {{"history", account->textField},
                     {"dropdown", account->dropDownBtn},
                     {"password", password->secureTextField},
                     {"form", form}};
  // The labels are collected after createKeyValueWithTitles has been given the titles.
  for (const auto& title : form->titleLabels()) page.textViews.push_back(title);
  page.owners = {account, password, plain, nickname, form};
  return page;
}
