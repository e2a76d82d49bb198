/*
 * Runs two one-shot checks against servers: an entrance query for a link, and a front-server login
 * followed by the room list. Both create a Core, which gives the process-wide application object a
 * throwaway folder and starts the framework and services, and both then pump the main loop until a
 * callback marks the end or the wait runs out. Results go to stdout and failures to stderr, and
 * the exit code comes from flags the callbacks set. Core is declared ahead of the listener and the
 * message processor, so these are destroyed while the application instance still exists.
 */
#include "tools/kqcore/LoginCommands.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "gantrel/framework/framemodules.h"
#include "platform/main_loop.h"
#include "tools/common/PasswordFile.h"
#include "windows/client/meetingcore/EntranceServer.h"
#include "windows/client/meetingcore/FrontServerProtocol.h"
#include "windows/client/meetingcore/KQApplication.h"
#include "windows/client/meetingcore/MeetingCoreUtil.h"
#include "windows/client/meetingcore/SessionEventProcess.h"
#include "windows/client/standins/StandinModule.h"

namespace {

// One budget for a whole command: the login and the room list share it rather than getting it once
// per reply.
constexpr uint32_t kWaitMs = 15000;

std::string LoginNarrow(const std::wstring& text) {
  std::string out;
  meetingcore::WStringToUtf8(text, &out);
  return out;
}

std::wstring LoginWide(const std::string& text) {
  std::wstring out;
  meetingcore::Utf8ToWString(text, &out);
  return out;
}

// The framework and the services in a folder of their own, removed at the end.
class Core {
 public:
  explicit Core(const char* name) : m_name(name) {}
  // The application instance goes first because its data, temp and document folders are all
  // m_folder. The error_code overload keeps a failed removal from throwing out of the destructor.
  // m_folder is empty when Start never obtained a folder, and then nothing is removed.
  ~Core() {
    meetingcore::KQApplication::DestroyInstance();
    if (!m_folder.empty()) {
      std::error_code ignored;
      std::filesystem::remove_all(m_folder, ignored);
    }
  }
  // The order matters: the folders are set in the configuration before the framework starts, and
  // the services are initialised on a started framework. A false return leaves the cleanup of
  // whatever was begun to the destructor.
  bool Start() {
    // mkdtemp overwrites the six X characters in place, so this has to be a writable array and not
    // a pointer to a literal.
    char folder[] = "/tmp/kqcore.XXXXXX";
    if (!mkdtemp(folder)) return Fail("no temporary folder");
    m_folder = folder;
    standins::RegisterStandinModules();
    meetingcore::KQApplication* app = meetingcore::KQApplication::GetInstance();
    const std::wstring wide = LoginWide(m_folder);
    app->Config().SetDataFolder(wide.c_str());
    app->Config().SetTempFolder(wide.c_str());
    app->Config().SetDocFolder(wide.c_str());
    // The link resolves to the running binary, so the framework gets the program's own folder
    // whatever the current directory is.
    const std::wstring program = LoginWide(std::filesystem::read_symlink("/proc/self/exe").parent_path().string());
    if (!app->Component().StartFramework(program.c_str(), wide.c_str())) return Fail("the framework does not start");
    if (!app->Component().Init()) return Fail("the services do not start");
    return true;
  }
  // Returns false so that Start can report and leave in one statement. The commands put it before
  // a comma instead, which drops the false and returns 1.
  bool Fail(const char* what) {
    std::fprintf(stderr, "kqcore %s: %s\n", m_name, what);
    return false;
  }

 private:
  // Kept as a pointer, so the text must outlive the object; both commands pass string literals.
  const char* m_name;
  std::string m_folder;
};

// Two flags, because ending and succeeding differ: done means that a callback came, ok that it was
// the server's reply. An error sets done alone, so the command returns 1 without a second message.
struct EntranceListener final : meetingcore::IEntranceServerNotify {
  void OnQueryServer(const std::wstring& link, const std::wstring& platform, const std::wstring& version,
                     const std::wstring& address, const meetingcore::HostResolve& resolve) override {
    std::printf("link %s\n", LoginNarrow(link).c_str());
    std::printf("platform %s\n", LoginNarrow(platform).c_str());
    std::printf("version %s\n", LoginNarrow(version).c_str());
    std::printf("configcenter %s\n", LoginNarrow(address).c_str());
    std::printf("resolve host %s\n", resolve.strHost.c_str());
    for (const meetingcore::HostResolveEntry& entry : resolve.lsResolve) {
      std::string addresses;
      for (const std::string& a : entry.lsAddress) addresses += (addresses.empty() ? "" : ",") + a;
      std::printf("resolve %d %s\n", entry.nPort, addresses.c_str());
    }
    done = true;
    ok = true;
  }
  void OnEntranceServerError(int32_t code) override {
    std::fprintf(stderr, "kqcore entrance: error %d\n", int(code));
    done = true;
  }
  bool done = false;
  bool ok = false;
};

}  // namespace

