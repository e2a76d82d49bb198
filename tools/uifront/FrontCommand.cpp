#include "tools/uifront/FrontCommand.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "clientcommon/WebRequest/WebRequestModule.h"
#include "gantrel/framework/framemodules.h"
#include "gantrel/framework/frameworkapp.h"
#include "platform/atomic_file.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/paths.h"
#include "ui/app/front/MeetingFrontManager.h"
#include "ui/app/front/ModelPropertyTree.h"

namespace {

constexpr ModuleFillEntry kFrameworkModules[] = {&webrequest::WebRequestFillModuleTable};
// Past the guarded operations' 120 s, so an unguarded request that never answers ends too.
constexpr uint32_t kFrontWaitMs = 125000;

using Manager = MeetingFrontManager;
// Starts the operation; the reply, as a model, goes to `done`.
using Operation = std::function<NSInteger(Manager&, const std::vector<long long>& n, const std::vector<std::string>& text,
                                          std::function<void(NSInteger, Id)> done)>;

template <class Model>
Manager::Completion<Model> To(std::function<void(NSInteger, Id)> done) {
  return [done](NSInteger id, const std::shared_ptr<Model>& model) { done(id, model); };
}

struct OperationEntry {
  const char* name;
  const char* args;  // "N" an integer, "T" a text, per argument
  Operation run;
};

#define OP(name, args, body) {name, args, [](Manager& m, const auto& n, const auto& t, auto done) -> NSInteger { \
                                 (void)n; (void)t; return body; }}

const OperationEntry kOperations[] = {
    OP("queryUserInfo", "", m.queryUserInfo(To<TagUserInfoObj>(done))),
    OP("queryUserFunction", "", m.queryUserFunction(To<TagUserFunctionObj>(done))),
    OP("checkMobileAvailable", "T", m.checkMobileAvailable(t[0], To<TagMobileAvailableObj>(done))),
    OP("queryMobileCode", "T", m.queryMobileCode(t[0], To<TagRespondInfoObj>(done))),
    OP("queryRegisterPaasAuthInfo", "", m.queryRegisterPaasAuthInfo(To<TagPaasAuthInfoObj>(done))),
    OP("queryAnonymousPaasAuthInfo", "N",
       m.queryAnonymousPaasAuthInfoWithUserID(static_cast<int32_t>(n[0]), To<TagPaasAuthInfoObj>(done))),
    OP("queryMeetingRoomSampleInfo", "N",
       m.queryMeetingRoomSampleInfo(static_cast<uint32_t>(n[0]), To<TagRoomSampleInfoObj>(done))),
    OP("queryAllMeetingRoom", "NN",
       m.queryAllMeetingRoomWithCount(static_cast<int32_t>(n[0]), static_cast<int32_t>(n[1]), To<TagRoomListObj>(done))),
    OP("queryScheduleList", "TNNN",
       m.queryScheduleListWithSearchOptionKey(t[0], static_cast<int32_t>(n[1]), static_cast<int32_t>(n[2]),
                                              static_cast<int32_t>(n[3]), To<TagScheduleListObj>(done))),
    OP("queryDeptInfo", "", m.queryDeptInfo(To<TagDeptListObj>(done))),
    OP("queryDeptUser", "N", m.queryDeptUser(static_cast<int32_t>(n[0]), To<TagOnlineUserListObj>(done))),
    OP("queryCompanyUser", "NN",
       m.queryCompanyUser(static_cast<int32_t>(n[0]), static_cast<int32_t>(n[1]), To<TagPageUserListObj>(done))),
    OP("queryGroupInfo", "N", m.queryGroupInfo(static_cast<uint64_t>(n[0]), To<TagGroupListObj>(done))),
    OP("queryGroupUser", "N", m.queryGroupUser(static_cast<uint32_t>(n[0]), To<TagOnlineUserListObj>(done))),
    OP("removeUserGroup", "N", m.removeUserGroup(static_cast<uint32_t>(n[0]), To<TagRespondInfoObj>(done))),
    OP("queryAllInstantMeeting", "N",
       m.queryAllInstantMeeting(static_cast<uint64_t>(n[0]), To<TagInstantRoomListObj>(done))),
    OP("queryRecordFile", "N", m.queryRecordFile(static_cast<int32_t>(n[0]), To<TagPageRecordFileListObj>(done))),
    OP("queryRecordShareFile", "N",
       m.queryRecordShareFile(static_cast<int32_t>(n[0]), To<TagPageRecordFileListObj>(done))),
    OP("reportJoinMeeting", "T", m.reportJoinMeeting(t[0], To<TagRespondInfoObj>(done))),
    OP("queryJoinMeeting", "N", m.queryJoinMeeting(static_cast<int32_t>(n[0]), To<TagJoinMeetingInfoObj>(done))),
    OP("deleteJoinMeeting", "N", m.deleteJoinMeeting(static_cast<int32_t>(n[0]), To<TagRespondInfoObj>(done))),
    OP("deleteAllJoinMeeting", "", m.deleteAllJoinMeeting(To<TagRespondInfoObj>(done))),
};
#undef OP

