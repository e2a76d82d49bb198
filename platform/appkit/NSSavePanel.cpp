#include "platform/appkit/NSSavePanel.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "platform/main_loop.h"
#include "platform/spawn_with_output.h"

namespace {
bool g_saveZenity = false;
std::weak_ptr<NSSavePanel> g_shownSavePanel;
}  // namespace

std::shared_ptr<NSSavePanel> NSSavePanel::savePanel() { return std::shared_ptr<NSSavePanel>(new NSSavePanel()); }

void NSSavePanel::useZenity(bool live) { g_saveZenity = live; }

std::shared_ptr<NSSavePanel> NSSavePanel::shownPanel() {
  auto panel = g_shownSavePanel.lock();
  return panel && panel->m_visible ? panel : nullptr;
}

NSSavePanel::~NSSavePanel() {
  if (m_childPid > 0) kill(m_childPid, SIGTERM);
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
  if (g_saveZenity && !StartZenity()) {
    m_visible = false;
    m_completion = nullptr;
    return false;
  }
  if (!g_saveZenity) g_shownSavePanel = std::static_pointer_cast<NSSavePanel>(shared_from_this());
  return true;
}

bool NSSavePanel::StartZenity() {
  std::vector<std::string> argv{"zenity"};
  for (std::string& argument : zenityArguments()) argv.push_back(std::move(argument));
  int readEnd = -1;
  const pid_t pid = platform::SpawnWithOutput(argv, &readEnd);
  if (pid == 0) return false;
  m_childPid = pid;
  auto self = std::static_pointer_cast<NSSavePanel>(shared_from_this());
  std::thread([self, pid, readEnd] {
    std::string answer;
    char buffer[512];
    for (;;) {
      const ssize_t got = read(readEnd, buffer, sizeof buffer);
      if (got > 0) answer.append(buffer, static_cast<size_t>(got));
      else if (got < 0 && errno == EINTR) continue;
      else break;
    }
    close(readEnd);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    while (!answer.empty() && (answer.back() == '\n' || answer.back() == '\r')) answer.pop_back();
    const bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && !answer.empty();
    platform::ProcessMainLoop().Post([self, pid, ok, answer] {
      if (self->m_childPid != pid) return;
      self->m_childPid = 0;
      self->Finish(ok ? kOK : kCancel, ok ? answer : std::string());
    });
  }).detach();
  return true;
}

bool NSSavePanel::chooseFile(const std::string& path) {
  if (!m_visible || path.empty()) return false;
  Finish(kOK, path);
  return true;
}

void NSSavePanel::cancel() {
  if (m_childPid > 0) {
    kill(m_childPid, SIGTERM);
    m_childPid = 0;
  }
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
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    if (!hasExtension && !m_allowOthers && !m_types.empty()) m_url += "." + m_types.front();
  }
  auto completion = std::move(m_completion);
  m_completion = nullptr;
  auto keepAlive = shared_from_this();
  if (completion) completion(response);
}
