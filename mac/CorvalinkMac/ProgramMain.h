#pragma once
// The process entry of CorvalinkMac, shared by the program and its test build: SIGPIPE
// ignored for the whole process, the two flags noted, one instance per user (a second
// start hands its link or a reopen request to the first and exits), the modules of the
// framework, the windows not built yet as placeholders, then the application's run.
#include <cstdio>
#include <functional>
#include <span>

#include "gantrel/framework/framemodules.h"

class ShellPlaceholders;

namespace corvalinkmac {

struct ProgramOptions {
  // Called on the main thread once the launch sequence ended (test builds add hooks).
  std::function<void()> launched;
  // Test builds: called with the placeholder windows once the launch sequence ended.
  std::function<void(ShellPlaceholders&)> launchedWithPlaceholders;
  // Test builds: called on the main thread just before the application runs, once later
  // starts can hand their messages over.
  std::function<void()> beforeRun;
};

// The person's terminal: what the program tells them. Standard output itself carries
// the libraries' debug lines into the log file once launching finished.
FILE* Terminal();

// The component modules the client starts the framework with, in start-up order.
std::span<const ModuleFillEntry> ClientModules();

// What main returns.
int ProgramMain(int argc, char** argv, const ProgramOptions& options);

}  // namespace corvalinkmac
