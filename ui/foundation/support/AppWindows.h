#pragma once
// The windows and views above the login window that it shows or asks: the entry view
// of its right-hand pane (KQLoginViewController), the preferences behind the settings
// menu item (and the preferences window controller the main menu opens), and the content of the interpretation-language panel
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
  // Closes the preferences window (at logout and when a meeting window opens).
  virtual void closeSystemSet() {}
};

// One preferences window (PreferencesWindowController): tabs meeting, audio, video and
// general. The main menu makes a fresh one for each opening.
class IPreferencesWindowController {
 public:
  virtual ~IPreferencesWindowController() = default;
  virtual bool isVisible() = 0;
  virtual void showKQWindow() = 0;
  // Reloads every pane from the current settings.
  virtual void refreshUI() = 0;
  virtual void close() = 0;
};

class AppWindows {
 public:
  using LoginEntryMaker = std::function<std::shared_ptr<ILoginEntryView>()>;
  using LanguageViewMaker = std::function<std::shared_ptr<NSViewController>()>;
  using PreferencesWindowMaker = std::function<std::shared_ptr<IPreferencesWindowController>()>;
  static std::shared_ptr<ILoginEntryView> makeLoginEntryView();
  static void setLoginEntryMaker(LoginEntryMaker maker);
  static std::shared_ptr<NSViewController> makeLanguageViewController();
  static void setLanguageViewMaker(LanguageViewMaker maker);
  static IPreferencesWindow* preferences();
  static void setPreferences(IPreferencesWindow* preferences);
  // A new preferences window controller; nil until a maker is installed.
  static std::shared_ptr<IPreferencesWindowController> makePreferencesWindowController();
  static void setPreferencesWindowMaker(PreferencesWindowMaker maker);
};
