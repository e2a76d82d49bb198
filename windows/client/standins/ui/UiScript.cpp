/*
 * Reads line-based directives into a UiScript and chooses the text they come from: the one a test
 * set, kept under the lock, else the file the environment variable names. Nothing is cached, so
 * each load parses its text again.
 */
#include "windows/client/standins/ui/UiScript.h"

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>

namespace uistandins {

namespace {

std::mutex g_scriptLock;
std::optional<std::string> g_testScript;  // guarded by g_scriptLock

}  // namespace

UiScript ParseUiScript(const std::string& text) {
  UiScript script;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    // The cut comes before the split into words, so a '#' inside a word ends the line too.
    if (const size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    UiStep step;
    if (!(words >> step.verb)) continue;
    for (std::string word; words >> word;) step.args.push_back(word);
    // A "modules" line without exactly two arguments falls through and becomes an ordinary step.
    if (step.verb == "init-fail") {
      script.initFails = true;
    } else if (step.verb == "modules" && step.args.size() == 2) {
      script.modulesPerTrigger[std::atoi(step.args[0].c_str())] = std::atoi(step.args[1].c_str());
    } else {
      script.steps.push_back(std::move(step));
    }
  }
  return script;
}

UiScript LoadUiScript() {
  {
    std::lock_guard<std::mutex> hold(g_scriptLock);
    // An empty test text still counts as set and keeps the file from being read.
    if (g_testScript) return ParseUiScript(*g_testScript);
  }
  const char* path = std::getenv(kScriptVariable);
  if (path == nullptr || *path == 0) return {};
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return ParseUiScript(text.str());
}

void SetUiScriptForTest(const std::string& text) {
  std::lock_guard<std::mutex> hold(g_scriptLock);
  g_testScript = text;
}

}  // namespace uistandins
