// corecli config show|set: the client configuration as the core loads it.
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "clientcommon/meetingcore/ConfConfig.h"
#include "clientcommon/meetingcore/CoreLog.h"
#include "tests/support/TextLogRecorder.h"
#include "tools/corecli/ConfigFields.h"

int ConfigCommand(int argc, char** argv) {
  // argv: corecli config show|set --config FILE --data DIR [Record.Field=Value ...]
  if (argc < 3) return 2;
  const std::string verb = argv[2];
  std::map<std::string, std::string> options;
  std::vector<std::string> assignments;
  for (int i = 3; i < argc; ++i) {
    // An option takes the next argument as its value, whatever that looks like. A "--" word at the
    // very end has no value and lands among the assignments, so show then prints the usage.
    if (std::strncmp(argv[i], "--", 2) == 0 && i + 1 < argc) {
      options[argv[i] + 2] = argv[i + 1];
      ++i;
    } else {
      assignments.push_back(argv[i]);
    }
  }
  // Indexing the map adds an empty entry for an option not given, so missing and empty are refused
  // alike. The last test makes show take no assignments and set at least one.
  if ((verb != "show" && verb != "set") || options["config"].empty() || options["data"].empty() ||
      (verb == "show") != assignments.empty()) {
    std::fprintf(stderr,
                 "usage: corecli config show --config FILE --data DIR\n"
                 "       corecli config set --config FILE --data DIR Record.Field=Value ...\n");
    return 2;
  }

  // The core's log lines go to standard error after the run.
  testsupport::TextLogRecorder log;
  meetingcore::SetCoreLog(&log);
  int result = 0;
  {
    // This scope destroys config while the recorder is still attached, so lines logged during its
    // destruction are kept too.
    CConfConfig config;
    config.SetConfigPath(options["config"].c_str(), options["data"].c_str());
    if (!config.LoadConfigXml()) {
      std::fprintf(stderr, "cannot load %s\n", options["config"].c_str());
      result = 1;
    } else {
      config.LoadUserConfig();
      // Assignments are applied one by one: a bad one is reported and makes the exit code 1, but
      // those before and after it still take effect.
      for (const std::string& assignment : assignments) {
        std::string error;
        if (!corecli::SetConfigField(config, assignment, &error)) {
          std::fprintf(stderr, "%s\n", error.c_str());
          result = 1;
        }
      }
      if (verb == "show") std::printf("%s\n", corecli::ConfigToJson(config).c_str());
    }
  }
  // The core holds a pointer to the local recorder, so it is detached before log goes out of
  // scope.
  meetingcore::SetCoreLog(nullptr);
  for (const std::string& line : log.Lines()) std::fprintf(stderr, "log: %s", line.c_str());
  return result;
}
