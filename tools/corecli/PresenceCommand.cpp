// corecli online status|invite|accept|reject|abandon --fake SCRIPT.json: signs in to the
// online service over the fake component kit's access connection (FakeComponents.h) and
// runs one presence operation on the user-online object. The script's members:
//   "users": [5, 6]          the ids to query, refresh or invite
//   "inviteIds": [501, 502]  the fake's invite id for each sent batch
//   "pages": [[USER...]...]  the refresh reply fired after status's company refresh, one
//                            list per page; USER = {"user": "5", "terminals": [TERMINAL]}
//   "before", "after": [EVENT...] fired before and after the operation, each from a
//                            thread of the connection's own:
//     {"incoming": {"inviter": "7", "invite": 11, "message": "..."}}
//     {"accepted": {"user": "2", "invite": 501}}, {"rejected": {... "reason": 0}}
//     {"cancelled": {"inviter": "7", "invite": 11, "reason": 1}}
//     {"terminal": {"user": "5", TERMINAL}}; TERMINAL = {"mutex", "status", "custom", "extend"}
//   "inviter", "invite": the invitation that accept and reject answer; reject without
//                            "invite" rejects all but "keep" (ids) with "reason"
//   "abandon": [ids]         the users abandon withdraws (none: all)
// Prints the operation's result, the business calls and every notification, one line
// each, in order. Exit code 0 when the operation returned true.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "clientcommon/meetingcore/CConfDataContainer.h"
#include "clientcommon/onlinemanager/IOnlineManager.h"
#include "clientcommon/onlinemanager/IPaasOnline.h"
#include "clientcommon/onlinemanager/IUserOnline.h"
#include "platform/main_loop.h"
#include "tests/support/FakeComponents.h"
#include "tests/support/TempDir.h"

namespace corecli_presence {

constexpr uint32_t kPresenceSettleMs = 2000;
constexpr uint32_t kLocalUser = 1001;

// N prints unsigned ids and S prints signed codes. Passing a reason of -1 through N would convert
// it to a huge unsigned number, so signed values must go through S.
std::string N(uint64_t value) { return std::to_string(value); }
std::string S(int64_t value) { return std::to_string(value); }

// The comma is added once the text is no longer empty: {5, 6} gives "5,6" and an empty list gives
// "".
std::string Ids(const std::vector<uint32_t>& ids) {
  std::string text;
  for (uint32_t id : ids) text += (text.empty() ? "" : ",") + N(id);
  return text;
}

// Terminals are separated by spaces and their fields by colons. User 5 with status 1 and one "pc"
// terminal of status 1, type 3 and custom text "0" gives "5,status=1,terminals=[pc:1:tt3:0]".
std::string Record(const onlinemanager::UserOnlineInfo& info) {
  std::string text = N(info.userId) + ",status=" + S(info.status) + ",terminals=[";
  for (size_t i = 0; i < info.terminalInfos.size(); ++i) {
    const auto& t = info.terminalInfos[i];
    text += (i ? " " : "") + t.mutexTerminal + ":" + S(t.status) + ":tt" + S(t.terminalType) + ":" + t.customInfo;
  }
  return text + "]";
}

// Posts each notification to the main loop, which prints it.
class PresencePrintingNotify final : public onlinemanager::IPaasOnlineNotify, public onlinemanager::IUserOnlineNotify {
 public:
  // The four reconnection notifications are ignored and print nothing in this command.
  void OnReadyReconnect(int32_t) override {}
  void OnReconnectStart(int32_t) override {}
  void OnReconnectSucess(int32_t) override {}
  void OnReconnectFail(int32_t, int32_t) override {}
  void OnOnline() override {
    Post("Paas.OnOnline()", [this] { online = true; });
  }
  void OnOffline(int32_t reason) override { Post("Paas.OnOffline(" + S(reason) + ")"); }

