/*
 * Offers the interface languages as radio buttons and switches the application to the one clicked.
 * A click comes in through performAction and one of three equal handlers to selectBtn, which marks
 * the button and calls onApply with the language id held in its tag. onApply looks up the code for
 * that id, stores the id in the system record, hands the code to the language store and posts the
 * change notification. When it returns false, the buttons are set again from the language store,
 * which decides what counts as the current language.
 */
#include "ui/settings/PreferenceGeneralViewController.h"

#include <string>

#include "platform/appkit/NSFont.h"
#include "platform/foundation/NSValue.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSValue.h"
#include "ui/bridges/adaptors/ConfConfigAdaptor.h"
#include "ui/bridges/adaptors/ConfDataContainerAdaptor.h"
#include "ui/bridges/objects/ConfigObjects.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/support/KQNotificationNames.h"
#include "ui/foundation/support/UiLog.h"
#include "ui/foundation/support/UiServices.h"
#include "ui/settings/PreferencePaneLayout.h"

namespace {

// One row for each radio button. The row's position matters: showCurrentLanguage pairs
// m_buttons[i] with row i.
struct Language {
  const char* title;  // shown as written, whatever the interface language
  // Compared with the language store's current code to find the button to turn on; onApply takes
  // the code to set from the language table instead.
  const char* code;
  // Serves as the button's tag, the key into the language table and the number stored in the
  // system record.
  long id;
  const char* action;
};
constexpr Language kLanguages[] = {
    {"简体中文", "zh-Hans", PreferenceGeneralViewController::kZhHansId, "onZh_HansBtn:"},
    {"繁體中文", "zh-Hant", PreferenceGeneralViewController::kZhHantId, "onZh_HantBtn:"},
    {"English", "en", PreferenceGeneralViewController::kEnId, "onEnBtn:"},
};

// The code the language table gives the id; "" when the table lacks it.
std::string CodeOf(long languageId) {
  // An entry of another type, or one without a code string, ends as "" too, so callers have one
  // failure to test for.
  auto entry = std::dynamic_pointer_cast<NSDictionary>(
      KQCommonString::instance().languageDictionary()->objectForKey(*NSNumber::numberWithInteger(languageId)));
  auto code = entry ? std::dynamic_pointer_cast<NSString>(entry->objectForKey("lanCodeString")) : nullptr;
  return code ? code->utf8() : std::string();
}

// The application's language code: the container adaptor's, which the program installs
// as the language store (a tool may install its own).
IAppLanguageStore& LanguageStore() {
  IAppLanguageStore* store = UiServices::languageStore();
  return store ? *store : *ConfDataContainerAdaptor::getInstance();
}

}  // namespace

std::shared_ptr<PreferenceGeneralViewController> PreferenceGeneralViewController::init() {
  return create<PreferenceGeneralViewController>();
}

void PreferenceGeneralViewController::loadView() {
  BLViewController::loadView();
  view()->setFrameSize({kWidth, kHeight});
}

void PreferenceGeneralViewController::setupUI() {
  BLViewController::setupUI();
  auto root = view();
  preferencepane::WhiteBackground(*root);
  languageLabel = preferencepane::Label("LanguageSettings");
  preferencepane::Place(*root, languageLabel, 30, 30, preferencepane::LabelWidth(*languageLabel),
                        preferencepane::kLabelHeight);
  groupBox = preferencepane::GroupBox();
  preferencepane::Place(*root, groupBox, 30, preferencepane::Bottom(*root, *languageLabel) + 9, 450, 120);
  auto self = std::static_pointer_cast<NSResponder>(shared_from_this());
  double top = 16;
  // Emptied first so that a repeated setup does not leave old buttons in front and break the
  // pairing with the table rows.
  m_buttons.clear();
  for (const Language& language : kLanguages) {
    auto radio = NSButton::make();
    radio->setButtonType(NSButtonType::kRadio);
    radio->setTitle(language.title);
    radio->setFont(NSFont::systemFontOfSize(12));
    radio->setTag(language.id);
    radio->setTarget(self);
    radio->setAction(language.action);
    preferencepane::Place(*groupBox, radio, 20, top, 170, 18);
    // 18 for the button and 20 for the gap put the three at 16, 54 and 92; the last ends at 110,
    // inside the box's 120.
    top += 18 + 20;
    m_buttons.push_back(radio);
  }
  showCurrentLanguage();
}

