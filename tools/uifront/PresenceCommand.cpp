#include "tools/uifront/PresenceCommand.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/foundation/JsonValues.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/main_loop.h"
#include "tests/onlinemanager/PresenceFixture.h"
#include "ui/bridges/adaptors/PaasOnlineManager.h"
#include "ui/bridges/objects/BLInviteModel.h"
#include "ui/foundation/support/KQNotificationNames.h"

namespace {

std::string Text(const std::shared_ptr<NSDictionary>& event, const char* key, const char* fallback = "") {
  const Id value = event->objectForKey(key);
  return value ? value->description() : fallback;
}

long long Number(const std::shared_ptr<NSDictionary>& event, const char* key) {
  const auto number = std::dynamic_pointer_cast<NSNumber>(event->objectForKey(key));
  return number ? number->integerValue() : 0;
}

// A stream value as text: a dictionary by its entries, in order.
std::string Describe(const Id& value) {
  const auto* dic = dynamic_cast<const NSDictionary*>(value.get());
  if (!dic) return value ? value->description() : std::string();
  std::string text = "{";
  for (const auto& [key, item] : dic->entries()) text += (text.size() > 1 ? ", " : "") + key->description() + "=" + Describe(item);
  return text + "}";
}

void Print(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

}  // namespace

int PresenceCommand(int argc, char** argv) {
  if (argc != 4 || std::strcmp(argv[2], "--fake") != 0) {
    std::fprintf(stderr, "usage: uifront presence --fake SCRIPT.json\n");
    return 2;
  }
  std::ifstream file(argv[3]);
  std::stringstream text;
  text << file.rdbuf();
  const auto script = std::dynamic_pointer_cast<NSArray>(jsonvalues::DecodeText(text.str()));
  if (!file || !script) {
    std::fprintf(stderr, "uifront: %s is not a JSON array of events\n", argv[3]);
    return 1;
  }

  platform::MainLoop& loop = platform::ProcessMainLoop();
  loop.RunUntilIdle();  // this thread is the main thread
  onlinetest::PresenceRig presence;
  if (!presence.user) {
    std::fprintf(stderr, "uifront: the online manager did not start\n");
    return 1;
  }
  auto manager = std::make_shared<PaasOnlineManager>([&] { return presence.rig.Paas(); }, [] { return 0u; });
  manager->initPaasOnline();
  const Id owner = std::make_shared<NSObject>();
  const std::pair<const char*, Signal<Id>*> streams[] = {
      {"online", &manager->signalOnline},           {"offline", &manager->signalOffline},
      {"ready", &manager->signalReconnectReady},    {"start", &manager->signalReconnectStart},
      {"success", &manager->signalReconnectSuccess}, {"failed", &manager->signalReconnectFailed}};
  for (const auto& [name, signal] : streams) {
    signal->subscribe(owner, [name = std::string(name)](const Id& value) {
      Print("stream " + name + (value ? " " + Describe(value) : std::string()));
    });
  }
  for (const char* name : {kNotificationPassUserStatusChange, kNotificationPassUserInvite,
                           kNotificationPassUserInviteAbandoned, kNotificationRefreshCallRecord}) {
    NSNotificationCenter::defaultCenter().addObserver(
        owner,
        [name](NSObject&, const NSNotification& note) {
          std::string line = std::string("notification ") + name;
          if (const auto info = note.userInfo())
            line += " user " + info->objectForKey("userID")->description() + " status " +
                    info->objectForKey("status")->description();
          if (const auto model = std::dynamic_pointer_cast<BLInviteModel>(note.object()))
            line += " from " + std::to_string(model->inviterUserId) + " id " + std::to_string(model->inviteId) +
                    (model->inviteData ? "" : " reason " + std::to_string(model->inviteAbandoned));
          Print(line);
        },
        name, nullptr);
  }

  int status = 0;
  for (const Id& item : script->items()) {
    const auto event = std::dynamic_pointer_cast<NSDictionary>(item);
    const std::string kind = event ? Text(event, "event") : "";
    auto& online = presence.rig.Online();
    if (kind == "reconnect") {
      Print("answer " + std::to_string(online.FireReconnectStart()));
    } else if (kind == "offline") {
      online.FireLogoutResult(static_cast<int32_t>(Number(event, "reason")));
    } else if (kind == "online") {
      online.FireLoginResult(0);
    } else if (kind == "status") {
      presence.Business().FireTerminalStateChanged(
          Text(event, "user").c_str(),
          onlinetest::Terminal("pc", static_cast<int32_t>(Number(event, "online")), Text(event, "custom", "0").c_str()));
    } else if (kind == "invite") {
      presence.Business().FireInviteIncome(Text(event, "from").c_str(), static_cast<uint32_t>(Number(event, "id")),
                                           nullptr);
    } else if (kind == "abandon") {
      presence.Business().FireInviteCanceled(Text(event, "from").c_str(), static_cast<uint32_t>(Number(event, "id")),
                                             static_cast<int32_t>(Number(event, "reason")));
    } else if (kind == "strategy") {
      Number(event, "value") == 1 ? manager->reconnectionPaasOnline() : manager->setUnConnectionPaasOnline();
    } else {
      std::fprintf(stderr, "uifront: unknown event \"%s\"\n", kind.c_str());
      status = 1;
      break;
    }
    loop.PumpFor(50);  // what the event brought reaches the main thread before the next
  }
  loop.RunUntilIdle();
  NSNotificationCenter::defaultCenter().removeObserver(owner.get());
  manager.reset();
  return status;
}
