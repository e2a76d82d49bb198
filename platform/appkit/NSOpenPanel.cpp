/*
 * Runs one file choice at a time per panel and ends each one through Finish.
 * beginWithCompletionHandler arms the panel, then either starts zenity or records the panel as the
 * shown one; chooseFile, cancel and zenity's callback all lead to Finish, which ignores a call
 * while the panel is not visible. The live flag and the shown panel are shared by the whole
 * process.
 */
#include "platform/appkit/NSOpenPanel.h"

#include <algorithm>


namespace {

bool g_zenity = false;
std::weak_ptr<NSOpenPanel> g_shown;

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return text;
}

}  // namespace

std::shared_ptr<NSOpenPanel> NSOpenPanel::openPanel() { return std::shared_ptr<NSOpenPanel>(new NSOpenPanel()); }

void NSOpenPanel::useZenity(bool live) { g_zenity = live; }
bool NSOpenPanel::usesZenity() { return g_zenity; }

std::shared_ptr<NSOpenPanel> NSOpenPanel::shownPanel() {
  auto panel = g_shown.lock();
  return panel && panel->m_visible ? panel : nullptr;
}


// Only the last extension counts: "/x/a.tar.GZ" is compared as "gz". A dot before the last slash
// belongs to a folder, so "/x.d/file" has no extension and is refused.
bool NSOpenPanel::allows(const std::string& path) const {
  if (m_allowOthers || m_types.empty()) return true;
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
  const std::string extension = Lower(path.substr(dot + 1));
  return std::any_of(m_types.begin(), m_types.end(), [&](const std::string& type) { return Lower(type) == extension; });
}

std::vector<std::string> NSOpenPanel::zenityArguments() const {
  std::vector<std::string> arguments{"--file-selection"};
  if (!m_types.empty()) {
    // One pattern per case a file system may hold: zenity's patterns match case-sensitively.
    std::string patterns;
    for (const std::string& type : m_types) {
      const std::string lower = Lower(type);
      std::string upper = lower;
      for (char& c : upper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
      // Types {"PnG", "7"} give "*.png *.PNG *.7"; a type without letters gets one pattern.
      patterns += (patterns.empty() ? "" : " ") + ("*." + lower);
      if (upper != lower) patterns += " *." + upper;
    }
    arguments.push_back("--file-filter=Files | " + patterns);
    if (m_allowOthers) arguments.push_back("--file-filter=All files | *");
  }
  return arguments;
}

bool NSOpenPanel::beginWithCompletionHandler(Completion completion) {
  if (m_visible) return false;
  m_url.clear();
  m_completion = std::move(completion);
  m_visible = true;
  // A failed start undoes the arming, so the panel can begin again; the completion is dropped
  // without being called.
  if (g_zenity && !StartZenity()) {
    m_visible = false;
    m_completion = nullptr;
    return false;
  }
  if (!g_zenity) g_shown = std::static_pointer_cast<NSOpenPanel>(shared_from_this());
  return true;
}

bool NSOpenPanel::StartZenity() {
  return m_zenity.start(zenityArguments(), shared_from_this(), [this](bool chosen, const std::string& path) {
    Finish(chosen ? kOK : kCancel, chosen ? path : std::string());
  });
}

bool NSOpenPanel::chooseFile(const std::string& path) {
  if (!m_visible || path.empty() || !allows(path)) return false;
  Finish(kOK, path);
  return true;
}

void NSOpenPanel::cancel() {
  m_zenity.stop();  // the reader's late answer is dropped
  Finish(kCancel, {});
}

void NSOpenPanel::Finish(long response, const std::string& path) {
  if (!m_visible) return;
  m_visible = false;
  m_url = response == kOK ? path : std::string();
  // The state is cleared and the completion moved out before the call, so the completion may begin
  // this same panel again. keepAlive holds the panel if the completion releases its last owner.
  auto completion = std::move(m_completion);
  m_completion = nullptr;
  auto keepAlive = shared_from_this();
  if (completion) completion(response);
}