// Exactly the row whose code equals the current one is turned on; if the current code is in no
// row, all buttons are off.
void PreferenceGeneralViewController::showCurrentLanguage() {
  const std::string current = LanguageStore().appLanCodeString();
  for (size_t i = 0; i < m_buttons.size(); ++i)
    m_buttons[i]->setState(current == kLanguages[i].code ? NSControlStateValueOn : NSControlStateValueOff);
}

void PreferenceGeneralViewController::onZh_HansBtn(const Id& sender) { selectBtn(std::dynamic_pointer_cast<NSButton>(sender)); }
void PreferenceGeneralViewController::onZh_HantBtn(const Id& sender) { selectBtn(std::dynamic_pointer_cast<NSButton>(sender)); }
void PreferenceGeneralViewController::onEnBtn(const Id& sender) { selectBtn(std::dynamic_pointer_cast<NSButton>(sender)); }

void PreferenceGeneralViewController::selectBtn(const std::shared_ptr<NSButton>& button) {
  if (!button) return;
  // AppKit groups radio buttons by superview and action, and these have different actions, so the
  // others must be turned off by hand.
  for (const auto& other : m_buttons) other->setState(NSControlStateValueOff);
  button->setState(NSControlStateValueOn);
  // A language that is not applied is not shown as chosen.
  if (!onApply(button->tag())) showCurrentLanguage();
}

// Returns true when the language was switched, and false when the id has no code or the language
// is already the current one. In both false cases nothing is stored and no notification is sent.
bool PreferenceGeneralViewController::onApply(long languageId) {
  auto* shared = ConfDataContainerAdaptor::getInstance();
  auto system = std::make_shared<SysParamObj>();
  // The record is read before its language is changed, so that writing it back keeps the other
  // settings.
  if (shared->config) shared->config->ReadSysParam(system.get());
  const std::string code = CodeOf(languageId);
  if (code.empty()) {
    UiLogLine("PreferenceGeneral: language %ld is not in the language table", languageId);
    return false;
  }
  if (code == LanguageStore().appLanCodeString()) return false;
  system->wLanguage = static_cast<uint16_t>(languageId);
  // A failure to store is logged and does not stop the switch: the new language still takes effect
  // in the running application.
  if (!shared->config || !shared->config->WriteSysParam(system.get()))
    UiLogLine("PreferenceGeneral: the language %ld could not be stored", languageId);
  // The code is set before the notification is posted, so that observers asking for the current
  // language get the new one.
  LanguageStore().setAppLanCodeString(code);
  NSNotificationCenter::defaultCenter().postNotification(kAppLanguageChanged);
  return true;
}

bool PreferenceGeneralViewController::performAction(const std::string& action, const Id& sender) {
  using Action = void (PreferenceGeneralViewController::*)(const Id&);
  static const std::pair<const char*, Action> kActions[] = {
      {"onZh_HansBtn:", &PreferenceGeneralViewController::onZh_HansBtn},
      {"onZh_HantBtn:", &PreferenceGeneralViewController::onZh_HantBtn},
      {"onEnBtn:", &PreferenceGeneralViewController::onEnBtn},
  };
  // Compares the text of the action with each row; an action found in no row is left to the base
  // class.
  for (const auto& [name, method] : kActions) {
    if (action != name) continue;
    (this->*method)(sender);
    return true;
  }
  return BLViewController::performAction(action, sender);
}