int FrontUsage() {
  std::fprintf(stderr, "usage: uifront front --cfg FILE [--login USER PASS] OPERATION [ARG...]\noperations:");
  for (const OperationEntry& entry : kOperations) std::fprintf(stderr, " %s%s%s", entry.name, *entry.args ? "/" : "", entry.args);
  std::fprintf(stderr, "\n");
  return 2;
}

bool WholeNumber(const char* text, long long* out) {
  errno = 0;
  char* end = nullptr;
  *out = std::strtoll(text, &end, 10);
  return errno == 0 && end != text && *end == '\0';
}

// The configuration file becomes the bundle's, in a folder of the tool's own.
bool PlaceBundle(const std::string& cfg) {
  std::ifstream in(cfg, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "uifront: cannot read %s\n", cfg.c_str());
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  const std::string folder = platform::DataDir() + "uifront-bundle";
  std::string reason;
  if (!platform::EnsureDir(folder) ||
      !platform::WriteFileAtomic(folder + "/meetingMgrCfg.xml",
                                 [&](FILE* file) { return std::fputs(text.str().c_str(), file) >= 0; }, &reason)) {
    std::fprintf(stderr, "uifront: cannot place the configuration: %s\n", reason.c_str());
    return false;
  }
  ::setenv("CORVA_UI_RESOURCES", folder.c_str(), 1);
  return true;
}

}  // namespace

int FrontCommand(int argc, char** argv) {
  std::string cfg, user, password;
  bool login = false;
  int i = 2;
  for (; i < argc && argv[i][0] == '-'; ++i) {
    if (std::strcmp(argv[i], "--cfg") == 0 && i + 1 < argc) {
      cfg = argv[++i];
    } else if (std::strcmp(argv[i], "--login") == 0 && i + 2 < argc) {
      login = true;
      user = argv[++i];
      password = argv[++i];
    } else {
      return FrontUsage();
    }
  }
  if (cfg.empty() || i >= argc) return FrontUsage();
  const OperationEntry* entry = nullptr;
  for (const OperationEntry& candidate : kOperations)
    if (std::strcmp(candidate.name, argv[i]) == 0) entry = &candidate;
  if (!entry || argc - i - 1 != static_cast<int>(std::strlen(entry->args))) return FrontUsage();
  std::vector<long long> numbers(std::strlen(entry->args));
  std::vector<std::string> texts(std::strlen(entry->args));
  for (size_t a = 0; a < std::strlen(entry->args); ++a) {
    const char* value = argv[i + 1 + a];
    if (entry->args[a] == 'T') texts[a] = value;
    else if (!WholeNumber(value, &numbers[a])) return FrontUsage();
  }

  if (!PlaceBundle(cfg)) return 1;
  FrameSetStartupModules(kFrameworkModules);
  const std::string work = platform::DataDir() + "uifront";
  platform::EnsureDir(work);
  const std::wstring wideWork(work.begin(), work.end());
  IComponentFactory* factory = nullptr;
  if (FAILED(InitFrameWorkForApp(false, L"Corvalink", wideWork.c_str(), &factory)) || !factory) {
    std::fprintf(stderr, "uifront: the framework did not start\n");
    return 1;
  }
  int status = 1;
  {
    auto manager = Manager::instance();
    Manager::setComponentFactory(factory);
    manager->initMeetingManager();
    bool ended = false, loggedIn = !login;
    NSInteger timedOut = -1;
    manager->setTimeOutBlock([&](NSInteger id) {
      timedOut = id;
      ended = true;
    });
    if (login) {
      bool answered = false;
      const NSInteger id = manager->accessUser(user, password, "password", [&](NSInteger, bool ok) {
        loggedIn = ok;
        answered = true;
      });
      if (id) NSRunLoop::runUntil([&] { return answered || ended; }, kFrontWaitMs);
      std::printf("login %s\n", loggedIn ? "ok" : "failed");
    }
    if (loggedIn) {
      ended = false;
      Id reply;
      const NSInteger task = entry->run(*manager, numbers, texts, [&](NSInteger, Id model) {
        reply = std::move(model);
        ended = true;
      });
      std::printf("task %lld\n", static_cast<long long>(task));
      if (task) {
        if (NSRunLoop::runUntil([&] { return ended; }, kFrontWaitMs) && timedOut < 0) {
          std::printf("%s\n", ModelPropertyJson(reply).c_str());
          status = 0;
        } else {
          std::printf("time-out %lld\n", static_cast<long long>(timedOut < 0 ? task : timedOut));
        }
      }
    }
    std::fflush(stdout);
    manager->setTimeOutBlock(nullptr);
    manager->releaseMeetingFrontManager();
  }
  factory->Release();
  UnloadFrameWork();
  return status;
}