int RunEntrance(const char* link) {
  Core core("entrance");
  if (!core.Start()) return 1;
  meetingcore::EntranceServer* entrance = meetingcore::KQApplication::GetInstance()->Component().GetEntranceServer();
  if (!entrance) return core.Fail("no entrance server"), 1;
  EntranceListener listener;
  entrance->AddEntranceServerNotify(&listener);
  entrance->SetEntranceServerInfo(LoginWide(link));
  const int32_t result = entrance->Connect();
  // Any other result is reported at once and the loop is not pumped.
  if (result != meetingcore::LPE_NONE) {
    std::fprintf(stderr, "kqcore entrance: connect result %d\n", int(result));
  } else {
    // Every end of the query returns to LS_NONE; a reply without platform type or
    // address ends it without telling anybody.
    const bool ended =
        platform::ProcessMainLoop().PumpUntil([&] { return entrance->State() == meetingcore::LS_NONE; }, kWaitMs);
    // An error callback has already printed its code, so this covers the silent ends: the state
    // returned to LS_NONE without a callback, or the wait ran out.
    if (!listener.done) std::fprintf(stderr, "kqcore entrance: %s\n", ended ? "no usable reply" : "no reply in time");
  }
  // Runs on both paths before the listener leaves scope. It was registered by address, so a
  // notification after the return would reach a dead stack object.
  entrance->Cancel();
  entrance->RemoveEntranceServerNotify(&listener);
  return listener.ok ? 0 : 1;
}

// The password is read before the Core exists, so an unreadable file costs no framework start. The
// rest is driven by the session callback: session created, login request, login reply, room list
// request, room list reply. Each failure on the way sets ended.
int RunFrontLogin(const char* frontLink, const char* user, const char* passwordFile) {
  std::string password;
  if (!tools::ReadPasswordFile(passwordFile, &password)) {
    std::fprintf(stderr, "kqcore front-login: %s: cannot read the password\n", passwordFile);
    return 1;
  }
  Core core("front-login");
  if (!core.Start()) return 1;
  meetingcore::KQApplication* app = meetingcore::KQApplication::GetInstance();
  const uint16_t appId = uint16_t(app->Config().GetProductInfoRef()->nFrontSrvAppID);
  namespace Front = meetingcore::FrontServerProtocol;

  meetingcore::ServerMsgProcessor front(new meetingcore::FrontServerEventProcess);
  if (!front.Init(app->Component().GetAppMsgPump())) return core.Fail("no session manager"), 1;
  // -1 means that no login reply has come, which keeps a timeout distinct from the server's 0 for
  // success.
  int loginResult = -1;
  bool listed = false, ended = false;
  const std::wstring name = LoginWide(user), secret = LoginWide(password);
  const uint16_t session = front.Create1(LoginWide(frontLink), appId, [&](int event, meetingcore::SessionData* data) {
    // Events without data or for another session are dropped before the event number is looked at.
    if (!data || data->sessionId != front.SessionId()) return;
    if (event == 4097) {
      if (!front.SendProtocolMsg(&Front::WriteFrontUserLoginReq, data->sessionId, int32_t(1), name, secret,
                                 std::wstring())) {
        std::fprintf(stderr, "kqcore front-login: the login request cannot be sent (a password of at most 258 "
                             "bytes in UTF-8 fits)\n");
        ended = true;
      }
    } else if (event == 4098 || event == 4099) {
      std::fprintf(stderr, "kqcore front-login: session %s\n", event == 4098 ? "not created" : "closed");
      ended = true;
    } else if (event == 4100) {
      meetingcore::DispatchSessionMsg<int, meetingcore::LocalDoMainInfo>(
          data->message, [&](int& result, meetingcore::LocalDoMainInfo& domain) {
            loginResult = result;
            std::printf("login result=%d user=%u node=%s version=%s\n", result, unsigned(domain.dwLocalUserID),
                        domain.strLocalNodeID.c_str(), domain.strServerVersion.c_str());
            // The room list is requested after an accepted login; a refusal ends the wait at once.
            if (result == 0) front.SendProtocolMsg(&Front::WriteFrontRoomListReq, int32_t(1));
            else ended = true;
          });
      meetingcore::DispatchSessionMsg<int, std::list<meetingcore::RoomInfo>, int>(
          data->message, [&](int& result, std::list<meetingcore::RoomInfo>& rooms, int& top) {
            std::printf("rooms result=%d count=%zu top=%d\n", result, rooms.size(), top);
            for (const meetingcore::RoomInfo& room : rooms)
              std::printf("room %u %s users=%u/%u app=%u node=%s\n", unsigned(room.dwRoomID),
                          LoginNarrow(room.strRoomName).c_str(), unsigned(room.dwCurUserCount),
                          unsigned(room.dwMaxUserCount), unsigned(room.dwAppID), room.strRoomNodeID.c_str());
            listed = result == 0;
            ended = true;
          });
    }
  });
  if (session == 0) return core.Fail("the session cannot be created"), 1;
  // A timeout does not return here, since the session still has to be logged out and closed. The
  // result is 1 in that case, because listed is set together with ended.
  if (!platform::ProcessMainLoop().PumpUntil([&] { return ended; }, kWaitMs))
    std::fprintf(stderr, "kqcore front-login: no reply in time\n");
  // There is a login to undo only if the server accepted it, and the request has to go out before
  // the session is closed.
  if (loginResult == 0) front.SendProtocolMsg(&Front::WriteFrontUserLogoutReq);
  front.Closed();
  return loginResult == 0 && listed ? 0 : 1;
}
