// Drives the conference core from the command line.
//   corecli send --link L --app A --sec S --file CMD.xml [--wait MS] [--replies N]
//     opens a session to application A at the address link L (S is the security type
//     the server is expected to use), sends the commands in CMD.xml (one or more "cmd"
//     elements, in file order) through the command writer once the session is up, and
//     prints one line per session event and reader callback for MS milliseconds
//     (default 3000), until the session closes or, with N above 0, until N reader
//     callbacks came. Exit code 0 when every command was sent, 1 otherwise.
//   corecli login --link L --user U --password P [--unregistered] [--rooms] [--app A]
//     logs the user U in at the front server of application A (default 20) at the
//     address link L as the user interface would, through the front-login state
//     (LoginServer, then with --rooms QueryRoomList, and CancelLogin at the end), and
//     prints every notify call of the action and the state, one room a line. The user name goes as nick name with
//     --unregistered. Exit code 0 when the login (and the room list) succeeded.
//   corecli join --link L --room R --user U [--password P] [--mode 14|12|8]
//     joins room R (front application 20, room application 11) through the front server
//     at L as the user interface of the start-up state would (mode 14 verifies the user,
//     the room and enters; 12 skips the user, 8 enters only), and prints every notify
//     call ("OnState 2", ..., "OnActionResult 0"). The join runs on the real conference
//     data container (its config.xml and data folder under the tool's data folder),
//     whose room components come from the fake component kit (FakeComponents.h) with
//     one microphone and two cameras.
//     P is the room password. Exit code 0 when the join reported 0.
//     With --cpu it prints the process's CPU time from the start of the join to the room
//     login's acceptance ("join cpu room-login N us") and to the result ("join cpu N us").
//     With --listen it then stays in the room: a printing stand-in takes the meeting
//     room's action and prints one line per message that reaches it (chat, votes,
//     layouts, user-to-user messages), for MS milliseconds with --wait MS, else until
//     the process is ended.
//     With --meeting it then enters the meeting room (state 6) with the meeting-room
//     action, prints every call the meeting window gets ("OnSetRoomLock(1)", ...; with
//     each layout, "layout screen S mode M split N" per screen) and
//     reads one request a line on standard input: "lock 1", "chat <user> <text>" (with
//     "font=FACE,ITALIC,CHARSET " before the text, in that font, printed on arrival as
//     "chat font FACE italic I charset C"; with "from=ID,NAME " first, on behalf of the
//     proxied user ID named NAME),
//     "watermark <state> <timer>" (the room's watermark), "mute <user> 1" (audio-out mute), "data <user> 2" (data right),
//     "vote-result <vote> <creator> giveup|<question>:<option>,<option> ..." (an answer to a
//     vote, sent to its creator; "vote-answer <creator> <vote> ..." the same), "vote-close
//     <vote>" (the vote's close to every member), "kick <user>", "close" (ends the meeting for all),
//     "lang <code>" (the language the local user listens to), "aparams <user>",
//     "vparams <user>" and "cparams <user>" (that participant's audio, video and camera
//     parameters, printed as the window gets them), "setv <user> <width> [denoise]" (asks it to
//     capture at that width, with noise reduction), "layout <full> <mode> <mode>" (the
//     room's layout: screens 0 and 1 in those modes, with that full-mode flag), "tell
//     <user> <mode> <mode>" (the same two screens told to one user), "caption <RRGGBB>
//     <text>" and "caption-close" (the room's caption; "caption-roll <RRGGBB> <text>" a
//     rolling one), "rollcall <user> <seconds>" (a quick roll call of that user, guid
//     {6b29fc40-ca47-1067-b31d-00dd010662da}), "seta <user> <capture> [<play>]" (that
//     participant's microphone and speaker volumes), "audio [<user>] <state>" (the audio
//     channel's state, 2 open; the local user's without a user), "video [<user>] <media>
//     <state>" and "mark <state>" (a camera's and the local mark's states), "room-chat 1|0"
//     and "user-chat <user> 1|0"
//     (chat allowed in the room, to one user),
//     "avinfo <operation> <id>" (the local microphone added, changed or removed), "role <code> <permission> 1|0" and "perm <user>
//     <permission> 1|0" (grant or withdraw a role's or a user's permission), "group
//     create <theme> <user>...", "group invite <room> <user>", "group close <room>",
//     "group enter <room>" and "group leave" (group rooms; a closed group room sends
//     its members back to the main room) and "leave", which leaves
//     the room and ends the program (so does the end of the input). Exit code 0 when it
//     left without the room going away first. --cameras N and --mics N set the number of
//     fake cameras (2) and microphones (1) that answer other participants' requests.
//     With --fake-components SCRIPT.json the kit is made from the script instead, and
//     after the container's Release the kit's trace of entry and exit is printed, one
//     "component <call>" a line. --listen is not offered then. A script with
//     "realFileManager": true leaves the room's file list to the real "FileManager2",
//     which logs in to the file server the room login names.
//   corecli config show --config FILE --data DIR
//     loads the client configuration (config.xml FILE, the user's configData.xml under
//     the data folder DIR) and prints every record as one JSON object; secrets as "***".
//   corecli config set --config FILE --data DIR Record.Field=Value ...
//     changes one field of a record at a time through the record's own writer (the
//     per-user records are saved at once). Lists take "a,b,c".
//   corecli entrance --link L [--app A]
//     asks the entrance server of application A (default 8) at L for its configuration
//     and prints the reply's platform type, version, configuration-centre address and
//     resolve entries, or the failure code. Exit code 0 when the reply came.
//   corecli update-check --link L --product P --version V
//     asks the update servers at L whether version V of product P may still be used and
//     prints the result code, and for 3 and 4 the new version and the download
//     addresses. Exit code 0 when a result came.
//   corecli web get|post|put|delete URL [--body TEXT] [--header "Name:value"]...
//       [--timeout S] [--cafile CA.pem] [--insecure]
//     sends one request through the web request component and prints its header, body
//     and completion notifications as they arrive. --cafile trusts a further CA,
//     --insecure turns certificate verification off. Exit code 0 when answered (0).
//   corecli front login USER PASS --cfg FILE [--timeout S] [--lang ID]
//     signs USER in at the front server as the front services would: places FILE (the
//     application's meetingMgrCfg.xml) in the Documents folder when it is missing there
//     or of another ConfigVersion, starts the meeting manager on that copy, sends the
//     login, cancels it when unanswered after S seconds (default 30), and prints the
//     token state (tokens as their lengths) and the callback with its error record.
//     Exit code 0 when signed in.
//   corecli front --cfg FILE [--login USER PASS] [--timeout S] [--lang ID] OPERATION [ARG]...
//     runs the front manager's REST operation OPERATION (QueryUserInfo, QueryLiveRoom,
//     ...) the same way, after signing USER in when --login is given. ARG is, by the
//     operation's input: url=TEXT form=TEXT json=TEXT id=N for a parameter record; one
//     TEXT for a URL text; one N for an id (N then the parameter record for
//     AddInstantMeetingUser); nothing otherwise. Prints "OPERATION task N" at once, then
//     "OnOPERATION task N: " and the reply record with its error record as JSON, secrets
//     masked. Exit code 0 when the callback came, 2 for operands the operation does not
//     take.
//   corecli reply PARSER FILE.json
//     runs the front-server reply parser PARSER (PageUserList, DeptList, ...) on the
//     file and prints the parsed record and its error record as JSON.
//   corecli users --fixture FILE.json
//     fills a participant table from the fixture through its own operations and prints
//     the sorted member list, the data holder, the administrator, tree levels and counts.
//   corecli online --fake SCRIPT.json [--tunnel 1|2]
//     signs in to the online service and joins a meeting on tunnel 1 or 2 over the fake
//     kit's access connections (the script's "jwp" answers, then its "events" fired on
//     the tunnel's connection), printing every notification on the main thread.
//   corecli online status|invite|accept|reject|abandon --fake SCRIPT.json
//     signs in and runs one presence or invitation operation, with the script's state
//     pages and invitation events fired on the connection's threads (PresenceCommand.cpp),
//     printing the result, the business calls and every notification.
//   corecli devices --data DIR [--fake SCRIPT.json]
//     lists the microphones, speakers and cameras the conference data container finds
//     (the fake component kit's, made from the script, with --fake) and the microphone,
//     speaker and camera that the names stored under the data folder DIR and its
//     DevPriorlist.xml pick. Stores nothing. Exit code 0 when the container started.
//   corecli core --config FILE --data DIR --cycles N
//     starts and quits the conference data container N times as the user interface's
//     bridge does (InitConfig, Init, an address link, the proxy settings, Release) and
//     prints each step's result and the framework's live-object count. Exit code 0 when
//     every step went through and nothing stayed alive after a Release.
//   corecli record --seconds N --data DIR [--real]
//     records a stub room for N seconds with the fake kit's screen recorder, which
//     writes the tone played as the meeting's mix into "<file>.wav", or with --real the
//     built-in screen recorder on $DISPLAY (RecordCommand.cpp).
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <unistd.h>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>
#include <mutex>
#include <thread>
#include <deque>
#include <functional>
#include <iterator>
#include <sstream>
#include <map>
#include <string>
#include <vector>

