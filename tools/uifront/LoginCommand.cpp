#include "tools/uifront/LoginCommand.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "platform/foundation/NSRunLoop.h"
#include "tests/support/FrontClient.h"
#include "tests/support/LoginFleet.h"
#include "ui/app/front/MeetingFrontService.h"

namespace {

// Past the guarded requests' 120 s.
constexpr uint32_t kRoadWaitMs = 125000;
// The start-up waits for the core; without a room server nothing answers.
constexpr uint32_t kStartupWaitMs = 30000;

int LoginUsage() {
  std::fprintf(stderr,
               "usage: uifront login [--fleet FILE] (--account USER PASS | --phone NUMBER CODE |\n"
               "                     --room ROOM --nick NAME [--room-pass PASS])\n");
  return 2;
}

struct Road {
  enum Kind { kNone, kAccount, kPhone, kRoom } kind = kNone;
  std::string user, secret, nick, roomPassword;
  uint32_t room = 0;
};

struct FleetFile {
  std::string centres, bundle, server;
};

bool ReadFleetFile(const std::string& path, FleetFile* fleet) {
  std::ifstream in(path);
  if (!in) return false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("centres=", 0) == 0) fleet->centres = line.substr(8);
    if (line.rfind("bundle=", 0) == 0) fleet->bundle = line.substr(7);
    if (line.rfind("server=", 0) == 0) fleet->server = line.substr(7);
  }
  return !fleet->centres.empty() && !fleet->bundle.empty();
}

// "HOST:PORT" split; false when it is not one.
bool SplitServer(const std::string& server, std::string* host, uint16_t* port) {
  const size_t colon = server.rfind(':');
  if (colon == std::string::npos || colon == 0) return false;
  const long value = std::strtol(server.c_str() + colon + 1, nullptr, 10);
  if (value <= 0 || value > 65535) return false;
  *host = server.substr(0, colon);
  *port = static_cast<uint16_t>(value);
  return true;
}

void Print(const char* what, long long code, const std::string& text) {
  std::printf("%s %lld %s\n", what, code, text.c_str());
  std::fflush(stdout);
}

// The address walk over the centres named, as after an entrance answer.
bool FetchFromCentres(MeetingFrontService& service, const std::string& centres) {
  service.configAddresses.clear();
  for (size_t start = 0;;) {
    const size_t end = centres.find(';', start);
    service.configAddresses.push_back(centres.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  bool fetched = false, access = false;
  service.kq_fetchServerAddresses([&](NSInteger type, bool ok) {
    Print("addresses", type, ok ? "YES" : "NO");
    access = ok;
    fetched = true;
  });
  NSRunLoop::runUntil([&] { return fetched; }, kRoadWaitMs);
  return access;
}

// The entrance of the typed server, then the walk over the centres it named.
bool FetchFromEntrance(testsupport::FrontClient& client) {
  bool fetched = false, access = false;
  client.FetchAddresses([&](const testsupport::FrontClient::AddressAnswer& answer) {
    Print("entrance", answer.entrance, "");
    if (answer.entrance == 1) Print("addresses", answer.type, answer.access ? "YES" : "NO");
    access = answer.access;
    fetched = true;
  });
  NSRunLoop::runUntil([&] { return fetched; }, kRoadWaitMs);
  return access;
}

// The start-up window: PASS typed at the first prompt; a second prompt (the password
// was wrong) ends it. Whether the room was entered and the core reached the room state.
bool StartUp(testsupport::FrontClient& client, const Road& road) {
  MeetingFrontService& service = client.Service();
  NSInteger joinCode = -1;
  service.kq_startupMeetingRoom([&](NSInteger code, const std::string& message) {
    Print("join", code, message);
    if (code == 3 && !road.roomPassword.empty()) {
      service.kq_inputMeetingPassword(road.roomPassword);
      return;
    }
    if (code != 0) joinCode = code;
  });
  if (!NSRunLoop::runUntil([&] { return joinCode >= 0; }, kStartupWaitMs)) std::printf("join no answer\n");
  if (joinCode != 5) return false;
  client.OpenMeetingRoom();
  if (!NSRunLoop::runUntil([&] { return client.CoreState() == 6; }, kStartupWaitMs)) {
    std::printf("core state %d\n", client.CoreState());
    return false;
  }
  std::printf("core state 6\n");
  client.ReportDevice();
  return true;
}

}  // namespace

int LoginCommand(int argc, char** argv) {
  Road road;
  std::string fleetFile;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool two = i + 2 < argc;
    if (arg == "--fleet" && i + 1 < argc) {
      fleetFile = argv[++i];
    } else if ((arg == "--account" || arg == "--phone") && two) {
      road.kind = arg == "--account" ? Road::kAccount : Road::kPhone;
      road.user = argv[++i];
      road.secret = argv[++i];
    } else if (arg == "--room" && i + 1 < argc) {
      road.kind = Road::kRoom;
      road.room = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 10));
    } else if (arg == "--nick" && i + 1 < argc) {
      road.nick = argv[++i];
    } else if (arg == "--room-pass" && i + 1 < argc) {
      road.roomPassword = argv[++i];
    } else {
      return LoginUsage();
    }
  }
  if (road.kind == Road::kNone || (road.kind == Road::kRoom && (road.room == 0 || road.nick.empty())))
    return LoginUsage();

  std::unique_ptr<testsupport::LoginFleet> fleet;
  FleetFile named;
  if (fleetFile.empty()) {
    fleet = std::make_unique<testsupport::LoginFleet>();
    if (!fleet->Started() || (road.kind == Road::kRoom && !fleet->StartRoomServer(CONFSERVER_PATH))) {
      std::fprintf(stderr, "uifront: the login fleet did not start\n");
      return 1;
    }
    named.centres = fleet->CentreUrl();
    named.server = "127.0.0.1:" + std::to_string(fleet->RoomServerPort());
  } else {
    if (!ReadFleetFile(fleetFile, &named)) {
      std::fprintf(stderr, "uifront: %s names no centres= and bundle= lines\n", fleetFile.c_str());
      return 2;
    }
    ::setenv("CORVA_UI_RESOURCES", named.bundle.c_str(), 1);
  }
  std::string host;
  uint16_t port = 0;
  if (road.kind == Road::kRoom && !SplitServer(named.server, &host, &port)) {
    std::fprintf(stderr, "uifront: a room needs the fleet's server=HOST:PORT\n");
    return 2;
  }
  // The meeting core, the front manager and the front service, in a home of their own.
  testsupport::FrontClient client;
  if (!client.ok()) {
    std::fprintf(stderr, "uifront: the meeting core did not start\n");
    return 1;
  }
  MeetingFrontService& service = client.Service();
  NSInteger loginCode = -1;
  auto onLogin = [&](NSInteger code, const Id&, const std::string& message) {
    Print("login", code, message);
    loginCode = code;
  };
  if (road.kind == Road::kRoom) {
    client.TypeServer(host, port);
    client.SaveRoomParams(road.room, road.nick, "");
    if (!FetchFromEntrance(client)) return 1;
    service.kq_loginWithRoomID(onLogin);
  } else {
    if (!FetchFromCentres(service, named.centres)) return 1;
    client.SaveAccountParams(road.user, road.secret, road.kind == Road::kPhone);
    service.kq_loginWithAccount(onLogin);
  }
  NSRunLoop::runUntil([&] { return loginCode >= 0; }, kRoadWaitMs);
  if (loginCode != 2) return 1;
  if (road.kind != Road::kRoom) return 0;
  return StartUp(client, road) ? 0 : 1;
}
