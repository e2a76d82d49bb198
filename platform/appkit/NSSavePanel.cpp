/*
 * Runs one save request at a time, answered by a zenity process or, headless, by chooseFile or
 * cancel. Every answer ends in Finish, which acts only while m_visible is set, so a second answer
 * to the same request does nothing.
 */
#include "platform/appkit/NSSavePanel.h"



namespace {
bool g_saveZenity = false;
std::weak_ptr<NSSavePanel> g_shownSavePanel;
}  // namespace

std::shared_ptr<NSSavePanel> NSSavePanel::savePanel() { return std::shared_ptr<NSSavePanel>(new NSSavePanel()); }

void NSSavePanel::useZenity(bool live) { g_saveZenity = live; }

std::shared_ptr<NSSavePanel> NSSavePanel::shownPanel() {
  auto panel = g_shownSavePanel.lock();
  // The weak reference is not cleared on an answer, so m_visible tells a waiting panel from an
  // answered one.
  return panel && panel->m_visible ? panel : nullptr;
}


std::vector<std::string> NSSavePanel::zenityArguments() const {
  std::vector<std::string> arguments{"--file-selection", "--save", "--confirm-overwrite"};
  std::string name = m_name;
  if (!m_types.empty() && !name.empty()) name += "." + m_types.front();
  if (!name.empty()) arguments.push_back("--filename=" + name);
  if (!m_message.empty()) arguments.push_back("--title=" + m_message);
  return arguments;
}

bool NSSavePanel::beginSheetModalForWindow(const std::shared_ptr<NSWindow>& window, Completion completion) {
  if (m_visible) return false;
  m_url.clear();
  m_parent = window;
  m_completion = std::move(completion);
  m_visible = true;
  // m_visible and the completion are set before the start, since Finish drops an answer to a panel
  // that is not visible; a failed start undoes both.
  if (g_saveZenity && !StartZenity()) {
    m_visible = false;
    m_completion = nullptr;
    return false;
  }
  if (!g_saveZenity) g_shownSavePanel = std::static_pointer_cast<NSSavePanel>(shared_from_this());
  return true;
}

bool NSSavePanel::StartZenity() {
  return m_zenity.start(zenityArguments(), shared_from_this(), [this](bool chosen, const std::string& path) {
    Finish(chosen ? kOK : kCancel, chosen ? path : std::string());
  });
}

bool NSSavePanel::chooseFile(const std::string& path) {
  if (!m_visible || path.empty()) return false;
  Finish(kOK, path);
  return true;
}

void NSSavePanel::cancel() {
  m_zenity.stop();  // the reader's late answer is dropped
  Finish(kCancel, {});
}

void NSSavePanel::Finish(long response, const std::string& path) {
  if (!m_visible) return;
  m_visible = false;
  m_url.clear();
  if (response == kOK) {
    m_url = path;
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    // A dot counts only after the last slash: with "png" allowed first, "/tmp/a.b/report" becomes
    // "/tmp/a.b/report.png".
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    if (!hasExtension && !m_allowOthers && !m_types.empty()) m_url += "." + m_types.front();
  }
  // Moved out before the call, so the completion may begin this panel again without its new
  // completion being overwritten.
  auto completion = std::move(m_completion);
  m_completion = nullptr;
  auto keepAlive = shared_from_this();
  if (completion) completion(response);
}