#include "base/WClock.h"
#include "tools/corecli/InputLines.h"
#include "clientcommon/meetingcore/CConfDataContainer.h"
#include "clientcommon/meetingcore/CStartupRoomAction.h"
#include "clientcommon/meetingcore/CVoteInfo.h"
#include "clientcommon/meetingcore/CConfMsgProcessor.h"
#include "clientcommon/meetingcore/ClientUpdate.h"
#include "clientcommon/meetingcore/ConfStates.h"
#include "clientcommon/meetingcore/DeviceParams.h"
#include "clientcommon/meetingcore/EntranceConfig.h"
#include "clientcommon/meetingcore/IConfEventCallback.h"
#include "clientcommon/meetingcore/WndStateInfo.h"
#include "gantrel/framework/frameworkapp.h"
#include "clientcommon/WebRequest/WebRequestModule.h"
#include "clientcommon/onlinemanager/OnlineManagerModule.h"
#include "Sonvix/WAVDevice/WAVDeviceModule.h"
#include "Sonvix/WRecordFile/RecordModule.h"
#include "Sonvix/WVncMP/component/VncMPModule.h"
#include "Sonvix/wmultiavmp/avmp_module.h"
#include "filetransfer/FileMPModule.h"
#include "filetransfer/manager/FileManagerModule.h"
#include "gantrel/framework/framemodules.h"
#include "gantrel/sessionmanager/SessionSecurity.h"
#include "gantrel/sessionmanager/SessionTypes.h"
#include "gantrel/sessionmanager/isessionmanager.h"
#include "platform/main_loop.h"
#include "platform/paths.h"
#include "tests/support/ConfDataContainerStandIn.h"
#include "tests/support/FakeComponents.h"
#include "tests/support/FakeRoomDevices.h"
#include "tests/support/MainNotifyRecorder.h"
#include "tests/support/ReplyPrinter.h"
#include "tools/corecli/FrontCommand.h"
#include "tools/corecli/WebCommand.h"