  void OnUserStatusChanged(const std::vector<uint32_t>& ids) override {
    Post("User.OnUserStatusChanged(" + Ids(ids) + ")");
  }
  void OnRefreshUserStatusFinished(uint32_t requestId, int32_t error) override {
    Post("User.OnRefreshUserStatusFinished(" + N(requestId) + "," + S(error) + ")");
  }
  // The line is built before posting, so the queued closure holds its own text and does not depend
  // on the referenced InviteData after this call returns.
  void OnInviteIncome(uint32_t inviterId, uint32_t inviteId, const onlinemanager::InviteData& d) override {
    Post("User.OnInviteIncome(" + N(inviterId) + "," + N(inviteId) + ",code=" + N(d.inviteCode) + ",meeting=" +
         N(d.meetingId) + ",inviter=" + N(d.inviter.userID) + ":" + d.inviter.userName + ")");
  }
  void OnInviteAccepted(uint32_t userId, uint32_t inviteId) override {
    Post("User.OnInviteAccepted(" + N(userId) + "," + N(inviteId) + ")");
  }
  void OnInviteRejected(uint32_t userId, uint32_t inviteId, int32_t reason) override {
    Post("User.OnInviteRejected(" + N(userId) + "," + N(inviteId) + "," + S(reason) + ")");
  }
  void OnAbandonInvite(uint32_t userId, uint32_t inviteId, int32_t reason) override {
    Post("User.OnAbandonInvite(" + N(userId) + "," + N(inviteId) + "," + S(reason) + ")");
  }
  // Run also calls this directly from its QueryUserStatus callback, so queried records are queued
  // and printed like the other notifications.
  void OnQueryUserStatus(const onlinemanager::UserOnlineInfo& info) override {
    Post("User.OnQueryUserStatus(" + Record(info) + ")");
  }

  bool online = false;  // main thread only

