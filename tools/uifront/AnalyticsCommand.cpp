/*
 * Runs one command of the analytics agent and then prints everything its archive holds.
 * AnalyticsCommand sorts the arguments into options and command words, checks them all before the
 * agent is created, and then sets the agent up and calls it. Outcomes of posts are printed by an
 * observer as they come; the archive is printed only after the agent has gone idle.
 */
#include "tools/uifront/AnalyticsCommand.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ui/diagnostics/analytics/UMSAgent.h"

namespace {

// Returns the exit code as well, so a failed check can return this call directly.
int AnalyticsUsage() {
  std::fprintf(stderr,
               "usage: uifront analytics --collector URL [--policy 0|1] [--key KEY] [--version V]\n"
               "         (event NAME | client | crash NAME REASON STACK | link URL | post-crash | store)\n");
  return 2;
}

void PrintAnalyticsRow(const char* table, const ValueObject& row) {
  std::printf("%s:", table);
  for (const ObjProperty& property : row.propertyTable()) {
    Id value = property.get(row);
    std::string text;
    // Strings are printed as they are and other values by their description; a property without a
    // value leaves nothing after its "=".
    if (auto string = ns_cast<NSString>(value)) text = string->utf8();
    else if (value) text = value->description();
    std::printf(" %s=%s", property.name, text.c_str());
  }
  std::printf("\n");
}

void PrintAnalyticsStore(ums::UMSArchive& archive) {
  for (const auto& row : archive.events()) PrintAnalyticsRow(ums::kEventArray, *row);
  for (const auto& row : archive.clientData()) PrintAnalyticsRow(ums::kClientDataArray, *row);
  for (const auto& row : archive.errorLogs()) PrintAnalyticsRow(ums::kErrorLog, *row);
  // These entries are optional: a key that isn't stored prints no line.
  for (const char* key : {ums::kLastCrash, ums::kLastCrashDownloadUrl})
    if (auto text = archive.text(key)) std::printf("%s: %s\n", key, text->c_str());
  if (auto exception = archive.dictionary(ums::kLastCrashException)) {
    std::printf("%s:", ums::kLastCrashException);
    for (const auto& [name, value] : *exception) std::printf(" %s=%s", name.c_str(), value.c_str());
    std::printf("\n");
  }
}

}  // namespace

int AnalyticsCommand(int argc, char** argv) {
  std::string collector, key, version = "1.0";
  int policy = 0;
  std::vector<std::string> command;
  // Starts after the program and subcommand names. An option in last place has no value to take
  // and so becomes a command word: "store --key" counts as two words and is refused.
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--collector" && i + 1 < argc) collector = argv[++i];
    else if (arg == "--key" && i + 1 < argc) key = argv[++i];
    else if (arg == "--version" && i + 1 < argc) version = argv[++i];
    else if (arg == "--policy" && i + 1 < argc) {
      const std::string value = argv[++i];
      if (value != "0" && value != "1") return AnalyticsUsage();
      policy = value == "1" ? 1 : 0;
    } else command.push_back(arg);
  }
  if (collector.empty() || command.empty()) return AnalyticsUsage();
  const std::string& name = command[0];
  // The count includes the command's own name, so "crash" with its three arguments needs 4. An
  // unknown name gets 1 here and is refused by the name check that follows.
  const size_t wanted = name == "event" || name == "link" ? 2 : name == "crash" ? 4 : 1;
  if (command.size() != wanted) return AnalyticsUsage();
  if (name != "event" && name != "client" && name != "crash" && name != "link" && name != "post-crash" &&
      name != "store")
    return AnalyticsUsage();

  ums::UMSAgent agent;
  // Set before the agent is started or configured, so that no outcome goes unprinted.
  agent.setPostObserver([](const std::string& path, const ums::CommonReturn& outcome) {
    std::printf("%s flag=%d msg=%s\n", path.c_str(), outcome.flag, outcome.msg ? outcome.msg->c_str() : "(none)");
    std::fflush(stdout);
  });
  if (name == "client") agent.startWithAppKey(key, policy, collector, version, false);
  else agent.configure(key, policy, collector, version);
  if (name == "event") agent.postEvent(command[1]);
  else if (name == "crash") agent.setCustomCrashInfo(command[1], command[2], command[3]);
  else if (name == "link") agent.setLastCrashDownLink(command[1]);
  else if (name == "post-crash") agent.postCrashInfoToAnalyze();
  // The rows are read after this wait, so they show the store as the command left it.
  agent.waitIdle();
  PrintAnalyticsStore(agent.archive());
  return 0;
}