namespace {

// The roll call "rollcall" starts: {6b29fc40-ca47-1067-b31d-00dd010662da}.
constexpr GUID kRollCallGuid = {0x6b29fc40, 0xca47, 0x1067, {0xb3, 0x1d, 0x00, 0xdd, 0x01, 0x06, 0x62, 0xda}};

int Usage() {
  std::fprintf(stderr,
               "usage: corecli send --link L --app A --sec S --file CMD.xml [--wait MS] [--replies N]\n"
               "       corecli login --link L --user U --password P [--unregistered] [--rooms] [--app A]\n"
               "       corecli join --link L --room R --user U [--password P] [--mode 14|12|8] [--cpu] [--listen [--wait MS] | --meeting [--cameras N] [--mics N]]\n"
               "       corecli join --link L --room R --user U [--password P] [--mode 14|12|8] [--meeting] --fake-components SCRIPT.json\n"
               "       corecli config show --config FILE --data DIR\n"
               "       corecli config set --config FILE --data DIR Record.Field=Value ...\n"
               "       corecli entrance --link L [--app A]\n"
               "       corecli update-check --link L --product P --version V\n"
               "       corecli front login USER PASS --cfg FILE [--timeout S] [--lang ID]\n"
               "       corecli front --cfg FILE [--login USER PASS] [--timeout S] [--lang ID] OPERATION [ARG]...\n"
               "       corecli web get|post|put|delete URL [--body TEXT] [--header \"Name:value\"]...\n"
               "           [--timeout S] [--cafile CA.pem] [--insecure]\n"
               "       corecli reply PARSER FILE.json\n"

               "       corecli users --fixture FILE.json\n"
               "       corecli devices --data DIR [--fake SCRIPT.json]\n"
               "       corecli online --fake SCRIPT.json [--tunnel 1|2]\n"
               "       corecli online status|invite|accept|reject|abandon --fake SCRIPT.json\n"
               "       corecli core --config FILE --data DIR --cycles N\n"
               "       corecli record --seconds N --data DIR [--real]\n");
  return 2;
}

void VLine(const char* format, va_list args) {
  std::vprintf(format, args);
  std::printf("\n");
  std::fflush(stdout);
}

void Line(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Line(const char* format, ...) {
  va_list args;
  va_start(args, format);
  VLine(format, args);
  va_end(args);
}

// Prints what reaches the current action.
struct Printer final : IConfEventCallback {
  bool created = false;
  bool ended = false;
  int replies = 0;  // reader callbacks so far

  // A reader callback's line.
  void Reply(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    ++replies;
    va_list args;
    va_start(args, format);
    VLine(format, args);
    va_end(args);
  }

  void OnSessionCreated(uint16_t id) override {
    created = true;
    Line("session created %u", unsigned(id));
  }
  void OnSessionCreateFailed(uint16_t id) override {
    ended = true;
    Line("session create failed %u", unsigned(id));
  }
  void OnSessionClosed(uint16_t id) override {
    ended = true;
    Line("session closed %u", unsigned(id));
  }
  void OnSessionReconnecting(uint16_t id) override { Line("session reconnecting %u", unsigned(id)); }
  void OnSessionReconnected(uint16_t id) override { Line("session reconnected %u", unsigned(id)); }
  void OnEntranceConfigRep(const char* type, const char* version, const char* address,
                           const EntranceConfigInfo& info) override {
    Reply("OnEntranceConfigRep platform=%s version=%s address=%s resolve=%zu", type ? type : "(none)", version,
          address ? address : "(none)", info.lsResolve.size());
  }
  void OnFrontUserLoginRep(int32_t result, const FrontUserLoginInfo& info) override {
    Reply("OnFrontUserLoginRep result=%d user=%u node=%s", result, info.dwLocalUserID, info.strLocalNodeID.c_str());
  }
  void OnFrontRoomListRep(int32_t result, const std::vector<RoomInfo>& rooms, bool top) override {
    Reply("OnFrontRoomListRep result=%d rooms=%zu top=%d", result, rooms.size(), top ? 1 : 0);
  }
  void OnFrontRoomLoginRep(int32_t result, const RoomInfo& room) override {
    Reply("OnFrontRoomLoginRep result=%d room=%u services=%zu", result, room.dwRoomID, room.lsService.size());
  }
  void OnFrontRoomLogoutRep() override { Reply("OnFrontRoomLogoutRep"); }
  // Room membership and one room setting, for trying a room by hand.
  void OnUserEnter(const std::vector<RoomUserInfo>& users) override {
    Reply("OnUserEnter users=%zu", users.size());
    for (const RoomUserInfo& user : users)
      Line("user %u name=%s display=%s right=%u role=%s", user.dwUserID, user.strUserName.c_str(),
           user.strNickName.c_str(), unsigned(user.bUserRight), user.strRole.c_str());
  }
  void OnUserLeave(uint32_t userId) override { Reply("OnUserLeave %u", userId); }
  void OnSetRoomLock(uint8_t lock) override { Reply("OnSetRoomLock %u", unsigned(lock)); }
  void OnSysMsg(int32_t type, const char* text) override { Reply("OnSysMsg type=%d text=%s", type, text); }
  void OnFrontUserLogoutRep() override { Reply("OnFrontUserLogoutRep"); }
  // The room's chat, caption, file offers and layouts, and the user-to-user messages.
  void OnChatMsg(const ChatMsgInfo& chat, const ChatFontInfo* font) override {
    Reply("OnChatMsg from=%u to=%u text=%s live=%s font=%s", chat.dwSrcUserID, chat.dwDstUserID, chat.strText.c_str(),
          chat.strSrcLiveUserName.c_str(), font ? font->lfFaceName : "(none)");
  }
  void OnMeetingCharNotify(int32_t type, int32_t align, const char* content, int32_t, int32_t, int32_t) override {
    Reply("OnMeetingCharNotify type=%d align=%d content=%s", type, align, content);
  }
  void OnSendFile(uint32_t src, const GUID&, const char* name, uint32_t size, uint32_t, uint16_t appId,
                  const char*) override {
    Reply("OnSendFile from=%u name=%s size=%u app=%u", src, name, size, unsigned(appId));
  }
  void OnWndState(const std::vector<WndStateInfo>& screens, uint8_t validFullMode, uint8_t newForm) override {
    Reply("OnWndState screens=%zu valid=%u new=%u", screens.size(), unsigned(validFullMode), unsigned(newForm));
  }
  void OnTellWndState(const std::vector<WndStateInfo>& screens) override {
    Reply("OnTellWndState screens=%zu", screens.size());
  }
  void OnStartVote(uint32_t src, const CVoteInfo& vote) override {
    Reply("OnStartVote from=%u vote=%u name=%s items=%zu", src, vote.dwVoteID, vote.strName.c_str(),
          vote.lsItem.size());
    for (const CVoteItem& item : vote.lsItem)
      Line("item %u %s options=%zu", item.dwType, item.strContent.c_str(), item.lsOption.size());
  }
  void OnStopVote(uint32_t src, uint32_t id) override { Reply("OnStopVote from=%u vote=%u", src, id); }
  void OnCloseVote(uint32_t src, uint32_t id) override { Reply("OnCloseVote from=%u vote=%u", src, id); }
  void OnBrdVoteResult(uint32_t src, const CVoteInfo& vote) override {
    Reply("OnBrdVoteResult from=%u vote=%u voted=%u", src, vote.dwVoteID, vote.GetVotedCount());
  }
  void OnVoteResult(uint32_t src, uint32_t id, uint8_t giveUp, const std::vector<VoteAnswer>& answers) override {
    Reply("OnVoteResult from=%u vote=%u giveup=%u answers=%zu", src, id, unsigned(giveUp), answers.size());
  }
  void OnVNCControlState(uint32_t src, uint32_t dst, uint8_t state) override {
    Reply("OnVNCControlState from=%u to=%u state=%u", src, dst, unsigned(state));
  }
  void OnControlCamera(uint32_t src, uint32_t dst, uint8_t command, uint8_t id) override {
    Reply("OnControlCamera from=%u to=%u cmd=%u id=%u", src, dst, unsigned(command), unsigned(id));
  }
  void OnAudioParamReq(uint32_t src, uint32_t dst) override { Reply("OnAudioParamReq from=%u to=%u", src, dst); }
  void OnVideoParamReq(uint32_t src, uint32_t dst, uint32_t flags) override {
    Reply("OnVideoParamReq from=%u to=%u flags=%u", src, dst, flags);
  }
  void OnCameraParamReq(uint32_t src, uint32_t dst) override { Reply("OnCameraParamReq from=%u to=%u", src, dst); }
  void OnStartQuickRollCall(uint32_t src, const GUID&, int32_t duration) override {
    Reply("OnStartQuickRollCall from=%u duration=%d", src, duration);
  }
  void OnVideoPollPreNotify(uint32_t src, uint32_t user, uint8_t mediaId, int32_t remain) override {
    Reply("OnVideoPollPreNotify from=%u user=%u media=%u remain=%d", src, user, unsigned(mediaId), remain);
  }
  void OnUserCmd6748(uint32_t src) override { Reply("OnUserCmd6748 from=%u", src); }
  void OnUserCmd6749(uint32_t src) override { Reply("OnUserCmd6749 from=%u", src); }
  void OnVideoPolling(const std::vector<VideoPollingInfo>& polls) override {
    Reply("OnVideoPolling polls=%zu", polls.size());
  }
  void OnLoginRep(int32_t result, const std::vector<DeptNodeInfo>& nodes, const std::vector<DeptNodeInfo>& depts,
                  const RoomInfo& room, const RoomConfig& config, const RoomUserInfo& user, const RoomAVSetting&,
                  const RoomServiceInfo&) override {
    Reply("OnLoginRep result=%d room=%s nodes=%zu depts=%zu video=%ux%u user=%s", result, room.strRoomName.c_str(),
          nodes.size(), depts.size(), config.dwVideoWidth, config.dwVideoHeight, user.strNickName.c_str());
  }
};

// The user interface of the front-login state: prints every notify call.
struct FrontLoginPrinter final : LoginFrontServerConfStateCallback {
  bool ended = false;
  bool loggedIn = false;
  bool listed = false;
  void OnActionResult(uint32_t result) override {
    Line("OnActionResult %d", int32_t(result));
    ended = true;
    if (result == 0 && !loggedIn) loggedIn = true;
  }
  void OnSessionClosed() override {
    Line("OnSessionClosed");
    ended = true;
  }
  void OnSessionCreateFailed() override {
    Line("OnSessionCreateFailed");
    ended = true;
  }
  void OnLoadRoomList(const std::vector<RoomInfo>& rooms, bool isTopNode) override {
    Line("OnLoadRoomList rooms=%zu top=%d", rooms.size(), isTopNode ? 1 : 0);
    for (const RoomInfo& room : rooms)
      Line("room %u name=%s app=%u users=%u/%u node=%s", room.dwRoomID, room.strRoomName.c_str(),
           unsigned(room.wRoomAppID), room.dwCurUserCount, room.dwMaxUserCount, room.strRoomNodeID.c_str());
    listed = true;
  }
  void OnStartupRoom(HandlerMsg* msg) override { StateLine("OnStartupRoom", msg); }
  void OnCancelLogin(HandlerMsg* msg) override { StateLine("OnCancelLogin", msg); }
  bool OnNotNeedUpdate() override {
    Line("OnNotNeedUpdate");
    return false;
  }
  bool OnNeedUpdate(bool forced, const char* version, const std::vector<std::string>& addresses) override {
    Line("OnNeedUpdate forced=%d version=%s addresses=%zu", forced ? 1 : 0, version ? version : "",
         addresses.size());
    return false;
  }
  void OnLoadRoomFailed(int32_t result) override { Line("OnLoadRoomFailed %d", result); }

 private:
  static void StateLine(const char* name, const HandlerMsg* msg) {
    Line("%s code=%llu param=%llu", name, msg ? static_cast<unsigned long long>(msg->code) : 0ULL,
         msg ? static_cast<unsigned long long>(msg->param) : 0ULL);
  }
};

// Starts the framework with a work folder of the tool; null on failure.
IComponentFactory* StartFramework(ISessionManager2** manager) {
  const std::string work = platform::DataDir() + "corecli";
  platform::EnsureDir(work);
  const std::wstring wideWork(work.begin(), work.end());
  IComponentFactory* factory = nullptr;
  if (FAILED(InitFrameWorkForApp(false, L"Corvalink", wideWork.c_str(), &factory)) ||
      FAILED(factory->QueryInterface(IID_ISessionManager2, reinterpret_cast<void**>(manager)))) {
    Line("FAIL framework start-up");
    return nullptr;
  }
  return factory;
}

void StopFramework(IComponentFactory* factory, ISessionManager2* manager) {
  manager->Release();
  factory->Release();
  UnloadFrameWork();
}

// The login of the command line's link and user.
LoginParam LoginOf(std::map<std::string, std::string>& options) {
  LoginParam login;
  login.strLoginAddrLink = options["link"];
  login.strLastUserName = login.strLastNickName = options["user"];
  return login;
}

// Runs `body` with a container started on the framework, `config` set and `login`
// cached: 1 when the framework does not start, else what `body` answers.
int WithContainer(const ClientConfig& config, const LoginParam& login,
                  const std::function<int(testsupport::ConfDataContainerStandIn&)>& body,
                  ConfActionFactory actions = ConfActionFactory::Default()) {
  ISessionManager2* manager = nullptr;
  IComponentFactory* factory = StartFramework(&manager);
  if (!factory) return 1;
  int result = 1;
  {
    testsupport::ConfDataContainerStandIn container(factory, MsgMgr::GetInstance(), std::move(actions));
    container.Start(manager);
    container.SetClientConfig(config);
    container.SetLoginInfoToCache(login);
    result = body(container);
  }
  StopFramework(factory, manager);
  return result;
}

int Login(std::map<std::string, std::string>& options, bool unregistered, bool rooms) {
  const int app = options.count("app") ? std::atoi(options["app"].c_str()) : 20;
  if (options["link"].empty() || options["user"].empty() || !options.count("password") || app <= 0 || app > 65535)
    return Usage();
  ClientConfig config;
  config.wFrontSrvAppID = uint16_t(app);
  LoginParam login = LoginOf(options);
  login.strUserPassword = options["password"];
  login.bLoginWithUnRegister = unregistered ? 1 : 0;
  return WithContainer(config, login, [&](testsupport::ConfDataContainerStandIn& container) {
    FrontLoginPrinter printer;
    auto* state =
        static_cast<LoginFrontServerConfState*>(container.Controller().GetConfState(CONF_STATE_LOGIN_FRONT_SERVER));
    state->SetUICallback(&printer);
    platform::MainLoop& loop = platform::ProcessMainLoop();
    state->LoginServer();
    if (!loop.PumpUntil([&] { return printer.ended; }, 15000)) Line("FAIL no login result");
    if (printer.loggedIn && rooms) {
      printer.ended = false;
      state->QueryRoomList();
      if (!loop.PumpUntil([&] { return printer.listed || printer.ended; }, 15000)) Line("FAIL no room list");
    }
    const int result = printer.loggedIn && (!rooms || printer.listed) ? 0 : 1;
    state->CancelLogin();
    loop.RunUntilIdle();  // the exit it posted runs while the container is still here
    return result;
  });
}

// The user interface of the start-up state: prints every notify call.
struct StartupPrinter final : StartuptRoomConfStateCallback {
  bool ended = false;
  uint32_t result = 1;
  // Set: the process's CPU time since then is printed at the room login and at the result.
  std::clock_t cpuStart = std::clock_t(-1);
  void PrintCpu(const char* stage) const {
    if (cpuStart == std::clock_t(-1)) return;
    Line("join cpu %s%ld us", stage, long(double(std::clock() - cpuStart) * 1e6 / CLOCKS_PER_SEC));
  }
  void OnActionResult(uint32_t value) override {
    Line("OnActionResult %u", value);
    PrintCpu("");
    result = value;
    ended = true;
  }
  void OnUserCancel() override { Line("OnUserCancel"); }
  void OnSessionClosed() override {
    Line("OnSessionClosed");
    ended = true;
  }
  void OnSessionCreateFailed() override {
    Line("OnSessionCreateFailed");
    ended = true;
  }
  void OnState(int32_t step) override {
    Line("OnState %d", step);
    if (step == CStartupRoomAction::kStateRoomLoggedIn) PrintCpu("room-login ");
  }
  void OnInitModuleFailed(uint32_t module, uint32_t value) override {
    Line("OnInitModuleFailed %u %u", module, value);
  }
  void InputRoomPassword(bool fromFrontServer) override {
    Line("InputRoomPassword %d", fromFrontServer ? 1 : 0);
    ended = true;
  }
};

// Stands in for the meeting room's action until that exists: while it runs, the room
// session's events reach the printer.
class ListeningRoomAction final : public IMeetingRoomAction {
 public:
  explicit ListeningRoomAction(Printer* printer) : m_printer(printer) {}
  void SetNotify(IConfMainNotify*) override {}
  void SetSessionEventProcessor(SessionEventProcessor* processor) override { m_processor = processor; }
  IConfMainAction* GetConfMainAction() override { return nullptr; }
  bool Excute() override {
    if (m_processor) m_processor->SetCallback(m_printer);
    return m_processor != nullptr;
  }
  bool Done() override {
    if (m_processor) m_processor->SetCallback(nullptr);
    return true;
  }
  bool Cancel() override { return Done(); }

 private:
  Printer* m_printer;
  SessionEventProcessor* m_processor = nullptr;
};

volatile std::sig_atomic_t g_stop = 0;

// The user interface of a move between the main room and a group room: its result.
template <class Callback>
struct SwitchPrinter final : Callback {
  bool ended = false;
  uint32_t result = 1;
  void OnActionResult(uint32_t value) override {
    Line("switch result %u", value);
    result = value;
    ended = true;
  }
  void OnUserCancel() override {}
  void OnSessionClosed() override { ended = true; }
  void OnSessionCreateFailed() override { ended = true; }
  void OnState(int32_t) override {}
  void OnInitModuleFailed(uint32_t module, uint32_t value) override { Line("switch module failed %u %u", module, value); }
  void InputRoomPassword(bool) override { ended = true; }
};

// Moves into group room `roomId` (or back to the main room with 0) as the user interface
// does: the container prepares the move, the switch state runs its action, and the
// meeting room's action starts again over the new room's session.
bool SwitchRoom(MainRoomConfState* mainRoom, IConfDataContainer& container, uint32_t roomId) {
  ConfStateController* controller = container.GetConfStateController();
  platform::MainLoop& loop = platform::ProcessMainLoop();
  const auto run = [&](auto* state, auto& printer) {
    state->SetUICallback(&printer);
    state->Switch();
    const bool ended = loop.PumpUntil([&] { return printer.ended; }, 15000);
    state->SwitchSuccess();
    state->SetUICallback(nullptr);
    return ended && printer.result == 0;
  };
  bool switched = false;
  if (roomId != 0) {
    if (!container.ReadySwitchGroupRoom(roomId)) {
      Line("group enter %u refused", roomId);
      return false;
    }
    SwitchPrinter<SwitchGroupConfStateCallback> printer;
    switched = run(static_cast<SwitchGroupConfState*>(controller->GetConfState(CONF_STATE_SWITCH_GROUP)), printer);
  } else {
    if (!container.ReadySwitchMainRoom()) {
      Line("group leave refused");
      return false;
    }
    SwitchPrinter<SwitchMainConfStateCallback> printer;
    switched = run(static_cast<SwitchMainConfState*>(controller->GetConfState(CONF_STATE_SWITCH_MAIN)), printer);
  }
  mainRoom->StartMeetingRoom();
  RoomInfo room;
  container.GetRoomInfo(&room);
  Line("%s room %u", roomId ? "in group" : "back in the main", room.dwRoomID);
  return switched;
}

// "<name>" granted with 1, withdrawn with 0.
void PermissionChange(const std::string& name, int value, IConfMainAction::PermissionSet* grant,
                      IConfMainAction::PermissionSet* withdraw) {
  (value ? grant : withdraw)->insert(name);
}

// Two screens, 0 and 1, with the layout modes read from the words; none when they are
// missing.
std::vector<WndStateInfo> TwoScreens(std::istringstream& words) {
  std::vector<WndStateInfo> screens(2);
  for (uint8_t i = 0; i < 2; ++i) {
    screens[i].bScreenID = i;
    if (!(words >> screens[i].nLayoutMode)) return {};
  }
  return screens;
}

// The rest of a vote answer's line: "abstain" or "giveup" abstains, else each word is a
// question and its chosen options, "Q:OPT,OPT" (from 0).
void SendVoteResult(IConfMainAction* room, uint32_t self, uint32_t creator, uint32_t voteId, std::istream& words) {
  std::vector<VoteAnswer> answers;
  bool giveUp = false;
  for (std::string word; words >> word;) {
    if (word == "abstain" || word == "giveup") {
      giveUp = true;
      continue;
    }
    VoteAnswer answer;
    const size_t colon = word.find(':');
    answer.nItem = std::atoi(word.substr(0, colon).c_str());
    std::istringstream options(colon == std::string::npos ? "" : word.substr(colon + 1));
    for (std::string option; std::getline(options, option, ',');) answer.lsSel.push_back(std::atoi(option.c_str()));
    answers.push_back(std::move(answer));
  }
  room->VoteResult(self, creator, voteId, giveUp ? 1 : 0, giveUp ? std::vector<VoteAnswer>{} : answers);
}

// One request line to the meeting room; false for "leave".
bool MeetingRequest(const std::string& line, IConfMainAction* room, IConfDataContainer& container,
                    MainRoomConfState* mainRoom) {
  std::istringstream words(line);
  std::string verb;
  words >> verb;
  const uint32_t self = container.GetLocalUserID();
  uint32_t user = 0;
  int value = 0;
  if (verb == "leave") return false;
  if (verb == "lock" && words >> value) {
    room->RoomLock(uint8_t(value));
  } else if (verb == "chat" && words >> user) {
    ChatMsgInfo chat;
    chat.dwSrcUserID = self;
    chat.dwDstUserID = user;
    std::getline(words >> std::ws, chat.strText);
    // "from=ID,NAME TEXT" sends it on behalf of a proxied user (type 7) who is no participant.
    if (chat.strText.rfind("from=", 0) == 0) {
      const size_t comma = chat.strText.find(',');
      const size_t space = chat.strText.find(' ');
      if (comma == std::string::npos || space == std::string::npos || comma > space) {
        Line("chat from= takes ID,NAME before the text");
        return true;
      }
      chat.bSrcUserType = 7;
      chat.dwSrcLiveUserID = uint32_t(std::strtoul(chat.strText.c_str() + 5, nullptr, 10));
      chat.strSrcLiveUserName = chat.strText.substr(comma + 1, space - comma - 1);
      chat.strText.erase(0, space + 1);
    }
    // "font=FACE,ITALIC,CHARSET TEXT" sends the text in that font.
    ChatFontInfo font;
    const bool hasFont = chat.strText.rfind("font=", 0) == 0;
    if (hasFont) {
      std::istringstream spec(chat.strText.substr(5));
      std::string face, italic, charset;
      std::getline(spec, face, ',');
      std::getline(spec, italic, ',');
      spec >> charset >> std::ws;
      std::getline(spec, chat.strText);
      std::snprintf(font.lfFaceName, sizeof font.lfFaceName, "%s", face.c_str());
      font.lfHeight = -16;
      font.lfWeight = 400;
      font.lfItalic = uint8_t(std::atoi(italic.c_str()));
      font.lfCharSet = uint8_t(std::atoi(charset.c_str()));
    }
    if (!room->ChatMsg(chat, hasFont ? &font : nullptr)) Line("chat of %zu bytes not sent", chat.strText.size());
  } else if (verb == "watermark" && words >> user >> value) {
    room->WaterMarkState(uint8_t(user), value);
  } else if (verb == "mute" && words >> user >> value) {
    room->UserAudioOutMute(user, uint8_t(value));
  } else if (verb == "data" && words >> user >> value) {
    room->UserDataState(user, uint8_t(value));
  } else if (unsigned long voteId = 0; verb == "vote-answer" && words >> user >> voteId) {
    // vote-answer CREATOR VOTE Q:OPT,OPT ... (from 0), or vote-answer CREATOR VOTE abstain
    SendVoteResult(room, self, user, uint32_t(voteId), words);
  } else if (unsigned long resultVote = 0; verb == "vote-result" && words >> resultVote >> user) {
    // vote-result VOTE CREATOR giveup|Q:OPT,OPT ...: the same answer, vote first
    SendVoteResult(room, self, user, uint32_t(resultVote), words);
  } else if (unsigned long closedVote = 0; verb == "vote-close" && words >> closedVote) {
    room->CloseVote(self, uint32_t(closedVote));
  } else if (verb == "kick" && words >> user) {
    room->KickUser(self, user);
  } else if (verb == "close") {
    room->CloseRoom(0, "");
  } else if (verb == "aparams" && words >> user) {
    room->AudioParamReq(self, user);
  } else if (verb == "vparams" && words >> user) {
    room->VideoParamReq(self, user);
  } else if (verb == "cparams" && words >> user) {
    room->CameraParamReq(self, user);
  } else if (verb == "setv" && words >> user >> value) {
    VideoParam param;
    param.nWidth = value;
    std::string flag;
    param.bDenoise = (words >> flag) && flag == "denoise" ? 1 : 0;
    room->SetVideoParam(self, user, param, 0);
  } else if (verb == "layout" && words >> value) {
    // "layout FULL MODE0 MODE1": two screens, 0 and 1, with the full-mode flag FULL.
    std::vector<WndStateInfo> screens = TwoScreens(words);
    if (screens.empty()) return Line("unknown request: %s", line.c_str()), true;
    room->WndStateList(screens, int8_t(value));
  } else if (verb == "tell" && words >> user) {
    std::vector<WndStateInfo> screens = TwoScreens(words);
    if (screens.empty()) return Line("unknown request: %s", line.c_str()), true;
    room->TellWndStateList(self, user, screens);
  } else if (verb == "caption" && words >> std::hex >> value >> std::dec) {
    // "caption RRGGBB TEXT": a caption to everyone in that colour.
    std::string text;
    std::getline(words >> std::ws, text);
    room->MeetingChar({}, 1, 1, 0, text.c_str(), 10, value, 24);
  } else if (verb == "caption-close") {
    room->MeetingCharClose();
  } else if (verb == "caption-roll" && words >> std::hex >> value >> std::dec) {
    // "caption-roll RRGGBB TEXT": a rolling caption at font size 2, in the middle.
    std::string text;
    std::getline(words >> std::ws, text);
    room->MeetingChar({}, 0, 1, 0, text.c_str(), 10, value, 2);
  } else if (verb == "rollcall" && words >> user >> value) {
    // "rollcall USER SECONDS": a quick roll call of that user, with a fixed guid.
    room->StartQuickRollCall(self, {user}, kRollCallGuid, int32_t(value));
  } else if (verb == "seta" && words >> user >> value) {
    // "seta USER CAPTURE PLAY": that user's microphone and speaker volumes.
    AudioParam param;
    param.nCapVolume = int32_t(value);
    if (words >> value) param.nPlayVolume = int32_t(value);
    room->SetAudioParam(self, user, param);
  } else if (verb == "audio" && words >> value) {
    // "audio STATE" for the local user, "audio USER STATE" for anyone.
    uint32_t target = self;
    if (int state = 0; words >> state) target = uint32_t(value), value = state;
    room->UserAudioState(target, 0, uint8_t(value));
  } else if (verb == "video" && words >> user >> value) {
    // "video MEDIA STATE" for the local user, "video USER MEDIA STATE" for anyone.
    uint32_t target = self;
    if (int state = 0; words >> state) target = user, user = uint32_t(value), value = state;
    room->UserVideoState(target, uint8_t(user), uint8_t(value));
  } else if (verb == "mark" && words >> value) {
    room->UserWBMarkState(self, uint8_t(value));
  } else if (verb == "room-chat" && words >> value) {
    room->RoomEnableChat(uint8_t(value));
  } else if (verb == "user-chat" && words >> user >> value) {
    room->UserEnableChat(user, uint8_t(value));
  } else if (verb == "avinfo" && words >> value >> user) {
    AudioChannel audio;
    audio.nOperation = value;
    audio.bID = uint8_t(user);
    audio.bHasAudio = 1;
    audio.strName = "Microphone";
    room->UserAvInfo(self, audio, 0, {});
  } else if (verb == "role" && words >> verb) {
    std::string permission;
    IConfMainAction::PermissionSet grant, withdraw;
    if (!(words >> permission >> value)) return Line("unknown request: %s", line.c_str()), true;
    PermissionChange(permission, value, &grant, &withdraw);
    room->SetRolePermission({verb}, grant, withdraw);
  } else if (verb == "perm" && words >> user) {
    std::string permission;
    IConfMainAction::PermissionSet grant, withdraw;
    if (!(words >> permission >> value)) return Line("unknown request: %s", line.c_str()), true;
    PermissionChange(permission, value, &grant, &withdraw);
    room->SetUserPermission(user, grant, withdraw);
  } else if (verb == "group" && words >> verb) {
    uint32_t groupId = 0;
    if (verb == "create") {
      GroupRoomInfo group;
      words >> group.strTheme;
      group.dwMaxUserCount = 10;
      group.bEnableJoin = group.bEnableLeave = 1;
      while (words >> user) group.mapUserRight[user] = 1;
      room->CreateGroupRoom({group});
    } else if (verb == "invite" && words >> groupId >> user) {
      room->InviteGroupRoomUser(groupId, {{user, 1}});
    } else if (verb == "close" && words >> groupId) {
      room->CloseGroupRoom({groupId}, container.GetMainSessionID());
    } else if (verb == "enter" && words >> groupId) {
      SwitchRoom(mainRoom, container, groupId);
    } else if (verb == "leave") {
      SwitchRoom(mainRoom, container, 0);
    } else {
      Line("unknown request: %s", line.c_str());
    }
  } else if (verb == "lang" && words >> verb) {
    container.GetConfMsgProcessor()->WriteReceiveLanguage(self, verb.c_str());
  } else if (!verb.empty()) {
    Line("unknown request: %s", line.c_str());
  }
  return true;
}

void Stop(int) { g_stop = 1; }

int Meeting(MainRoomConfState* mainRoom, IConfDataContainer& container);

// The recording window, which also prints the layout mode and split of each screen it is told.
class MeetingWindow final : public testsupport::RecordingMainNotify {
 public:
  using RecordingMainNotify::RecordingMainNotify;
  void OnWndState(const std::vector<WndStateInfo>& screens, uint8_t validFullMode, uint8_t newForm) override {
    RecordingMainNotify::OnWndState(screens, validFullMode, newForm);
    for (const WndStateInfo& screen : screens)
      Line("layout screen %u mode %d split %u", unsigned(screen.bScreenID), screen.nLayoutMode,
           unsigned(screen.splitArea.dwUserData));
  }
  void OnChatMsg(const ChatMsgInfo* chat, const ChatFontInfo* font) override {
    RecordingMainNotify::OnChatMsg(chat, font);
    if (font)
      Line("chat font %s italic %u charset %u", font->lfFaceName, unsigned(font->lfItalic), unsigned(font->lfCharSet));
  }
};

// The meeting window: prints its calls and sends what standard input asks.
int Meeting(MainRoomConfState* mainRoom, IConfDataContainer& container) {
  bool gone = false;
  bool groupClosed = false;
  MeetingWindow window([&gone, &groupClosed](const std::string& call) {
    Line("%s", call.c_str());
    if (call.rfind("OnCloseRoom(", 0) == 0 || call.rfind("OnUserKicked(", 0) == 0 ||
        call.rfind("OnSessionClosed(", 0) == 0)
      gone = true;
    if (call.rfind("OnCloseGroupRoom(", 0) == 0) groupClosed = true;
  });
  // Remote device changes are applied whenever the core hands them on.
  window.SetAudioAnswer(true);
  window.SetVideoAnswer(true);
  mainRoom->SetUICallback(&window);
  mainRoom->StartMeetingRoom();
  IConfMainAction* room = mainRoom->GetConfMainAction();
  if (!room) {
    Line("FAIL no meeting room");
    return 1;
  }
  Line("in the meeting as user %u", container.GetLocalUserID());
  std::signal(SIGTERM, Stop);
  std::signal(SIGINT, Stop);
  InputLines input;
  platform::MainLoop& loop = platform::ProcessMainLoop();
  bool leaving = false;
  while (!g_stop && !gone && !leaving) {
    loop.PumpFor(50);
    std::string line;
    bool ended = false;
    while (!leaving && input.Take(&line, &ended)) {
      leaving = !MeetingRequest(line, mainRoom->GetConfMainAction(), container, mainRoom);
      if (!mainRoom->GetConfMainAction()) leaving = true;
    }
    // A group room that closed sends its members back to the main room.
    if (groupClosed && container.IsInGroupRoom()) SwitchRoom(mainRoom, container, 0);
    groupClosed = false;
    if (ended) leaving = true;
  }
  mainRoom->ExitMeetingRoom();
  loop.RunUntilIdle();
  Line("left the meeting");
  return gone ? 1 : 0;
}

// Writes the tool's config.xml whole under another name first: clients started side by
// side share the folder.
bool WriteRoomConfig(const std::string& path) {
  const std::string staging = path + "." + std::to_string(getpid());
  {
    std::ofstream config(staging, std::ios::binary | std::ios::trunc);
    config << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root><ProductID>corecli</ProductID></root>\n";
    if (!config.flush()) return false;
  }
  return std::rename(staging.c_str(), path.c_str()) == 0;
}

// "<prefix> 0", "<prefix> 1", ...
std::vector<std::wstring> DeviceNames(const wchar_t* prefix, int count) {
  std::vector<std::wstring> names;
  for (int i = 0; i < count; ++i) names.push_back(std::wstring(prefix) + L" " + std::to_wstring(i));
  return names;
}

// The trace line with the file login's passwords and token shown as "***": the printed
// trace must not carry them.
std::string HideLoginSecrets(const std::string& call, const LoginParam& login) {
  if (call.rfind("FileManager2.Login(", 0) != 0) return call;
  for (const char* notify : {"notify", "0"}) {
    const std::string tail =
        "," + login.strUserPassword + "," + login.strRoomPassword + "," + login.token + "," + notify + ")";
    if (call.size() >= tail.size() && call.compare(call.size() - tail.size(), tail.size(), tail) == 0)
      return call.substr(0, call.size() - tail.size()) + ",***,***,***," + notify + ")";
  }
  return call;
}

// The join of room R on the real conference data container, whose room components come
// from the fake component kit; with --fake-components the kit's trace is printed once
// the container let everything go.
int Join(std::map<std::string, std::string>& options, bool listen, bool meeting) {
  const int room = std::atoi(options["room"].c_str());
  const std::string mode = options.count("mode") ? options["mode"] : "14";
  if (options["link"].empty() || options["user"].empty() || room <= 0 ||
      (mode != "14" && mode != "12" && mode != "8"))
    return Usage();
  const int waitMs = options.count("wait") ? std::atoi(options["wait"].c_str()) : 0;
  if (waitMs < 0 || (options.count("wait") && !listen)) return Usage();
  const bool traced = options.count("fake-components") != 0;
  if (traced && listen) return Usage();
  testsupport::FakeComponents kit;  // registered before the framework starts
  kit.microphones = DeviceNames(L"Microphone", options.count("mics") ? std::atoi(options["mics"].c_str()) : 1);
  kit.cameras = DeviceNames(L"Camera", options.count("cameras") ? std::atoi(options["cameras"].c_str()) : 2);
  if (traced) {
    std::ifstream in(options["fake-components"], std::ios::binary);
    if (!in) return Usage();
    const std::string script((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string error;
    if (!kit.LoadScript(script, &error)) {
      Line("FAIL script: %s", error.c_str());
      return 2;
    }
  }
  const std::string folder = platform::DataDir() + "corecli-room/";
  platform::EnsureDir(folder);
  const std::string configPath = folder + "config.xml";
  if (!WriteRoomConfig(configPath)) {
    Line("FAIL config.xml");
    return 1;
  }
  int result = 1;
  LoginParam held;
  {
    CConfDataContainer container;
    if (!container.InitConfig(configPath.c_str(), folder.c_str()) || !container.Init("", folder.c_str())) {
      Line("FAIL container start-up");
      container.Release();
      return 1;
    }
    LoginParam login = LoginOf(options);
    login.strRoomPassword = options["password"];
    container.SetLoginInfoToCache(login);
    ClientConfig config;
    container.GetClientConfig(&config);
    RoomInfo current;
    current.dwRoomID = uint32_t(room);
    current.wRoomAppID = config.wRoomAppID;
    container.SetRoomInfo(current);

    Printer roomPrinter;
    ConfStateController* controller = container.GetConfStateController();
    if (listen)
      controller->Actions().meetingRoom = [&roomPrinter] { return std::make_unique<ListeningRoomAction>(&roomPrinter); };
    StartupPrinter printer;
    auto* state = static_cast<StartupRoomConfState*>(controller->GetConfState(CONF_STATE_STARTUP_ROOM));
    state->SetUICallback(&printer);
    platform::MainLoop& loop = platform::ProcessMainLoop();
    if (options.count("cpu")) printer.cpuStart = std::clock();
    if (mode == "14")
      state->StartupMeetingRoom();
    else
      state->StartupMeetingRoomWhenInputRoomPassWord(mode == "12");
    if (!loop.PumpUntil([&] { return printer.ended; }, 15000)) Line("FAIL no join result");
    result = printer.ended && printer.result == 0 ? 0 : 1;
    if (result != 0 || (!listen && !meeting)) {
      state->ExitStartupMeetingRoom();
      loop.RunUntilIdle();
    } else {
      state->StartupSuccess();
      auto* mainRoom = static_cast<MainRoomConfState*>(controller->GetConfState(CONF_STATE_MAIN_ROOM));
      if (meeting) {
        result = Meeting(mainRoom, container);
      } else {
        mainRoom->StartMeetingRoom();
        Line("listening as user %u", container.GetLocalUserID());
        std::signal(SIGTERM, Stop);
        std::signal(SIGINT, Stop);
        const uint32_t start = WBASELIB::WGetTickCount();
        while (!g_stop && !roomPrinter.ended && (waitMs == 0 || WBASELIB::WGetTickCount() - start < uint32_t(waitMs)))
          loop.PumpFor(100);
        mainRoom->ExitMeetingRoom();
        loop.RunUntilIdle();
        result = roomPrinter.ended ? 1 : 0;
      }
    }
    container.GetLoginInfoFromCache(&held);
    container.Release();
    loop.RunUntilIdle();
    Line("released");
  }
  if (traced)
    for (const std::string& call : kit.Trace().Calls())
      Line("component %s", HideLoginSecrets(call, held).c_str());
  return result;
}

// The user interface of the entrance configuration request.
struct EntrancePrinter final : IEntranceConfigNotify {
  bool ended = false;
  bool answered = false;
  void OnEntranceConfigFailed(int32_t code) override {
    Line("OnEntranceConfigFailed %d", code);
    ended = true;
  }
  void OnEntranceConfigRep(const char* platformType, const char* version, const char* address,
                           const std::vector<std::pair<int32_t, std::vector<std::string>>>& resolve) override {
    Line("platform %s", platformType);
    Line("version %s", version);
    Line("address %s", address);
    for (const auto& [number, entries] : resolve) {
      std::string list;
      for (const std::string& entry : entries) list += (list.empty() ? "" : ",") + entry;
      Line("resolve %d %s", number, list.c_str());
    }
    answered = ended = true;
  }
};

int Entrance(std::map<std::string, std::string>& options) {
  const int app = options.count("app") ? std::atoi(options["app"].c_str()) : 8;
  if (options["link"].empty() || app <= 0 || app > 65535) return Usage();
  ClientConfig config;
  config.wEntranceSrvAppID = uint16_t(app);
  return WithContainer(config, LoginOf(options), [&](testsupport::ConfDataContainerStandIn&) {
    EntrancePrinter printer;
    EntranceConfig entrance;
    platform::MainLoop& loop = platform::ProcessMainLoop();
    if (entrance.StartRequestEntranceConfig(&printer) &&
        !loop.PumpUntil([&] { return printer.ended; }, 15000))
      Line("FAIL no entrance configuration");
    entrance.RequestEntranceConfigDone();
    loop.RunUntilIdle();
    return printer.answered ? 0 : 1;
  });
}

// The user interface of the update check.
struct UpdatePrinter final : IClientUpdateNotify {
  bool ended = false;
  void OnCheckUpdateFail(int32_t code) override { End(code); }
  void OnNotNeedUpdate() override { End(0); }
  void OnNeedUpdate(bool forced, const char* version, const std::vector<std::string>& addresses) override {
    End(forced ? 4 : 3);
    Line("version %s", version);
    for (const std::string& address : addresses) Line("address %s", address.c_str());
  }
  void End(int32_t code) {
    Line("result %d", code);
    ended = true;
  }
};

int UpdateCheck(std::map<std::string, std::string>& options) {
  if (options["link"].empty() || options["product"].empty() || options["version"].empty()) return Usage();
  return WithContainer(ClientConfig(), LoginOf(options), [&](testsupport::ConfDataContainerStandIn& container) {
    container.SetBundleConfig({options["product"], options["version"]});
    UpdatePrinter printer;
    ClientUpdate update;
    LoginParam login;
    container.GetLoginInfoFromCache(&login);
    update.StartUpdate(login, NetworkParam(), &printer);
    platform::MainLoop& loop = platform::ProcessMainLoop();
    if (!loop.PumpUntil([&] { return printer.ended; }, 60000)) Line("FAIL no update result");
    update.Stop();
    loop.RunUntilIdle();
    return printer.ended ? 0 : 1;
  });
}

}  // namespace

int ConfigCommand(int argc, char** argv);
int UsersCommand(int argc, char** argv);
int CoreCommand(int argc, char** argv);
int DevicesCommand(int argc, char** argv);
int OnlineCommand(int argc, char** argv);
int RecordCommand(int argc, char** argv);

// The client's component modules, in start-up order.
constexpr ModuleFillEntry kFrameworkModules[] = {
    &webrequest::WebRequestFillModuleTable,
    &onlinemanager::OnlineManagerFillModuleTable,
    &av_device::AVDeviceFillModuleTable,
    &wrecordfile::RecordFillModuleTable,
    &wmultiavmp::MultiAVFillModuleTable,
    &vnchost::VncMPFillModuleTable,
    &filetransfer::FileMPFillModuleTable,
    &filemanager::FileManagerFillModuleTable,
};

int main(int argc, char** argv) {
  FrameSetStartupModules(kFrameworkModules);
  if (argc < 2) return Usage();
  if (std::strcmp(argv[1], "config") == 0) return ConfigCommand(argc, argv);
  if (std::strcmp(argv[1], "reply") == 0) {
    if (argc != 4) return Usage();
    std::ifstream in(argv[3], std::ios::binary);
    if (!in) return Usage();
    const std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string json;
    if (!testsupport::PrintParsedReply(argv[2], body, &json)) {
      std::string names;
      for (const std::string& name : testsupport::ReplyParserNames()) names += " " + name;
      std::fprintf(stderr, "corecli reply: unknown parser %s; known:%s\n", argv[2], names.c_str());
      return 2;
    }
    std::printf("%s\n", json.c_str());
    return 0;
  }
  if (std::strcmp(argv[1], "web") == 0) {
    if (!WebCommandArgumentsValid(argc - 2, argv + 2)) return Usage();
    ISessionManager2* manager = nullptr;
    IComponentFactory* factory = StartFramework(&manager);
    if (!factory) return 1;
    const int result = RunWebCommand(factory, argc - 2, argv + 2);
    StopFramework(factory, manager);
    return result;
  }
  if (std::strcmp(argv[1], "front") == 0) {
    if (!FrontCommandArgumentsValid(argc - 2, argv + 2)) return Usage();
    ISessionManager2* manager = nullptr;
    IComponentFactory* factory = StartFramework(&manager);
    if (!factory) return 1;
    const int result = RunFrontCommand(factory, argc - 2, argv + 2);
    StopFramework(factory, manager);
    return result;
  }
  if (std::strcmp(argv[1], "users") == 0) return UsersCommand(argc, argv);
  if (std::strcmp(argv[1], "core") == 0) return CoreCommand(argc, argv);
  if (std::strcmp(argv[1], "devices") == 0) return DevicesCommand(argc, argv);
  if (std::strcmp(argv[1], "online") == 0) return OnlineCommand(argc, argv);
  if (std::strcmp(argv[1], "record") == 0) return RecordCommand(argc, argv);
  std::map<std::string, std::string> options;
  bool unregistered = false, rooms = false, listen = false, meeting = false;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--unregistered") == 0) {
      unregistered = true;
    } else if (std::strcmp(argv[i], "--listen") == 0) {
      listen = true;
    } else if (std::strcmp(argv[i], "--meeting") == 0) {
      meeting = true;
    } else if (std::strcmp(argv[i], "--rooms") == 0) {
      rooms = true;
    } else if (std::strcmp(argv[i], "--cpu") == 0) {
      options["cpu"] = "1";
    } else if (std::strncmp(argv[i], "--", 2) == 0 && i + 1 < argc) {
      options[argv[i] + 2] = argv[i + 1];
      ++i;
    } else {
      return Usage();
    }
  }
  if (std::strcmp(argv[1], "join") == 0)
    return unregistered || rooms || (listen && meeting) ? Usage() : Join(options, listen, meeting);
  if (listen || meeting) return Usage();
  if (std::strcmp(argv[1], "login") == 0) return Login(options, unregistered, rooms);
  if (std::strcmp(argv[1], "entrance") == 0) return unregistered || rooms ? Usage() : Entrance(options);
  if (std::strcmp(argv[1], "update-check") == 0) return unregistered || rooms ? Usage() : UpdateCheck(options);
  if (std::strcmp(argv[1], "send") != 0 || unregistered || rooms) return Usage();
  const int app = std::atoi(options["app"].c_str());
  const int security = std::atoi(options["sec"].c_str());
  const int waitMs = options.count("wait") ? std::atoi(options["wait"].c_str()) : 3000;
  const int replies = options.count("replies") ? std::atoi(options["replies"].c_str()) : 0;
  if (options["link"].empty() || app <= 0 || app > 65535 || options["sec"].empty() ||
      !IsValidSecurityType(uint32_t(security)) || options["file"].empty() || waitMs < 0 || replies < 0)
    return Usage();
  TiXmlDocument document;
  std::ifstream in(options["file"]);
  std::stringstream text;
  text << in.rdbuf();
  document.Parse(text.str().c_str());
  if (!document.RootElement()) {
    Line("FAIL cannot read %s", options["file"].c_str());
    return 1;
  }

  ISessionManager2* manager = nullptr;
  IComponentFactory* factory = StartFramework(&manager);
  if (!factory) return 1;
  int result = 1;
  {
    testsupport::ConfDataContainerStandIn container(factory);
    container.Start(manager);
    Printer printer;
    SessionEventProcessor* processor = container.GetSessionEventProcessorMap()->GetSessionEventProcessor(0);
    processor->SetCallback(&printer);
    WBASE_NOTIFY notify;
    container.GetSessionMsgHandler()->GetSessionNotify(&notify);
    const std::string link = options["link"];
    const bool kcp = link.rfind("KCP:", 0) == 0;
    const uint16_t id = manager->CreateSession(link.c_str(), kcp ? SESSION_TYPE_STREAM : SESSION_TYPE_RELIABLE,
                                               uint16_t(app), &notify);
    platform::MainLoop& loop = platform::ProcessMainLoop();
    if (id == 0) {
      Line("FAIL create session");
    } else if (!loop.PumpUntil([&] { return printer.created || printer.ended; }, 15000) || !printer.created) {
      Line("FAIL session not created");
    } else {
      CConfMsgProcessor* writer = container.GetConfMsgProcessor();
      writer->SetSessionID(id);
      result = 0;
      for (const TiXmlElement* cmd = document.RootElement(); cmd; cmd = cmd->NextSiblingElement()) {
        const HRESULT hr = writer->WriteCmd(cmd, writer->GetSessionID(), true);
        Line("sent %s hr=0x%08x", CConfMsgProcessor::PrintForLog(cmd).c_str(), unsigned(hr));
        if (FAILED(hr)) result = 1;
      }
      loop.PumpUntil([&] { return printer.ended || (replies > 0 && printer.replies >= replies); }, uint32_t(waitMs));
    }
    processor->SetCallback(nullptr);
    // Closing waits for the session's notices; what they queued is delivered here, and
    // a notice that still comes lands on the process's bus, which outlives the container.
    if (id) manager->CloseSession(id);
    loop.RunUntilIdle();
  }
  StopFramework(factory, manager);
  return result;
}
