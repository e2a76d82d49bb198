/*
 * Builds the content of a sheet in which the user picks an interpretation language and confirms
 * it. setupUI asks the engine for its language list, keeps it in m_languages and makes one menu
 * item for each element, so a menu position is also a list position. Clicks arrive as action
 * strings in performAction. Picking an entry sends nothing by itself; confirmBtnAction reads the
 * selected position, looks it up in the kept list, sends that language's code for the local user
 * and then ends the sheet.
 */
#include "ui/settings/LanguageViewController.h"

#include <string>

#include "platform/appkit/NSFont.h"
#include "platform/appkit/NSImage.h"
#include "platform/appkit/NSMenu.h"
#include "platform/appkit/NSWindow.h"
#include "platform/foundation/NSValue.h"
#include "platform/foundation/NSString.h"
#include "ui/bridges/adaptors/ConfDataContainerAdaptor.h"
#include "ui/bridges/adaptors/TranslateEngineAdaptor.h"
#include "ui/bridges/adaptors/UserMgrAdaptor.h"
#include "ui/foundation/models/RoomUserObjects.h"
#include "ui/bridges/objects/TranslateObjects.h"
#include "ui/foundation/support/ColorConversion.h"
#include "ui/foundation/support/UiLog.h"
#include "ui/foundation/widgets/ViewFrameAdditions.h"
#include "ui/settings/PreferencePaneLayout.h"

namespace {

std::shared_ptr<KQLabel> SheetLabel(const char* key, std::shared_ptr<NSFont> font, const char* colour) {
  auto label = KQLabel::make();
  label->setText(NSString::from(key));
  label->setFont(std::move(font));
  label->setTextColor(kq_rgbByHexString(colour));
  // Zero means no line limit, so together with word wrapping a long text runs over several lines.
  label->setMaximumNumberOfLines(0);
  label->setLineBreakMode(NSLineBreakMode::kByWordWrapping);
  return label;
}

}  // namespace

std::shared_ptr<LanguageViewController> LanguageViewController::init() { return create<LanguageViewController>(); }

std::shared_ptr<TranslateEngineAdaptor> LanguageViewController::engine() {
  return translateEngine ? translateEngine : TranslateEngineAdaptor::shared();
}

void LanguageViewController::loadView() {
  BLViewController::loadView();
  view()->setFrameSize({kWidth, kHeight});
}

void LanguageViewController::setupUI() {
  BLViewController::setupUI();
  auto root = view();
  auto self = std::static_pointer_cast<NSResponder>(shared_from_this());
  preferencepane::WhiteBackground(*root);

  infoImage = NSImageView::make();
  infoImage->setImage(NSImage::imageNamed("info"));
  preferencepane::Place(*root, infoImage, 30, 30, 36, 36);

  titleLabel = SheetLabel("SimultaneousInterpretationTipsTitle", NSFont::boldSystemFontOfSize(14), "42424A");
  // 30 margin + 36 picture + 12 gap = 78, the left edge shared by both texts and the pop-up.
  const double textLeft = 30 + 36 + 12;
  preferencepane::Place(*root, titleLabel, textLeft, 30, 280, 36);
  detailLabel = SheetLabel("SimultaneousInterpretationTipsDetail", NSFont::boldSystemFontOfSize(12), "9CA4B2");
  preferencepane::Place(*root, detailLabel, textLeft, 30 + 36 + 10, 280, 32);

  languagePopBtn = NSPopUpButton::make();
  languagePopBtn->setMenu(std::make_shared<NSMenu>());
  m_languages = engine() ? engine()->getTranslateLanguageList() : nullptr;
  long index = 0;
  if (m_languages)
    for (const auto& element : m_languages->items()) {
      // An element of another type still gets an item, with an empty title; skipping it would
      // shift the later menu positions against the list that confirmBtnAction indexes.
      auto language = std::dynamic_pointer_cast<TranslateLanguageObj>(element);
      auto item = NSMenuItem::make(language ? language->lan_desc->utf8() : std::string(), "didChangeLanguage:");
      item->setTag(index++);
      item->setTarget(self);
      item->setKeyEquivalent("");
      languagePopBtn->menu()->addItem(item);
    }
  if (index > 0) languagePopBtn->selectItemAtIndex(0);
  preferencepane::Place(*root, languagePopBtn, textLeft, 30 + 36 + 10 + 32 + 20 - 14, 160, 30);

  confirmBtn = KQXImageButton::make("Common_String_Ok", std::nullopt);
  confirmBtn->setWantsLayer(true);
  confirmBtn->layer().backgroundColor = kq_rgbByHexString("5AA4F7");
  setBorderWithCornerRadius(*confirmBtn, 4, kq_rgbByHexString("C6CCD8"), 1);
  confirmBtn->setFrame(NSMakeRect(kWidth - 20 - 100, 20, 100, 30));
  confirmBtn->setTarget(self);
  confirmBtn->setAction("confirmBtnAction:");
  root->addSubview(confirmBtn);
}

// Nothing to do here: the pop-up holds the choice until OK reads it.
void LanguageViewController::didChangeLanguage(const Id&) {}

void LanguageViewController::confirmBtnAction(const Id&) {
  auto* shared = ConfDataContainerAdaptor::getInstance();
  auto translate = engine();
  const long picked = languagePopBtn->indexOfSelectedItem();
  // The sign is tested before the cast, since -1 (nothing selected) would otherwise turn into a
  // huge unsigned position. Without an engine or a list the block is skipped and the sheet still
  // ends.
  if (translate && m_languages && picked >= 0 && static_cast<uint64_t>(picked) < m_languages->count()) {
    auto language = std::dynamic_pointer_cast<TranslateLanguageObj>(m_languages->objectAtIndex(uint64_t(picked)));
    RoomUserInfoObj local;
    if (language && shared->userMgr && shared->userMgr->getLocalUser(&local))
      translate->writeSetReceiveLanguageWithUserID(local.dwUserID, language->lan_code->utf8());
    else
      UiLogLine("LanguageViewController: no local user or language; no receive language sent");
  }
  // The sheet is ended by its parent window, so when the view is in no window, or in one that is
  // not attached as a sheet, this does nothing.
  auto panel = view()->window();
  auto parent = panel ? panel->sheetParent() : nullptr;
  if (parent) parent->endSheet(panel);
}

// The strings must match those given to the menu items and the button in setupUI; other actions go
// on to the base class.
bool LanguageViewController::performAction(const std::string& action, const Id& sender) {
  if (action == "didChangeLanguage:") {
    didChangeLanguage(sender);
    return true;
  }
  if (action == "confirmBtnAction:") {
    confirmBtnAction(sender);
    return true;
  }
  return BLViewController::performAction(action, sender);
}
