// corecli front: the front services' side of the REST client. It places the
// application's meetingMgrCfg.xml in the Documents folder (when missing there or of
// another ConfigVersion), starts the meeting manager on it, signs in, cancels the task
// when it stays unanswered past the time-out, reads the error record inside the
// callback, and prints the token state and every callback from the main loop. Secrets
// are never printed: tokens appear as their lengths, secret members of a reply as ***.
// Besides the login it runs any REST operation by name (signing in first with --login)
// and prints its reply record and error record as JSON.
#include "tools/corecli/FrontCommand.h"

#include <tinyxml.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "clientcommon/MeetingManager/CMeetingMgrDataContainer.h"
#include "clientcommon/MeetingManager/CMeetingMgrRequestProcess.h"
#include "clientcommon/MeetingManager/MeetingManager.h"
#include "clientcommon/MeetingManager/MeetingMgrParam.h"
#include "clientcommon/WebRequest/WebRequestLog.h"
#include "platform/atomic_file.h"
#include "platform/main_loop.h"
#include "platform/paths.h"
#include "tests/support/ReplyPrinter.h"
#include "base/XmlFile.h"

namespace {

struct FrontArguments {
  std::string user, password, cfg;
  uint32_t timeoutSeconds = 30;
  int32_t language = 1033;
  std::string operation;  // empty: the login form
  std::vector<std::string> operands;
};

bool KnownOperation(const std::string& name);

// Seconds from 1 to a day: the waits count milliseconds in 32 bits, so a larger
// value would wrap to a short or zero wait.
constexpr uint32_t kMaxTimeoutSeconds = 24 * 60 * 60;

bool TimeoutFrom(const std::string& text, uint32_t* seconds) {
  if (text.empty() || text.size() > 5) return false;
  uint32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + uint32_t(c - '0');
  }
  if (value == 0 || value > kMaxTimeoutSeconds) return false;
  *seconds = value;
  return true;
}

// front --cfg FILE [--login USER PASS] [--timeout S] [--lang ID] OPERATION [ARG]...
bool ParseOperation(int argc, char** argv, FrontArguments* out) {
  for (int i = 0; i < argc; ++i) {
    const std::string name = argv[i];
    if (!out->operation.empty()) {
      out->operands.push_back(name);
    } else if (name == "--login") {
      if (i + 2 >= argc) return false;
      out->user = argv[++i];
      out->password = argv[++i];
    } else if (name == "--cfg" || name == "--timeout" || name == "--lang") {
      if (i + 1 >= argc) return false;
      const std::string value = argv[++i];
      if (name == "--cfg") out->cfg = value;
      if (name == "--timeout" && !TimeoutFrom(value, &out->timeoutSeconds)) return false;
      if (name == "--lang") out->language = int32_t(std::strtol(value.c_str(), nullptr, 10));
    } else {
      out->operation = name;
    }
  }
  return !out->cfg.empty() && out->timeoutSeconds > 0 && KnownOperation(out->operation);
}