 private:
  void Post(std::string line, std::function<void()> then = {}) {
    platform::ProcessMainLoop().Post([line = std::move(line), then = std::move(then)] {
      std::printf("%s\n", line.c_str());
      if (then) then();
    });
  }
};

// Gives the fallback when the key is absent or its value is not a text, so a user id written as 5
// instead of "5" reads as "". The returned pointer may point into the JSON document and is valid
// while that value lives. The argument must be a JSON object.
const char* Text(const rapidjson::Value& object, const char* key, const char* fallback = "") {
  const auto member = object.FindMember(key);
  return member != object.MemberEnd() && member->value.IsString() ? member->value.GetString() : fallback;
}

// Gives the fallback for an absent key and for values that are not whole numbers, such as 1.5 or
// "7". Callers that must tell an absent key from the fallback have to test for the member
// themselves, as Run does for "invite".
int64_t Number(const rapidjson::Value& object, const char* key, int64_t fallback = 0) {
  const auto member = object.FindMember(key);
  return member != object.MemberEnd() && member->value.IsInt64() ? member->value.GetInt64() : fallback;
}

// Entries that are not unsigned 32-bit integers are dropped silently: [5, "6", -1, 7] gives {5,
// 7}. An absent key or a value that is not a list gives an empty result, not an error.
std::vector<uint32_t> IdList(const rapidjson::Value& object, const char* key) {
  std::vector<uint32_t> ids;
  const auto member = object.FindMember(key);
  if (member == object.MemberEnd() || !member->value.IsArray()) return ids;
  for (const auto& id : member->value.GetArray())
    if (id.IsUint()) ids.push_back(id.GetUint());
  return ids;
}

// Missing fields take defaults, so {"status": 1} describes a "pc" terminal with status 1, custom
// text "0" and no extra text.
sonvix::JwpUserState TerminalOf(const rapidjson::Value& object) {
  sonvix::JwpUserState state;
  state.mutexType = Text(object, "mutex", "pc");
  state.online = int32_t(Number(object, "status"));
  state.customState = Text(object, "custom", "0");
  state.extendInfo = Text(object, "extend");
  return state;
}

// Items that are not objects are left out, but a user without a "terminals" list is kept with no
// states. A page that is not a list becomes an empty page, which Run still sends so that the page
// count stays consistent.
std::vector<sonvix::JwpUserEntry> PageOf(const rapidjson::Value& page) {
  std::vector<sonvix::JwpUserEntry> entries;
  if (!page.IsArray()) return entries;
  for (const auto& user : page.GetArray()) {
    if (!user.IsObject()) continue;
    sonvix::JwpUserEntry entry;
    entry.userId = Text(user, "user");
    if (const auto terminals = user.FindMember("terminals");
        terminals != user.MemberEnd() && terminals->value.IsArray())
      for (const auto& terminal : terminals->value.GetArray())
        if (terminal.IsObject()) entry.states.push_back(TerminalOf(terminal));
    entries.push_back(std::move(entry));
  }
  return entries;
}

// An event is an object with exactly one member, whose name picks the call and whose value holds
// the arguments. {"accepted": {"user": "2", "invite": 501}} fires FireInviteAccepted("2", 501).
// False means the shape or the name was not recognised; missing arguments do not cause it, as they
// fall back to defaults.
bool FireEvent(testsupport::FakeJwpOnline& online, const rapidjson::Value& event) {
  if (!event.IsObject() || event.MemberCount() != 1) return false;
  const std::string name = event.MemberBegin()->name.GetString();
  const rapidjson::Value& e = event.MemberBegin()->value;
  if (!e.IsObject()) return false;
  const uint32_t invite = uint32_t(Number(e, "invite"));
  if (name == "incoming") {
    online.FireInviteIncome(Text(e, "inviter"), invite, Text(e, "message"));
  } else if (name == "accepted") {
    online.FireInviteAccepted(Text(e, "user"), invite);
  } else if (name == "rejected") {
    online.FireInviteRejected(Text(e, "user"), invite, int32_t(Number(e, "reason")));
  } else if (name == "cancelled") {
    online.FireInviteCanceled(Text(e, "inviter"), invite, int32_t(Number(e, "reason")));
  } else if (name == "terminal") {
    // The user id and the terminal's fields sit side by side in the same object, so e is read
    // twice.
    online.FireTerminalStateChanged(Text(e, "user"), TerminalOf(e));
  } else {
    return false;
  }
  return true;
}

// Checks the script, starts the container, signs in, then fires "before", runs the operation and
// fires "after". Returns 2 for bad arguments or a bad script, 1 when start-up or the operation
// failed, and 0 otherwise.
int Run(int argc, char** argv) {
  // Reads argv[2] ahead of the count check, so the caller must have made sure it exists;
  // OnlineCommand calls here only when argc is above 2.
  const std::string operation = argv[2];
  if (argc != 5 || std::strcmp(argv[3], "--fake") != 0) {
    std::fprintf(stderr, "usage: corecli online status|invite|accept|reject|abandon --fake SCRIPT.json\n");
    return 2;
  }
  const std::string script = argv[4];
  std::ifstream in(script, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto kit = std::make_unique<testsupport::FakeComponents>();
  std::string error;
  rapidjson::Document document;
  document.Parse(text.data(), text.size());
  if (!in.good() && !in.eof()) error = "cannot read the file";
  // The document must be known to be an object before the member lookups further down, which
  // rapidjson allows on objects only. Each check runs only while no earlier one has failed, so the
  // first message is kept.
  if (error.empty() && (document.HasParseError() || !document.IsObject())) error = "not a JSON object";
  // The outcome is judged by the error text, not by the return value.
  if (error.empty()) kit->LoadScript(text, &error);
  if (!error.empty()) {
    std::fprintf(stderr, "corecli online: %s: %s\n", script.c_str(), error.c_str());
    return 2;
  }

  testsupport::TempDir home;
  testsupport::WriteFile(home / "config.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n</root>\n");
  CConfDataContainer* container = CConfDataContainer::GetInstance();
  if (!container->InitConfig((home / "config.xml").c_str(), (home / "data").c_str()) ||
      !container->Init("", (home / "data").c_str()) || !container->m_pOnlineManager) {
    std::fprintf(stderr, "corecli online: the online manager did not start\n");
    container->Release();
    return 1;
  }
  platform::MainLoop& loop = platform::ProcessMainLoop();
  PresencePrintingNotify notify;
  onlinemanager::IPaasOnline* paas = nullptr;
  container->m_pOnlineManager->GetPaasOnline(&paas);
  onlinemanager::IUserOnline* user = nullptr;
  if (!paas || paas->GetUserOnline(&user) != 0 || !user) {
    std::fprintf(stderr, "corecli online: no user-online object\n");
    container->Release();
    return 1;
  }
  // The access connection is already expected here, before the login. The reference is used until
  // the end of the operation, so kit must stay alive throughout. The invite ids are set before
  // anything can send an invitation.
  testsupport::FakeJwpOnline& business = kit->JwpConnections().at(0)->Online();
  business.SetInviteIds(IdList(document, "inviteIds"));
  // Both registrations come before Login, so notifications raised during the sign-in are printed
  // too.
  paas->AddNotify(&notify);
  user->AddNotify(&notify);

  onlinemanager::PaasLoginParam param;
  param.userId = kLocalUser;
  param.companyId = 1;
  param.mutexTerminal = "pc";
  param.terminalType = 3;
  param.deviceId = "corecli";
  param.appId = "corecli";
  param.token = "corecli-token";
  param.serverAddrLink = "TCP:127.0.0.1:1;";
  std::printf("Login %d\n", int(paas->Login(param, false)));
  loop.PumpUntil([&] { return notify.online; }, kPresenceSettleMs);
  // OnOnline may arrive while the connection still has work under way, so this lets it finish
  // before its calls are listed for the first time.
  kit->JwpConnections().at(0)->WaitIdle();

  // Calls() returns the whole history, and this index marks how much of it has been printed. With
  // 2 shown and 3 returned, the next look prints the entry at index 2 alone.
  size_t callsShown = 0;
  // The calls made since the last look, then what they reported.
  auto showCalls = [&] {
    const auto calls = business.Calls();
    for (; callsShown < calls.size(); ++callsShown) std::printf("Business.%s\n", calls[callsShown].c_str());
    loop.RunUntilIdle();
  };
  // Shows outstanding calls first, even when the script lacks the key, so they are not mixed with
  // what the events cause. The loop runs after each event to keep the lines in firing order. Calls
  // that the events themselves trigger appear at the next showCalls.
  auto fireAll = [&](const char* key) {
    showCalls();
    const auto member = document.FindMember(key);
    if (member == document.MemberEnd() || !member->value.IsArray()) return;
    for (const auto& event : member->value.GetArray()) {
      if (!FireEvent(business, event)) std::fprintf(stderr, "corecli online: unknown event in %s\n", key);
      loop.RunUntilIdle();
    }
  };
  showCalls();
  fireAll("before");

  const std::vector<uint32_t> users = IdList(document, "users");
  const uint32_t inviter = uint32_t(Number(document, "inviter"));
  // Presence has to be tested separately, because Number would return 0 both for an absent
  // "invite" and for one written as 0.
  const bool hasInvite = document.HasMember("invite");
  const uint32_t invite = uint32_t(Number(document, "invite"));
  bool result = false;
  if (operation == "status") {
    uint32_t request = 0;
    // The request number filled in here is passed back with each page below, which ties the
    // scripted reply to this refresh.
    result = user->RefreshCompanyUserStatus(&request);
    std::printf("RefreshCompanyUserStatus %d request=%u\n", int(result), request);
    showCalls();
    if (const auto pages = document.FindMember("pages"); result && pages != document.MemberEnd() &&
                                                         pages->value.IsArray()) {
      const auto list = pages->value.GetArray();
      for (rapidjson::SizeType i = 0; i < list.Size(); ++i) {
        // Each page carries the total and its own index from 0: two pages are sent as (2, 0) and
        // (2, 1). Nothing is sent when the refresh returned false.
        business.FireStatePage(0, request, PageOf(list[i]), int32_t(list.Size()), int32_t(i));
        loop.RunUntilIdle();
      }
    }
    // These events come before the query, so the query can reflect the changes they made.
    fireAll("after");
    // The query runs before printf writes, so records queued during it are printed after this
    // line, when the loop next runs. Its return value is shown but does not affect the exit code.
    std::printf("QueryUserStatus %d\n",
                int(user->QueryUserStatus(users, [&](const auto& info) { notify.OnQueryUserStatus(info); })));
  } else if (operation == "invite" || operation == "abandon") {
    onlinemanager::InviteData data;
    data.inviteCode = uint32_t(Number(document, "code", 1));
    data.meetingId = uint32_t(Number(document, "meeting", 1));
    data.inviter.userID = kLocalUser;
    data.inviter.userName = "corecli";
    data.inviter.terminal = "pc";
    uint32_t out = 0;
    result = user->InviteUsers(users, data, &out);
    std::printf("InviteUsers %d inviteId=%u\n", int(result), out);
    showCalls();
    // To have something to withdraw, "abandon" first sends an invitation and then uses the id just
    // returned. The second result replaces the first, so the exit code reflects AbandonInvite
    // alone.
    if (operation == "abandon") {
      result = user->AbandonInvite(out, IdList(document, "abandon"));
      std::printf("AbandonInvite %d\n", int(result));
    }
    fireAll("after");
  } else if (operation == "accept" || (operation == "reject" && hasInvite)) {
    // One call serves both answers: the last argument is true for "accept" and false for a
    // "reject" that names an invitation.
    result = user->AcceptInvite(inviter, invite, operation == "accept");
    std::printf("AcceptInvite %d\n", int(result));
    fireAll("after");
  } else if (operation == "reject") {
    result = user->RejectAllInvite(uint32_t(Number(document, "reason")), IdList(document, "keep"));
    std::printf("RejectAllInvite %d\n", int(result));
    fireAll("after");
  }
  // Picks up calls triggered by the "after" events, which fireAll itself does not print once it
  // has fired them.
  showCalls();
  loop.RunUntilIdle();
  // notify is a local object, so both registrations end before the release. The loop then runs
  // once more while it still exists, because queued closures may refer to it.
  user->RemoveNotify(&notify);
  paas->RemoveNotify(&notify);
  std::fflush(stdout);
  container->Release();
  loop.RunUntilIdle();
  return result ? 0 : 1;
}

}  // namespace corecli_presence

// Stands outside the namespace so that it matches the declaration in OnlineCommand.cpp, while the
// short helper names above stay out of the global scope.
int PresenceCommand(int argc, char** argv) { return corecli_presence::Run(argc, argv); }
