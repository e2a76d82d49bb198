#pragma once
// The save picker beside NSOpenPanel: a proposed name, a message, the allowed types, and
// a begin (as a sheet on a window, or alone) whose completion runs once on the main
// thread with the answer (kOK = 1, kCancel = 0); the chosen path is then URL(), with the
// first allowed type appended when it has none and other types are not allowed.
// Headless (the default) the panel waits as the shown one until a test answers it. Live
// (useZenity) it runs `zenity --file-selection --save`, started without a shell; a reader
// thread collects the answer and posts it to the main loop.
// Main thread only, but for that reader.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ask_zenity.h"
#include "platform/foundation/NSObject.h"

class NSWindow;

class NSSavePanel final : public NSObject {
 public:
  static constexpr long kOK = 1;
  static constexpr long kCancel = 0;
  using Completion = std::function<void(long response)>;

  static std::shared_ptr<NSSavePanel> savePanel();
  static void useZenity(bool live);
  // The headless panel waiting for an answer; null when none.
  static std::shared_ptr<NSSavePanel> shownPanel();

  const std::string& nameFieldStringValue() const { return m_name; }
  void setNameFieldStringValue(std::string name) { m_name = std::move(name); }
  const std::string& message() const { return m_message; }
  void setMessage(std::string message) { m_message = std::move(message); }
  const std::vector<std::string>& allowedFileTypes() const { return m_types; }
  void setAllowedFileTypes(std::vector<std::string> types) { m_types = std::move(types); }
  bool allowsOtherFileTypes() const { return m_allowOthers; }
  void setAllowsOtherFileTypes(bool allow) { m_allowOthers = allow; }
  bool isExtensionHidden() const { return m_extensionHidden; }
  void setExtensionHidden(bool hidden) { m_extensionHidden = hidden; }
  bool canCreateDirectories() const { return m_canCreateDirectories; }
  void setCanCreateDirectories(bool can) { m_canCreateDirectories = can; }

  // Refused (false) while the panel is up or when the picker cannot start. The window,
  // when given, is the one the sheet hangs on.
  bool beginSheetModalForWindow(const std::shared_ptr<NSWindow>& window, Completion completion);
  bool isVisible() const { return m_visible; }
  std::shared_ptr<NSWindow> sheetParent() const { return m_parent.lock(); }
  const std::string& URL() const { return m_url; }

  // Headless answers.
  bool chooseFile(const std::string& path);
  void cancel();
  std::vector<std::string> zenityArguments() const;

 private:
  NSSavePanel() = default;
  void Finish(long response, const std::string& path);
  bool StartZenity();

  std::string m_name;
  std::string m_message;
  std::vector<std::string> m_types;
  bool m_allowOthers = false;
  bool m_extensionHidden = true;
  bool m_canCreateDirectories = false;
  bool m_visible = false;
  std::string m_url;
  std::weak_ptr<NSWindow> m_parent;
  Completion m_completion;
  platform::ZenityPick m_zenity;
};