bool ParseFront(int argc, char** argv, FrontArguments* out) {
  if (argc >= 1 && std::strcmp(argv[0], "login") != 0) return ParseOperation(argc, argv, out);
  if (argc < 3 || std::strcmp(argv[0], "login") != 0) return false;
  out->user = argv[1];
  out->password = argv[2];
  for (int i = 3; i < argc; ++i) {
    if (i + 1 >= argc) return false;
    const std::string name = argv[i], value = argv[++i];
    if (name == "--cfg") {
      out->cfg = value;
    } else if (name == "--timeout") {
      if (!TimeoutFrom(value, &out->timeoutSeconds)) return false;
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
  if (!LoadXmlFile(&document, path)) return false;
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

using meetingmanager::CMeetingFrontManager;
using meetingmanager::FrontCallback;
using meetingmanager::RequestParam;
namespace mm = meetingmanager;

using Report = std::function<void(uint32_t taskId, const std::string& json)>;
using Operands = std::vector<std::string>;
// The task id, 0 when none was made, -1 for operands the operation does not take.
using OperationRunner = std::function<int64_t(CMeetingFrontManager&, const Operands&, const Report&)>;

template <class T>
FrontCallback<T> Reporter(CMeetingFrontManager& front, const Report& report) {
  return [&front, report](uint32_t id, const T& reply) {
    report(id, testsupport::PrintReplyRecord(reply, front.GetErrorInfo(id)));
  };
}

// url=TEXT, form=TEXT, json=TEXT and id=N, from operand `from` on.
bool ParamFrom(const Operands& operands, size_t from, RequestParam* param) {
  for (size_t i = from; i < operands.size(); ++i) {
    const std::string& operand = operands[i];
    const size_t equals = operand.find('=');
    if (equals == std::string::npos) return false;
    const std::string name = operand.substr(0, equals), value = operand.substr(equals + 1);
    if (name == "url") param->strUrlParam = value;
    else if (name == "form") param->strFormParam = value;
    else if (name == "json") param->strJsonParam = value;
    else if (name == "id") param->nId = int32_t(std::strtol(value.c_str(), nullptr, 10));
    else return false;
  }
  return true;
}

bool IdFrom(const Operands& operands, int32_t* id) {
  if (operands.empty()) return false;
  char* end = nullptr;
  const long value = std::strtol(operands[0].c_str(), &end, 10);
  *id = int32_t(value);
  return !operands[0].empty() && *end == '\0';
}

template <class T>
OperationRunner ParamOp(uint32_t (CMeetingFrontManager::*op)(const RequestParam&, const FrontCallback<T>&)) {
  return [op](CMeetingFrontManager& f, const Operands& operands, const Report& report) -> int64_t {
    RequestParam param;
    if (!ParamFrom(operands, 0, &param)) return -1;
    return (f.*op)(param, Reporter<T>(f, report));
  };
}

template <class T>
OperationRunner TextOp(uint32_t (CMeetingFrontManager::*op)(const std::string&, const FrontCallback<T>&)) {
  return [op](CMeetingFrontManager& f, const Operands& operands, const Report& report) -> int64_t {
    if (operands.size() > 1) return -1;
    return (f.*op)(operands.empty() ? std::string() : operands[0], Reporter<T>(f, report));
  };
}

template <class T>
OperationRunner IdOp(uint32_t (CMeetingFrontManager::*op)(int32_t, const FrontCallback<T>&)) {
  return [op](CMeetingFrontManager& f, const Operands& operands, const Report& report) -> int64_t {
    int32_t id = 0;
    if (operands.size() != 1 || !IdFrom(operands, &id)) return -1;
    return (f.*op)(id, Reporter<T>(f, report));
  };
}

template <class T>
OperationRunner PlainOp(uint32_t (CMeetingFrontManager::*op)(const FrontCallback<T>&)) {
  return [op](CMeetingFrontManager& f, const Operands& operands, const Report& report) -> int64_t {
    if (!operands.empty()) return -1;
    return (f.*op)(Reporter<T>(f, report));
  };
}

const std::map<std::string, OperationRunner>& Operations() {
  using F = CMeetingFrontManager;
  static const std::map<std::string, OperationRunner> operations = {
      {"QueryMobileCode", ParamOp<mm::RespondInfo>(&F::QueryMobileCode)},
      {"CheckMobileCode", ParamOp<mm::RespondInfo>(&F::CheckMobileCode)},
      {"CreateUser", ParamOp<mm::ProductInfo>(&F::CreateUser)},
      {"CreateUserV2", ParamOp<mm::ProductInfo>(&F::CreateUserV2)},
      {"CheckMobileAvailable",
       [](F& f, const Operands& operands, const Report& report) -> int64_t {
         RequestParam param;
         if (!ParamFrom(operands, 0, &param)) return -1;
         const FrontCallback<mm::MobileAvailable> callback = Reporter<mm::MobileAvailable>(f, report);
         return f.CheckMobileAvailable(param, [callback](uint32_t id, mm::MobileAvailable reply) { callback(id, reply); });
       }},
      {"AccessUser",
       [](F& f, const Operands& operands, const Report& report) -> int64_t {
         RequestParam param;
         if (!ParamFrom(operands, 0, &param)) return -1;
         return f.AccessUser(param, [&f, report](uint32_t id, bool ok) {
           mm::RespondInfo record;
           record.resCode = ok ? 1 : 0;
           report(id, testsupport::PrintReplyRecord(record, f.GetErrorInfo(id)));
         });
       }},
      {"CreateBindInfo", ParamOp<mm::RespondInfo>(&F::CreateBindInfo)},
      {"RemoveBindInfo", ParamOp<mm::RespondInfo>(&F::RemoveBindInfo)},
      {"QueryBindInfo", ParamOp<mm::BindInfo>(&F::QueryBindInfo)},
      {"QueryUserLevel", PlainOp<mm::UserLevel>(&F::QueryUserLevel)},
      {"QueryUserFunction", PlainOp<mm::UserFunction>(&F::QueryUserFunction)},
      {"QueryRemindMessage", PlainOp<mm::RemindMessage>(&F::QueryRemindMessage)},
      {"QueryUserInfo", PlainOp<mm::UserInfo>(&F::QueryUserInfo)},
      {"EditUserInfo", ParamOp<mm::RespondInfo>(&F::EditUserInfo)},
      {"QueryScheduleList", ParamOp<mm::ScheduleList>(&F::QueryScheduleList)},
      {"QueryAllMeetingRoom", ParamOp<mm::RoomList>(&F::QueryAllMeetingRoom)},
      {"QueryAllManagerMeetingRoom", ParamOp<mm::RoomList>(&F::QueryAllManagerMeetingRoom)},
      {"CreateMeetingRoom", ParamOp<mm::RoomDetailInfo>(&F::CreateMeetingRoom)},
      {"EditMeetingRoom", ParamOp<mm::RoomDetailInfo>(&F::EditMeetingRoom)},
      {"RemoveMeetingRoom", ParamOp<mm::RespondInfo>(&F::RemoveMeetingRoom)},
      {"QueryMeetingRoomInfo", ParamOp<mm::RoomDetailInfo>(&F::QueryMeetingRoomInfo)},
      {"QueryMeetingRoomSampleInfo", ParamOp<mm::RoomSampleInfo>(&F::QueryMeetingRoomSampleInfo)},
      {"ReportJoinMeeting", ParamOp<mm::RespondInfo>(&F::ReportJoinMeeting)},
      {"QueryJoinMeeting", ParamOp<mm::JoinMeetingInfo>(&F::QueryJoinMeeting)},
      {"DeleteJoinMeeting", ParamOp<mm::RespondInfo>(&F::DeleteJoinMeeting)},
      {"QueryRegisterPaasAuthInfo", PlainOp<mm::PaasAuthInfo>(&F::QueryRegisterPaasAuthInfo)},
      {"QueryAnonymousPaasAuthInfo", TextOp<mm::PaasAuthInfo>(&F::QueryAnonymousPaasAuthInfo)},
      {"CreateInstantMeeting", ParamOp<mm::InstantRoomDetailInfo>(&F::CreateInstantMeeting)},
      {"QueryAllInstantMeeting", TextOp<mm::InstantRoomList>(&F::QueryAllInstantMeeting)},
      {"AddInstantMeetingUser",
       [](F& f, const Operands& operands, const Report& report) -> int64_t {
         int32_t id = 0;
         RequestParam param;
         if (!IdFrom(operands, &id) || !ParamFrom(operands, 1, &param)) return -1;
         return f.AddInstantMeetingUser(id, param, Reporter<mm::RespondInfo>(f, report));
       }},
      {"QueryGroupUserList", TextOp<mm::OnlineUserList>(&F::QueryGroupUserList)},
      {"QueryGroupInfo", TextOp<mm::GroupList>(&F::QueryGroupInfo)},
      {"QueryGroupUser", TextOp<mm::OnlineUserList>(&F::QueryGroupUser)},
      {"CreateUserGroup", ParamOp<mm::RespondInfo>(&F::CreateUserGroup)},
      {"RemoveUserGroup", IdOp<mm::RespondInfo>(&F::RemoveUserGroup)},
      {"ModifyUserGroup", ParamOp<mm::RespondInfo>(&F::ModifyUserGroup)},
      {"AddGroupUser", ParamOp<mm::RespondInfo>(&F::AddGroupUser)},
      {"RemoveGroupUser", ParamOp<mm::RespondInfo>(&F::RemoveGroupUser)},
      {"QueryCompanyUserList", PlainOp<mm::OnlineUserList>(&F::QueryCompanyUserList)},
      {"QueryDeptInfo", PlainOp<mm::DeptList>(&F::QueryDeptInfo)},
      {"QueryDeptUser", IdOp<mm::OnlineUserList>(&F::QueryDeptUser)},
      {"QueryCompanyUser", TextOp<mm::PageUserList>(&F::QueryCompanyUser)},
      {"QueryLiveRoom", TextOp<mm::LiveRoomInfo>(&F::QueryLiveRoom)},
      {"CreateLiveRoom", TextOp<mm::RespondInfo>(&F::CreateLiveRoom)},
      {"UpdateLiveRoom", TextOp<mm::RespondInfo>(&F::UpdateLiveRoom)},
      {"QueryLiveStatus", TextOp<mm::LiveStatus>(&F::QueryLiveStatus)},
      {"QueryLiveConfig", TextOp<mm::LiveConfig>(&F::QueryLiveConfig)},
      {"QueryLivePushUrl", TextOp<mm::LivePushUrl>(&F::QueryLivePushUrl)},
      {"QueryLiveProduct", PlainOp<mm::LiveProductInfo>(&F::QueryLiveProduct)},
      {"QueryRecordFile", ParamOp<mm::PageRecordFileList>(&F::QueryRecordFile)},
      {"QueryRecordShareFile", ParamOp<mm::PageRecordFileList>(&F::QueryRecordShareFile)},
      {"ShareRecordFile", ParamOp<mm::RespondInfo>(&F::ShareRecordFile)},
      {"ReportProductLog", ParamOp<mm::RespondInfo>(&F::ReportProductLog)},
  };
  return operations;
}

bool KnownOperation(const std::string& name) { return Operations().count(name) > 0; }

// Runs the task's main loop until its callback came or the time-out cancelled it;
// true when the callback came.
bool AwaitTask(CMeetingFrontManager* front, uint32_t taskId, uint32_t timeoutSeconds, std::map<uint32_t, bool>* pending) {
  // The time-out may come due after this wait ended (the loop runs on): it then does nothing.
  auto timedOut = std::make_shared<bool>(false);
  auto over = std::make_shared<bool>(false);
  platform::MainLoop& loop = platform::ProcessMainLoop();
  loop.PostDelayed(timeoutSeconds * 1000, [front, taskId, timeoutSeconds, pending, timedOut, over] {
    if (*over || !pending->erase(taskId)) return;
    front->CancelTask(taskId);
    std::printf("task %u timed out after %u s: cancelled\n", taskId, timeoutSeconds);
    *timedOut = true;
  });
  loop.PumpUntil([&] { return *timedOut || !pending->count(taskId); }, timeoutSeconds * 1000 + 5000);
  *over = true;
  return !*timedOut && !pending->count(taskId);
}

int RunOperation(CMeetingFrontManager* front, const FrontArguments& arguments) {
  std::map<uint32_t, bool> pending;
  if (!arguments.user.empty()) {
    RequestParam param;
    mm::MakeAccessTokenParam(arguments.user, arguments.password, "password", &param);
    bool signedIn = false;
    const uint32_t login = front->AccessUser(param, [&](uint32_t id, bool ok) {
      std::printf("OnAccessUser task %u: %s\n", id, ok ? "signed in" : "refused");
      signedIn = ok;
      pending.erase(id);
    });
    pending[login] = true;
    if (!login || !AwaitTask(front, login, arguments.timeoutSeconds, &pending) || !signedIn) return 1;
  }
  uint32_t taskId = 0;
  const int64_t made = Operations().at(arguments.operation)(
      *front, arguments.operands, [&](uint32_t id, const std::string& json) {
        std::printf("On%s task %u: %s\n", arguments.operation.c_str(), id, webrequest::MaskSecrets(json).c_str());
        pending.erase(id);
      });
  if (made < 0) {
    std::printf("%s: operands not taken\n", arguments.operation.c_str());
    return 2;
  }
  taskId = uint32_t(made);
  std::printf("%s task %u\n", arguments.operation.c_str(), taskId);
  std::fflush(stdout);
  if (!taskId) return 1;
  pending[taskId] = true;
  const bool answered = AwaitTask(front, taskId, arguments.timeoutSeconds, &pending);
  std::fflush(stdout);
  return answered ? 0 : 1;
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
  if (!arguments.operation.empty()) return RunOperation(front, arguments);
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
