#pragma once
// Recording stand-ins for the windows above the login window (AppWindows.h): the entry
// view of its pane, the preferences, and the interpretation-language view, each
// installed for its lifetime and writing its calls, in order, into one shared list.
// Main thread only.
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/NSView.h"
#include "platform/appkit/NSViewController.h"
#include "platform/appkit/NSWindow.h"
#include "ui/foundation/support/AppWindows.h"

namespace testsupport {

class FakeLoginEntryView final : public ILoginEntryView {
 public:
  explicit FakeLoginEntryView(std::vector<std::string>* log) : calls(log) {}
  std::shared_ptr<NSView> view() override { return m_view; }
  void setRegisterButtonHidden(bool hidden) override {
    calls->push_back(hidden ? "register hidden" : "register shown");
    registerHidden = hidden;
  }
  std::vector<std::string>* calls;
  bool registerHidden = false;

 private:
  std::shared_ptr<NSView> m_view = NSView::make();
};

// The language view: its confirmation ends the sheet on the panel's parent window.
class FakeLanguageViewController final : public NSViewController {
 public:
  explicit FakeLanguageViewController(std::vector<std::string>* log) : calls(log) {}
  void loadView() override { setView(NSView::make(NSMakeRect(0, 0, 360, 200))); }
  void confirm(NSWindow& parent, const std::shared_ptr<NSWindow>& panel) {
    calls->push_back("language confirmed");
    parent.endSheet(panel);
  }
  std::vector<std::string>* calls;
};

// Installs the entry-view and language-view makers and the preferences; the made
// entry views and language views are kept for the test.
class FakeAppWindows final : public IPreferencesWindow {
 public:
  explicit FakeAppWindows(std::vector<std::string>* log) : calls(log) {
    AppWindows::setLoginEntryMaker([this] {
      entryViews.push_back(std::make_shared<FakeLoginEntryView>(calls));
      return entryViews.back();
    });
    AppWindows::setLanguageViewMaker([this] {
      languageViews.push_back(std::make_shared<FakeLanguageViewController>(calls));
      return languageViews.back();
    });
    AppWindows::setPreferences(this);
  }
  ~FakeAppWindows() override {
    AppWindows::setLoginEntryMaker(nullptr);
    AppWindows::setLanguageViewMaker(nullptr);
    AppWindows::setPreferences(nullptr);
  }
  FakeAppWindows(const FakeAppWindows&) = delete;
  FakeAppWindows& operator=(const FakeAppWindows&) = delete;
  void onSystemSet() override { calls->push_back("preferences"); }

  std::vector<std::string>* calls;
  std::vector<std::shared_ptr<FakeLoginEntryView>> entryViews;
  std::vector<std::shared_ptr<FakeLanguageViewController>> languageViews;
};

}  // namespace testsupport
