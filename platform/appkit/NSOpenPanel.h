#pragma once
// The file picker: allowed file types (extensions without the dot, any case), whether
// other types may be picked too, and a modeless begin whose completion runs once on the
// main thread with the answer (kOK = 1, kCancel = 0); the chosen file is then URL().
// Headless (the default) the panel waits as the shown one until a test picks a file or
// cancels it. Live (useZenity) it runs `zenity --file-selection` with one filter of the
// allowed types (and "All files" when others are allowed), started without a shell; a
// reader thread collects the answer and posts it to the main loop.
// Main thread only, but for that reader.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ask_zenity.h"
#include "platform/foundation/NSObject.h"

class NSOpenPanel final : public NSObject {
 public:
  static constexpr long kOK = 1;
  static constexpr long kCancel = 0;
  using Completion = std::function<void(long response)>;

  static std::shared_ptr<NSOpenPanel> openPanel();
  // Live panels run zenity from now on (headless when false).
  static void useZenity(bool live);
  static bool usesZenity();
  // The headless panel waiting for an answer; null when none.
  static std::shared_ptr<NSOpenPanel> shownPanel();

  const std::vector<std::string>& allowedFileTypes() const { return m_types; }
  void setAllowedFileTypes(std::vector<std::string> types) { m_types = std::move(types); }
  bool allowsOtherFileTypes() const { return m_allowOthers; }
  void setAllowsOtherFileTypes(bool allow) { m_allowOthers = allow; }

  // Refused (false) while the panel is up or when the picker cannot start.
  bool beginWithCompletionHandler(Completion completion);
  bool isVisible() const { return m_visible; }
  // The path chosen by the last OK answer; empty otherwise.
  const std::string& URL() const { return m_url; }
  // Takes the panel down as cancelled (its completion runs with kCancel).
  void cancel();

  // Headless answers. A type the panel does not allow is refused (false, the panel stays).
  bool chooseFile(const std::string& path);
  void cancelChoice() { cancel(); }
  // Whether a path fits the allowed types (always when others are allowed).
  bool allows(const std::string& path) const;
  // zenity's arguments for these settings (after the program name).
  std::vector<std::string> zenityArguments() const;

 private:
  NSOpenPanel() = default;
  void Finish(long response, const std::string& path);
  bool StartZenity();

  std::vector<std::string> m_types;
  bool m_allowOthers = false;
  bool m_visible = false;
  std::string m_url;
  Completion m_completion;
  platform::ZenityPick m_zenity;
};
