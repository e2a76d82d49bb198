// corecli front login: the front services' side of the REST client. It places the
// application's meetingMgrCfg.xml in the Documents folder (when missing there or of
// another ConfigVersion), starts the meeting manager on it, signs in, cancels the task
// when it stays unanswered past the time-out, reads the error record inside the
// callback, and prints the token state and every callback from the main loop. Secrets
// are never printed: tokens appear as their lengths.
#include "tools/corecli/FrontCommand.h"

#include <tinyxml.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "clientcommon/MeetingManager/CMeetingMgrDataContainer.h"
#include "clientcommon/MeetingManager/CMeetingMgrRequestProcess.h"
#include "clientcommon/MeetingManager/MeetingManager.h"
#include "clientcommon/MeetingManager/MeetingMgrParam.h"
#include "platform/atomic_file.h"
#include "platform/main_loop.h"
#include "platform/paths.h"

namespace {

struct FrontArguments {
  std::string user, password, cfg;
  uint32_t timeoutSeconds = 30;
  int32_t language = 1033;
};

bool ParseFront(int argc, char** argv, FrontArguments* out) {
  if (argc < 3 || std::strcmp(argv[0], "login") != 0) return false;
  out->user = argv[1];
  out->password = argv[2];
  for (int i = 3; i < argc; ++i) {
    if (i + 1 >= argc) return false;
    const std::string name = argv[i], value = argv[++i];
    if (name == "--cfg") {
      out->cfg = value;
    } else if (name == "--timeout") {
      out->timeoutSeconds = uint32_t(std::strtoul(value.c_str(), nullptr, 10));
    } else if (name == "--lang") {
      out->language = int32_t(std::strtol(value.c_str(), nullptr, 10));
    } else {
      return false;
    }
  }
  return !out->cfg.empty() && out->timeoutSeconds > 0;
}

// The ConfigVersion text of a meetingMgrCfg.xml; false when it cannot be read.
bool ConfigVersion(const std::string& path, std::string* version) {
  TiXmlDocument document;
  if (!document.LoadFile(path.c_str())) return false;
  const TiXmlElement* root = document.FirstChildElement("root");
  if (!root) return false;
  const TiXmlElement* element = root->FirstChildElement("ConfigVersion");
  *version = element && element->GetText() ? element->GetText() : "";
  return true;
}

bool ReadWhole(const std::string& path, std::string* out) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  char buffer[4096];
  size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) out->append(buffer, n);
  std::fclose(file);
  return true;
}

// The Documents copy, placed from the application's copy when needed; empty on failure.
std::string PlaceConfig(const std::string& appCopy) {
  std::string appVersion, placedVersion;
  if (!ConfigVersion(appCopy, &appVersion)) {
    std::printf("config: cannot read %s\n", appCopy.c_str());
    return {};
  }
  const std::string documents = platform::DocumentsDir();
  platform::EnsureDir(documents);
  const std::string placed = documents + "meetingMgrCfg.xml";
  const bool present = ConfigVersion(placed, &placedVersion);
  if (present && placedVersion == appVersion) {
    std::printf("config: kept %s (version %s)\n", placed.c_str(), placedVersion.c_str());
    return placed;
  }
  std::string text;
  std::string reason;
  const auto write = [&text](FILE* file) { return std::fwrite(text.data(), 1, text.size(), file) == text.size(); };
  if (!ReadWhole(appCopy, &text) || !platform::WriteFileAtomic(placed, write, &reason)) {
    std::printf("config: cannot write %s\n", placed.c_str());
    return {};
  }
  std::printf("config: %s %s (version %s)\n", present ? "replaced" : "copied to", placed.c_str(),
              appVersion.c_str());
  return placed;
}

void PrintTokenState(const char* when) {
  const auto account = meetingmanager::CMeetingMgrDataContainer::GetInstance().GetAccount();
  std::printf("token state %d %s: access token %zu characters, refresh token %zu characters\n",
              meetingmanager::CMeetingMgrTokenManager::GetInstance().GetTokenState(), when,
              account.access_token.size(), account.refresh_token.size());
}

}  // namespace

bool FrontCommandArgumentsValid(int argc, char** argv) {
  FrontArguments arguments;
  return ParseFront(argc, argv, &arguments);
}

int RunFrontCommand(IComponentFactory* factory, int argc, char** argv) {
  FrontArguments arguments;
  if (!factory || !ParseFront(argc, argv, &arguments)) return 2;
  const std::string placed = PlaceConfig(arguments.cfg);
  if (placed.empty()) return 1;

  meetingmanager::MeetingManager manager;
  const int32_t init = manager.InitMeetingManager(factory, nullptr, placed, arguments.language);
  std::printf("InitMeetingManager %d\n", init);
  if (init != 0 || !manager.GetMeetingFrontManager()) return 1;
  meetingmanager::CMeetingFrontManager* front = manager.GetMeetingFrontManager();
  PrintTokenState("before the login");

  platform::MainLoop& loop = platform::ProcessMainLoop();
  // The front services' registered completion blocks, by task id.
  std::map<uint32_t, bool> pending;
  bool loggedIn = false, finished = false;
  meetingmanager::RequestParam param;
  meetingmanager::MakeAccessTokenParam(arguments.user, arguments.password, "password", &param);
  const uint32_t taskId = front->AccessUser(param, [&](uint32_t id, bool ok) {
    const meetingmanager::RespondErrorInfo* error = front->GetErrorInfo(id);
    std::printf("OnAccessUser task %u: %s, curlCode %d", id, ok ? "signed in" : "refused", error ? error->curlCode : -1);
    if (error)
      for (const auto& [key, value] : error->errInfo) std::printf(", %s=%s", key.c_str(), value.c_str());
    std::printf("\n");
    if (pending.erase(id)) {
      loggedIn = ok;
      finished = true;
    }
  });
  std::printf("AccessUser task %u\n", taskId);
  if (!taskId) return 1;
  pending[taskId] = true;
  loop.PostDelayed(arguments.timeoutSeconds * 1000, [&, taskId] {
    if (!pending.erase(taskId)) return;
    front->CancelTask(taskId);
    std::printf("task %u timed out after %u s: cancelled\n", taskId, arguments.timeoutSeconds);
    finished = true;
  });
  loop.PumpUntil([&] { return finished; }, arguments.timeoutSeconds * 1000 + 5000);
  PrintTokenState("after the login");
  std::fflush(stdout);
  return loggedIn ? 0 : 1;
}
