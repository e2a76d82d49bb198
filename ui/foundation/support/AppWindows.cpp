/*
 * Keeps the installed makers and the preferences object in variables local to this file, so
 * callers reach the windows without knowing the classes behind them. Each make call runs the
 * installed maker again, and a new setting replaces the previous one.
 */
#include "ui/foundation/support/AppWindows.h"

namespace {
AppWindows::LoginEntryMaker g_loginEntryMaker;    // main thread only
AppWindows::LanguageViewMaker g_languageMaker;    // main thread only
// Held as a plain pointer without ownership: whoever installs it must replace or clear it before
// the object goes away.
IPreferencesWindow* g_preferences = nullptr;      // main thread only
AppWindows::PreferencesWindowMaker g_preferencesMaker;  // main thread only
}  // namespace

std::shared_ptr<ILoginEntryView> AppWindows::makeLoginEntryView() {
  // Calling an empty std::function throws, so the maker is tested first.
  return g_loginEntryMaker ? g_loginEntryMaker() : nullptr;
}
void AppWindows::setLoginEntryMaker(LoginEntryMaker maker) { g_loginEntryMaker = std::move(maker); }
std::shared_ptr<NSViewController> AppWindows::makeLanguageViewController() {
  return g_languageMaker ? g_languageMaker() : nullptr;
}
void AppWindows::setLanguageViewMaker(LanguageViewMaker maker) { g_languageMaker = std::move(maker); }
IPreferencesWindow* AppWindows::preferences() { return g_preferences; }
void AppWindows::setPreferences(IPreferencesWindow* preferences) { g_preferences = preferences; }
std::shared_ptr<IPreferencesWindowController> AppWindows::makePreferencesWindowController() {
  return g_preferencesMaker ? g_preferencesMaker() : nullptr;
}
void AppWindows::setPreferencesWindowMaker(PreferencesWindowMaker maker) { g_preferencesMaker = std::move(maker); }
