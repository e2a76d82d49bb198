#pragma once
// The windows and views above the login window that it shows or asks: the entry view
// of its right-hand pane (KQLoginViewController), the preferences behind the settings
// menu item, and the content of the interpretation-language panel
// (LanguageViewController). The layers that own them install a maker or the object at
// start-up; tests install recording fakes (tests/support/FakeAppWindows.h). Until then
// the makers answer nil and the calls do nothing. Main thread only.
#include <functional>
#include <memory>

class NSView;
class NSViewController;

// The login window's entry view: the first pane, which pushes the account, join and
// registration panes.
class ILoginEntryView {
 public:
  virtual ~ILoginEntryView() = default;
  virtual std::shared_ptr<NSView> view() = 0;
  virtual void setRegisterButtonHidden(bool hidden) = 0;
};

// The preferences window (onSystemSet: of the main menu opens or refreshes it).
class IPreferencesWindow {
 public:
  virtual ~IPreferencesWindow() = default;
  virtual void onSystemSet() = 0;
};

class AppWindows {
 public:
  using LoginEntryMaker = std::function<std::shared_ptr<ILoginEntryView>()>;
  using LanguageViewMaker = std::function<std::shared_ptr<NSViewController>()>;
  static std::shared_ptr<ILoginEntryView> makeLoginEntryView();
  static void setLoginEntryMaker(LoginEntryMaker maker);
  static std::shared_ptr<NSViewController> makeLanguageViewController();
  static void setLanguageViewMaker(LanguageViewMaker maker);
  static IPreferencesWindow* preferences();
  static void setPreferences(IPreferencesWindow* preferences);
};
