// localmeeting on loopback: its one line names every server, each answers as a meeting
// needs it, and SIGTERM ends them all. The client configuration file: what its reader
// refuses, with the line, and the bundle it makes over the installed one. CorvalinkMac
// with the local meeting's file on an Xvfb of the test's own: it reaches the login
// window, two guests joining room 801 by number are two members of the room, and a room
// it does not have enters nothing; each member list names both members, its own row
// too; each member receives the picture and speech the other sent.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "mac/CorvalinkMac/ClientConfigBundle.h"
#include "mac/CorvalinkMac/ClientConfigFile.h"
#include "mac/CorvalinkMac/TestPicture.h"
#include "tests/localmeeting/LoginWindowPlaces.h"
#include "tests/localmeeting/MeetingWindowPlaces.h"
#include "tests/localmeeting/LocalMeetingRuns.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FrontServerStandIn.h"
#include "tests/support/MappedFiles.h"
#include "tests/support/PngPicture.h"
#include "tests/support/ReceivedMediaChecks.h"
#include "tests/support/TempDir.h"
#include "tests/support/XvfbServer.h"
#include "ui/settings/LanguageViewController.h"

namespace {

namespace fs = std::filesystem;
constexpr int kStartMs = 30000;
constexpr int kJoinMs = 40000;

// "127.0.0.1:P" accepts a TCP connection.
bool Accepts(const std::string& hostPort) {
  const size_t colon = hostPort.rfind(':');
  if (colon == std::string::npos) return false;
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(uint16_t(std::stoi(hostPort.substr(colon + 1))));
  ::inet_pton(AF_INET, hostPort.substr(0, colon).c_str(), &address.sin_addr);
  const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return connected;
}

// localmeeting in a home of the test's own, and its "ready" line's fields.
class Meeting {
 public:
  explicit Meeting(const testsupport::TempDir& dir, const std::vector<std::string>& options = {})
      : m_out(dir / "localmeeting.out"), m_tool(Argv(dir, options), m_out) {
    if (!testsupport::WaitForFileText(m_out, "localmeeting ready ", kStartMs)) return;
    std::istringstream lines(testsupport::ReadFile(m_out));
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("localmeeting ready ", 0) != 0) continue;
      std::istringstream words(line.substr(19));
      for (std::string word; words >> word;)
        if (const size_t equals = word.find('='); equals != std::string::npos)
          fields[word.substr(0, equals)] = word.substr(equals + 1);
    }
  }
  std::string Printed() const { return testsupport::ReadFile(m_out); }
  bool Shows(const std::string& text, int ms) const { return testsupport::WaitForFileText(m_out, text, ms); }
  // How many lines hold the text.
  size_t Count(const std::string& text) const {
    std::istringstream lines(Printed());
    size_t count = 0;
    for (std::string line; std::getline(lines, line);) count += line.find(text) != std::string::npos;
    return count;
  }
  testsupport::ChildProcess& Tool() { return m_tool; }

  std::map<std::string, std::string> fields;

 private:
  static std::vector<std::string> Argv(const testsupport::TempDir& dir, const std::vector<std::string>& options) {
    std::vector<std::string> argv{"/usr/bin/env", "CORVALINK_HOME=" + (dir / "servers"), LOCALMEETING_PATH, "--config",
                                  dir / "client.conf"};
    argv.insert(argv.end(), options.begin(), options.end());
    return argv;
  }
  std::string m_out;
  testsupport::ChildProcess m_tool;
};

TEST(LocalMeeting, ItsLineNamesEveryServerEachAnswersAndSigtermStopsThemAll) {
  testsupport::TempDir dir;
  Meeting meeting(dir);
  ASSERT_FALSE(meeting.fields.empty()) << meeting.Printed();
  for (const char* key : {"entrance", "front", "token", "centre", "collector", "room-server", "access-point",
                          "stream-server", "doc-server", "file-list", "file-transfer", "room", "users", "config"})
    EXPECT_TRUE(meeting.fields.count(key)) << key << " in " << meeting.Printed();
  EXPECT_EQ(meeting.fields["room"], "801");
  EXPECT_EQ(meeting.fields["users"], "alice:alice-password-1");
  const std::vector<std::string> sessionServers = {meeting.fields["room-server"], meeting.fields["access-point"],
                                                   meeting.fields["stream-server"], meeting.fields["doc-server"],
                                                   meeting.fields["file-list"], meeting.fields["file-transfer"]};
  for (const std::string& server : sessionServers) EXPECT_TRUE(Accepts(server)) << server;

  // The configuration it wrote names the same servers, and reads back.
  corvalinkmac::ClientConfig config;
  std::string error;
  ASSERT_TRUE(corvalinkmac::ReadClientConfig(meeting.fields["config"], &config, &error)) << error;
  EXPECT_EQ("127.0.0.1:" + config.values["DefaultMeetingPort"], meeting.fields["entrance"]);
  EXPECT_EQ(config.values["FrontURL"], meeting.fields["front"]);
  EXPECT_EQ(config.values["OAUTH_GET_TOKEN"], meeting.fields["token"]);
  EXPECT_EQ(config.values["ANALYSIS_HOMEPAGE"], meeting.fields["collector"]);
  EXPECT_EQ(fs::status(meeting.fields["config"]).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write)
      << "it holds the OAuth client's secret";
  const std::string id = config.values["OauthKey"], secret = config.values["OauthSecret"];

  struct Call {
    const char* what;
    std::string url, body;
    bool asClient;
    int status;
    const char* holds;
  } calls[] = {
      {"sign-in", meeting.fields["token"], "grant_type=password&username=alice&password=alice-password-1", true, 200,
       "access_token"},
      {"wrong password", meeting.fields["token"], "grant_type=password&username=alice&password=wrong", true, 400,
       "invalid_grant"},
      {"room list", meeting.fields["front"] + "/api/INTERFACE_QUERY_ALLMEETINGROOM", "", true, 200, "\"roomId\":801"},
      {"user information", meeting.fields["front"] + "/api/INTERFACE_QUERY_USERINFO", "", true, 200, "userInfo"},
      {"no credentials", meeting.fields["front"] + "/api/INTERFACE_QUERY_USERINFO", "", false, 403, ""},
      {"address list", meeting.fields["centre"] + "/conf/v2/servers/addresses", "", false, 200,
       "CONFIG_QUERY_NETFEATURES"},
  };
  for (const Call& call : calls) {
    SCOPED_TRACE(call.what);
    std::string reply;
    EXPECT_EQ(testsupport::HttpCall(call.url, call.body, call.asClient ? id : "", call.asClient ? secret : "", &reply),
              call.status)
        << reply;
    EXPECT_NE(reply.find(call.holds), std::string::npos) << reply;
  }

  // The collector over TLS, its certificate signed by the CA the configuration names.
  ASSERT_EQ(meeting.fields["collector"].rfind("https://", 0), 0u) << meeting.fields["collector"];
  EXPECT_EQ(config.values["AnalyticsUrlRelease"], meeting.fields["collector"]);
  const std::string posted = dir / "collector.txt";
  EXPECT_EQ(testsupport::Shell("curl -sS --max-time 5 --cacert '" + config.values["AnalyticsCaFile"] + "' -d data=1 '" +
                               meeting.fields["collector"] + "/postEvent' > '" + posted + "' 2>&1"),
            0)
      << testsupport::ReadFile(posted);
  EXPECT_NE(testsupport::ReadFile(posted).find("\"flag\":1"), std::string::npos) << testsupport::ReadFile(posted);

  ASSERT_TRUE(meeting.Tool().Signal(SIGTERM));
  EXPECT_EQ(meeting.Tool().Wait(15000), 0) << meeting.Printed();
  for (const std::string& server : sessionServers) EXPECT_FALSE(Accepts(server)) << server << " outlived it";
  std::string reply;
  EXPECT_EQ(testsupport::HttpCall(meeting.fields["token"], "grant_type=password", id, secret, &reply), 0)
      << "the OAuth server outlived it";
}

// The room's board servers carry one member's board to another: a board client (the
// program's own whiteboard and file code) opens a board with a rectangle and a picture,
// and a second one, joined after, holds both, the picture's file the same bytes.
TEST(LocalMeeting, ItsBoardServersCarryABoardAndItsPictureToAMemberWhoComesLater) {
  testsupport::TempDir dir;
  Meeting meeting(dir);
  ASSERT_FALSE(meeting.fields.empty()) << meeting.Printed();
  ASSERT_EQ(testsupport::Shell("convert -size 40x30 xc:'#C03020' '" + (dir / "photo.png") + "'"), 0);
  const auto client = [&](const std::string& name, const std::string& user, const std::string& script,
                          const std::string& extra) {
    testsupport::WriteFile(dir / (name + ".txt"), script);
    testsupport::Shell("mkdir -p '" + (dir / name) + "'");
    return testsupport::ShellOutput("HOME='" + (dir / name) + "' timeout 60 " + WBTOOL_PATH + " client --doc 'TCP:" +
                                    meeting.fields["doc-server"] + ";' --doc-app 23361 --files 'TCP:" +
                                    meeting.fields["file-list"] + ";' --files-app 23362 --user " + user + " --folder '" +
                                    (dir / (name + "/wb")) + "' --dump '" + (dir / (name + ".xml")) + "' --script '" +
                                    (dir / (name + ".txt")) + "' " + extra + " 2>&1");
  };
  const std::string first = client("first", "5001", "blank Plan\nrect 1 100 100 200 160\n", "--open '" + (dir / "photo.png") + "'");
  ASSERT_NE(first.find("\ndone\n"), std::string::npos) << first;
  const std::string later = client("later", "5002", "", "");
  ASSERT_NE(later.find("\ndone\n"), std::string::npos) << later;
  const std::string dump = dir / "later.xml";
  EXPECT_EQ(testsupport::ShellOutput("xmllint --xpath 'count(//WBItem[@Name=\"Plan\"]//Obj[@Type=\"5\"])' '" + dump + "'"),
            "1\n")
      << testsupport::ReadFile(dump);
  const std::string received =
      testsupport::ShellOutput("find '" + (dir / "later/wb") + "' -type f -name '*.png' | head -1 | tr -d '\\n'");
  ASSERT_FALSE(received.empty()) << later;
  EXPECT_EQ(testsupport::Shell("cmp -s '" + received + "' '" + (dir / "photo.png") + "'"), 0) << received;
  ASSERT_TRUE(meeting.Tool().Signal(SIGTERM));
  EXPECT_EQ(meeting.Tool().Wait(15000), 0) << meeting.Printed();
}

TEST(ClientConfigFile, ABadFileIsRefusedWithItsLineAndReason) {
  const std::string server = "DefaultMeetingHost = 10.0.0.5\nDefaultMeetingPort = 1089\n";
  const std::string front = "FrontURL = https://front.example\nOauthKey = k\nOauthSecret = s\n";
  struct Case {
    std::string text;
    const char* error;
  } cases[] = {
      {"DefaultMeetingHost = 10.0.0.5\n", "f.conf: names no DefaultMeetingPort"},
      {"# comment\nNoSuchKey = 1\n" + server, "f.conf:2: unknown key \"NoSuchKey\""},
      {"DefaultMeetingHost\n", "f.conf:1: expected \"key = value\""},
      {server + "DefaultMeetingPort = 1090\n", "f.conf:3: DefaultMeetingPort is given twice"},
      {"DefaultMeetingHost = h\nDefaultMeetingPort = 70000\n", "f.conf:2: DefaultMeetingPort is not a port: 70000"},
      {"DefaultMeetingHost = h\nDefaultMeetingPort = 10x\n", "f.conf:2: DefaultMeetingPort is not a port: 10x"},
      {server + "ANALYSIS_HOMEPAGE = ftp://collector\n", "f.conf:3: ANALYSIS_HOMEPAGE is not an http:// or https://"},
      {server + "AnalyticsUrlRelease = http://collector\n", "f.conf:3: AnalyticsUrlRelease is not an https:// address"},
      {server + "OAUTH_GET_TOKEN =\n", "f.conf:3: OAUTH_GET_TOKEN has no value"},
      {server + "FrontURL = https://front.example\n", "FrontURL, OauthKey and OauthSecret go together"},
      {server + front, "FrontURL needs OAUTH_GET_TOKEN"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    corvalinkmac::ClientConfig config;
    std::string error;
    EXPECT_FALSE(corvalinkmac::ParseClientConfig(c.text, "f.conf", &config, &error));
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
  corvalinkmac::ClientConfig config;
  std::string error;
  EXPECT_TRUE(corvalinkmac::ParseClientConfig(server + front + "OAUTH_GET_TOKEN = https://front.example/oauth\n",
                                              "f.conf", &config, &error))
      << error;
  EXPECT_FALSE(corvalinkmac::ReadClientConfig("/nonexistent/f.conf", &config, &error));
  EXPECT_NE(error.find("cannot read /nonexistent/f.conf"), std::string::npos) << error;
}

TEST(ClientConfigBundle, TheFilesValuesGoOverTheInstalledBundleAndTheRestIsCopied) {
  testsupport::TempDir dir;
  corvalinkmac::ClientConfig config;
  std::string error;
  const std::string text =
      "DefaultMeetingHost = 10.0.0.5\nDefaultMeetingPort = 4321\nANALYSIS_HOMEPAGE = https://collect.example/c\n"
      "FrontURL = https://front.example/\nOauthKey = key-1\nOauthSecret = se\"cret\n"
      "OAUTH_GET_TOKEN = https://front.example/oauth/token\n";
  ASSERT_TRUE(corvalinkmac::ParseClientConfig(text, "f.conf", &config, &error)) << error;
  // A plain resource folder, and one shaped as an installed bundle.
  const std::string shaped = dir / "Installed.app";
  fs::create_directories(shaped + "/Contents");
  fs::copy(CORVA_UI_RESOURCES_DIR, shaped + "/Contents/Resources", fs::copy_options::recursive);
  testsupport::WriteFile(shaped + "/Contents/Info.plist", "<plist/>");
  struct Case {
    std::string installed, resources;
  } cases[] = {{CORVA_UI_RESOURCES_DIR, dir / "plain"}, {shaped, dir / "shaped/Contents/Resources"}};
  std::string version;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.installed);
    const std::string folder = c.resources == dir / "plain" ? dir / "plain" : dir / "shaped";
    testsupport::WriteFile(folder + "/stale", "from an earlier run");
    ASSERT_TRUE(corvalinkmac::LayOutConfiguredBundle(config, c.installed, folder, &error)) << error;
    EXPECT_FALSE(fs::exists(folder + "/stale"));
    const std::string settings = testsupport::ReadFile(c.resources + "/BuildSettings.strings");
    EXPECT_NE(settings.find("\"DefaultMeetingPort\" = \"4321\";"), std::string::npos) << settings;
    EXPECT_EQ(settings.find("\"DefaultMeetingPort\" = \"1089\";"), std::string::npos) << settings;
    EXPECT_NE(settings.find("\"AnalyticsKeyA\""), std::string::npos) << "the installed settings stay";
    const std::string table = testsupport::ReadFile(c.resources + "/MeetingFrontURL");
    EXPECT_NE(table.find("\"ANALYSIS_HOMEPAGE\": \"https://collect.example/c\""), std::string::npos) << table;
    EXPECT_NE(table.find("\"OPS_HOMEPAGE\": \"http://127.0.0.1:8084/\""), std::string::npos) << table;
    const size_t at = table.find("\"Version\": \"config-");
    ASSERT_NE(at, std::string::npos) << table;
    const std::string seen = table.substr(at, 35);
    if (!version.empty()) {
      EXPECT_EQ(seen, version) << "the same file, the same version";
    }
    version = seen;
    const std::string front = testsupport::ReadFile(c.resources + "/meetingMgrCfg.xml");
    EXPECT_NE(front.find("<Url key=\"INTERFACE_QUERY_USERINFO\">https://front.example/api/INTERFACE_QUERY_USERINFO</Url>"),
              std::string::npos)
        << front;
    EXPECT_NE(front.find("<OauthSecret key=\"public\">se&quot;cret</OauthSecret>"), std::string::npos) << front;
    EXPECT_NE(front.find("<ConfigVersion>config-"), std::string::npos) << front;
    // Copies: artwork is read only from inside the bundle's own folder.
    EXPECT_TRUE(fs::is_regular_file(c.resources + "/images/login_back.svg"));
    EXPECT_FALSE(fs::is_symlink(c.resources + "/images"));
    EXPECT_TRUE(fs::is_regular_file(c.resources + "/en.lproj/Localizable.strings"));
  }
  EXPECT_EQ(testsupport::ReadFile(dir / "shaped/Contents/Info.plist"), "<plist/>");
  // Another value, another version: the front services install it over a kept copy.
  ASSERT_TRUE(corvalinkmac::ParseClientConfig(text + "OPS_HOMEPAGE = https://ops.example/\n", "f.conf", &config, &error));
  ASSERT_TRUE(corvalinkmac::LayOutConfiguredBundle(config, CORVA_UI_RESOURCES_DIR, dir / "plain", &error)) << error;
  EXPECT_EQ(testsupport::ReadFile(dir / "plain/MeetingFrontURL").find(version), std::string::npos);
}

// CorvalinkMac with the local meeting's file, each run in a home of its own.
class ProgramOnLocalMeeting : public ::testing::Test {
 protected:
  std::vector<std::string> Command(const std::string& name, const std::vector<std::string>& args,
                                   const std::string& display = "") {
    return localmeetingtest::ClientCommand(dir, name, display.empty() ? xvfb.display() : display, args);
  }

  // What the run `name` printed and logged (the core's lines go to its log files).
  std::string Said(const std::string& name) const {
    std::string all = testsupport::ReadFile(dir / (name + ".out"));
    const std::string folder = dir / (name + "/home/Documents/log");
    std::error_code failed;
    for (const auto& entry : fs::recursive_directory_iterator(folder, failed))
      if (entry.is_regular_file()) all += testsupport::ReadFile(entry.path().string());
    return all;
  }
  bool WaitUntilSaid(const std::string& name, const std::string& text) const {
    for (int waited = 0; waited < kJoinMs; waited += 200) {
      if (Said(name).find(text) != std::string::npos) return true;
      testsupport::WaitForFileText("/dev/null", "never", 200);
    }
    return false;
  }

  struct Member {
    std::string name, display;
    std::unique_ptr<testsupport::ChildProcess> program;
    std::string window;
  };
  // Both members join room 801 of the meeting of `config` by number, each on its display
  // with its virtual camera and `extra`; once each lists both, each member's window is
  // the one top-level window of its display (the meeting window), of *width x *height.
  void JoinBoth(Member (&members)[2], const std::string& config, const std::vector<std::string>& extra, int* width,
                int* height);

  testsupport::TempDir dir;
  testsupport::XvfbServer xvfb{"1280x800x24"};
};

TEST_F(ProgramOnLocalMeeting, ItReachesTheLoginWindowAndTwoGuestsJoiningByNumberAreTwoMembers) {
  ASSERT_FALSE(xvfb.display().empty());
  Meeting meeting(dir);
  ASSERT_FALSE(meeting.fields.empty()) << meeting.Printed();
  const std::string config = meeting.fields["config"];
  {
    const std::string out = dir / "launch.out";
    testsupport::ChildProcess launch(Command("launch", {"--config", config, "--exit-after-launch"}), out);
    ASSERT_EQ(launch.Wait(kJoinMs), 0) << testsupport::ReadFile(out);
    EXPECT_NE(testsupport::ReadFile(out).find("login window shown"), std::string::npos) << testsupport::ReadFile(out);
  }
  // A guest's join by number: the room's link, with no server of its own, goes to the
  // file's meeting server; the room's media login at the access point is its entry. A
  // number the meeting does not have is refused at the front (20401) and enters nothing.
  std::vector<std::unique_ptr<testsupport::ChildProcess>> guests;
  testsupport::ChildProcess lost(Command("Dave", {"--config", config, "corvalink://roomID(999)nickName(Dave)"}),
                                 dir / "Dave.out");
  ASSERT_TRUE(WaitUntilSaid("Dave", "OnFrontRoomLoginRep Result:20401")) << Said("Dave").substr(0, 4000);
  for (const char* name : {"Bob", "Carol"})
    guests.push_back(std::make_unique<testsupport::ChildProcess>(
        Command(name, {"--config", config, "corvalink://roomID(801)nickName(" + std::string(name) + ")"}),
        dir / (std::string(name) + ".out")));
  for (int waited = 0; waited < kJoinMs && meeting.Count("entered room 801") < 2; waited += 200)
    testsupport::WaitForFileText("/dev/null", "never", 200);
  ASSERT_EQ(meeting.Count("entered room 801"), 2u) << "Dave stays out"
      << meeting.Printed() << testsupport::ReadFile(dir / "Bob.out").substr(0, 4000);
  std::istringstream lines(meeting.Printed());
  std::vector<std::string> users;
  for (std::string line; std::getline(lines, line);)
    if (line.find("entered room 801") != std::string::npos) users.push_back(line);
  EXPECT_NE(users[0], users[1]) << "each guest is a member of its own";
  for (auto& guest : guests) EXPECT_EQ(guest->Wait(0), -1) << "still in the meeting";
  // The servers' debug lines go to localmeeting's log file; its terminal is the person's.
  EXPECT_EQ(meeting.Printed().find("setBitrate bPacedCtr"), std::string::npos) << meeting.Printed();
  std::string logged;
  for (const auto& entry : fs::recursive_directory_iterator(dir / "servers"))
    if (entry.path().filename().string().rfind("localmeeting-", 0) == 0 && entry.path().extension() == ".log")
      logged += testsupport::ReadFile(entry.path());
  EXPECT_NE(logged.find("setBitrate bPacedCtr"), std::string::npos) << "not in the log:\n" << logged.substr(0, 4000);
}

// Each member list names both members, the person's own row too: the room login's
// reply gives the member the name it joined with, escaped as it must be in its XML.
TEST_F(ProgramOnLocalMeeting, EachMemberListNamesBothMembersItsOwnRowToo) {
  ASSERT_FALSE(xvfb.display().empty());
  Meeting meeting(dir);
  ASSERT_FALSE(meeting.fields.empty()) << meeting.Printed();
  const std::vector<std::string> names = {"Hana", "Zo\u00eb & <Co>"};
  std::vector<std::unique_ptr<testsupport::ChildProcess>> members;
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string run = "member" + std::to_string(i);
    members.push_back(std::make_unique<testsupport::ChildProcess>(
        Command(run, {"--config", meeting.fields["config"], "--join", "801", "--name", names[i], "--leave-after", "8"}),
        dir / (run + ".out")));
    // One after the other: the second finds the first in the room.
    for (int waited = 0; waited < kJoinMs && meeting.Count("entered room 801") < i + 1; waited += 200)
      testsupport::WaitForFileText("/dev/null", "never", 200);
  }
  ASSERT_EQ(meeting.Count("entered room 801"), 2u) << meeting.Printed();
  for (auto& member : members) EXPECT_EQ(member->Wait(kJoinMs), 0);
  const std::string first = testsupport::ReadFile(dir / "member0.out"), second = testsupport::ReadFile(dir / "member1.out");
  EXPECT_NE(first.find("members: Hana (you), " + names[1] + "\n"), std::string::npos) << first;
  const bool both = second.find("members: " + names[1] + " (you), Hana\n") != std::string::npos ||
                    second.find("members: Hana, " + names[1] + " (you)\n") != std::string::npos;
  EXPECT_TRUE(both) << second;
}

// A room the meeting does not have, joined from the command line: the person reads the
// alert's own words on the terminal, not a key or a code.
TEST_F(ProgramOnLocalMeeting, AnUnknownRoomIsToldInTheAlertsWords) {
  ASSERT_FALSE(xvfb.display().empty());
  Meeting meeting(dir);
  ASSERT_FALSE(meeting.fields.empty()) << meeting.Printed();
  testsupport::ChildProcess lost(Command("Gina", {"--config", meeting.fields["config"], "--join", "999", "--name", "Gina"}),
                                 dir / "Gina.out");
  ASSERT_TRUE(WaitUntilSaid("Gina", "OnFrontRoomLoginRep Result:20401")) << Said("Gina").substr(0, 4000);
  // The alert is told at the driver's next tick; the terminal's lines are all there once
  // the program has ended.
  testsupport::WaitForFileText("/dev/null", "never", 1500);
  lost.Signal(SIGTERM);
  lost.Wait(10000);
  const std::string said = testsupport::ReadFile(dir / "Gina.out");
  EXPECT_NE(said.find("error: There is no meeting room with this number.\n"), std::string::npos) << said;
  EXPECT_EQ(meeting.Count("entered room"), 0u) << meeting.Printed();
}

// The --stats lines' seconds in which the other's camera and microphone both arrived.
int SecondsReceivingBoth(const std::string& said) {
  int seconds = 0;
  for (size_t at = said.find("stats: video "); at != std::string::npos; at = said.find("stats: video ", at + 1)) {
    int frames = 0, videoKbps = 0, audioKbps = 0;
    if (std::sscanf(said.c_str() + at, "stats: video %d frames/s %d kbps, audio %d kbps", &frames, &videoKbps,
                    &audioKbps) != 3)
      continue;
    seconds += frames > 0 && audioKbps > 0;
  }
  return seconds;
}

// Every member of a local meeting publishes its camera and its microphone, the one alone
// in the room as well as the one who enters later, and each keeps receiving both of the
// other's once its meeting has started.
TEST_F(ProgramOnLocalMeeting, TheFirstMemberAndTheOneWhoEntersLaterEachSeeAndHearTheOther) {
  ASSERT_FALSE(xvfb.display().empty());
  Meeting meeting(dir);
  ASSERT_FALSE(meeting.fields.empty()) << meeting.Printed();
  const std::string speech = dir / "speech.wav";
  testsupport::Shell("espeak-ng -s 150 -w '" + speech + "' 'One two three four five six seven eight nine ten'");
  ASSERT_TRUE(fs::exists(speech));
  // Each leaves by itself: its lines reach the file when it ends.
  const auto join = [&](const std::string& name, int seconds) {
    return std::make_unique<testsupport::ChildProcess>(
        Command(name, {"--config", meeting.fields["config"], "--join", "801", "--name", name, "--virtual-camera",
                       "--mic-file", speech, "--stats", "--leave-after", std::to_string(seconds)}),
        dir / (name + ".out"));
  };
  auto first = join("Erin", 25);
  for (int waited = 0; waited < kJoinMs && meeting.Count("entered room 801") < 1; waited += 200)
    testsupport::WaitForFileText("/dev/null", "never", 200);
  ASSERT_EQ(meeting.Count("entered room 801"), 1u) << meeting.Printed() << Said("Erin").substr(0, 4000);
  auto later = join("Frank", 12);
  EXPECT_EQ(later->Wait(kJoinMs), 0) << Said("Frank").substr(0, 4000);
  EXPECT_EQ(first->Wait(kJoinMs), 0) << Said("Erin").substr(0, 4000);
  const std::string atFrank = testsupport::ReadFile(dir / "Frank.out"), atErin = testsupport::ReadFile(dir / "Erin.out");
  EXPECT_GE(SecondsReceivingBoth(atFrank), 5) << "the first member's camera and microphone at the later one\n"
                                              << atFrank;
  EXPECT_GE(SecondsReceivingBoth(atErin), 5) << "the later member's camera and microphone at the first\n" << atErin;
  // The cameras go through the stream server's relay, which asks a camera already sending
  // for a key frame when the later member subscribes to it, rather than leaving the later
  // one to wait for the next periodic key frame.
  std::string relayed;
  std::error_code failed;
  for (const auto& entry : fs::recursive_directory_iterator(dir / "servers", failed))
    if (entry.is_regular_file() && entry.path().filename().string().rfind("AVQuality", 0) == 0)
      relayed += testsupport::ReadFile(entry.path().string());
  EXPECT_NE(relayed.find("CAVQosServer::OnTimer write keyrequest to:"), std::string::npos)
      << "the servers' QoS log:\n" << relayed.substr(0, 4000);
}

// The steady-clock microseconds a member's dump told at its end: when its speaker took
// the first sample of audio.wav ("sound") or its microphone its first ("microphone"); 0
// when it told none.
int64_t DumpMoment(const std::string& said, const std::string& which) {
  const size_t at = said.find("dump: sound from ");
  long long sound = 0, microphone = 0;
  if (at == std::string::npos ||
      std::sscanf(said.c_str() + at, "dump: sound from %lld us, microphone from %lld us", &sound, &microphone) != 2)
    return 0;
  return which == "sound" ? sound : microphone;
}

// What one member wrote with --dump-received, against the other's virtual camera and
// speech file: every video file, at whatever size the sender fitted its picture to, frame
// by frame against the sent picture of its number at that size; the played sound window
// by window against the other's looped speech, on the clock both dumps told, after the
// echo canceller's first seconds.
void ExpectReceivedAsSent(const std::string& folder, const std::string& speech, int64_t receivedFromUs,
                          int64_t sentFromUs, double psnr, double correlation, double delayMs) {
  SCOPED_TRACE(folder);
  size_t compared = 0;
  std::error_code failed;
  for (const auto& entry : fs::directory_iterator(folder, failed)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("video-", 0) != 0 || entry.path().extension() != ".y4m") continue;
    testsupport::Y4mVideo video;
    std::string error;
    ASSERT_TRUE(testsupport::ReadY4m(entry.path().string(), &video, &error)) << error;
    const testsupport::VideoMatch match = testsupport::MatchReceivedVideo(video);
    std::printf("%s: %dx%d, %zu of %zu pictures numbered, worst %.1f dB, mean %.1f dB\n", entry.path().c_str(),
                video.width, video.height, match.numbered, match.frames, match.worstPsnr, match.meanPsnr);
    EXPECT_GE(match.numbered, match.frames * 9 / 10) << name << ": pictures whose number could not be read";
    EXPECT_GE(match.worstPsnr, psnr) << name << " " << video.width << "x" << video.height << ", mean "
                                     << match.meanPsnr << " dB";
    compared += match.numbered;
  }
  EXPECT_GE(compared, size_t(5 * corvalinkmac::kVirtualCameraFps)) << "five seconds of the other's camera";
  testsupport::Sound sent, played;
  std::string error;
  ASSERT_TRUE(testsupport::ReadWavFile(speech, &sent, &error)) << error;
  ASSERT_TRUE(testsupport::ReadWavFile(folder + "/audio.wav", &played, &error)) << error;
  ASSERT_TRUE(receivedFromUs > 0 && sentFromUs > 0) << "the dumps' moments";
  const testsupport::SpeechWindows match =
      testsupport::MatchLoopedSpeech(sent, played, double(receivedFromUs - sentFromUs) / 1000, 4000);
  std::string each;
  for (size_t i = 0; i < match.correlations.size(); ++i)
    each += " " + std::to_string(match.correlations[i]).substr(0, 4) + "@" + std::to_string(int(match.delaysMs[i]));
  std::printf("%s: speech median %.2f at %.0f ms over%s\n", folder.c_str(), match.correlation, match.delayMs, each.c_str());
  EXPECT_GE(match.correlations.size(), 5u) << "some windows of sound";
  EXPECT_GE(match.correlation, correlation) << each;
  // On loopback the played speech lags the sent by about 0.26 s: capture blocks framed
  // into 20 ms, the canceller's filter bank (60 ms) and denoiser (10 ms), a 40 ms packet,
  // the receive buffer's start delay and the playout's 90 ms lead. What reaches the
  // receive buffer at once at the start stays as delay: a backlog (0.86 s, shed 40 ms
  // each 2 s), or the first group held for its repairs by a member who joined inside it
  // (0.33 to 0.46 s in all).
  EXPECT_LT(match.delayMs, delayMs) << each;
}

// Two members each send the virtual camera's picture and speech from a file and write
// what they receive (--dump-received): each received picture matches the sent one of
// its number at its size, and the played sound holds the other's speech.
TEST_F(ProgramOnLocalMeeting, EachReceivesThePictureAndSpeechTheOtherSent) {
  ASSERT_FALSE(xvfb.display().empty());
  Meeting meeting(dir);
  ASSERT_FALSE(meeting.fields.empty()) << meeting.Printed();
  const std::string speech = dir / "speech.wav";
  ASSERT_EQ(testsupport::Shell("espeak-ng -s 150 -w '" + speech + "' 'One two three four five six seven eight nine ten'"), 0);
  // Each says its own words: with the same sentence both ways an echo canceller takes
  // the one's speech for the echo of the other's, and the match may find either.
  const std::string otherSpeech = dir / "other-speech.wav";
  ASSERT_EQ(testsupport::Shell("espeak-ng -s 150 -w '" + otherSpeech +
                               "' 'Alpha bravo charlie delta echo foxtrot golf hotel india juliet'"),
            0);
  std::vector<std::unique_ptr<testsupport::ChildProcess>> members;
  for (const std::string name : {"Ines", "Jon"}) {
    const std::vector<std::string> args = {"--config", meeting.fields["config"], "--join", "801", "--name", name,
                                           "--virtual-camera", "--mic-file", name == "Jon" ? otherSpeech : speech,
                                           "--stats", "--leave-after", "24",
                                           "--dump-received", dir / (name + "-received")};
    members.push_back(std::make_unique<testsupport::ChildProcess>(Command(name, args), dir / (name + ".out")));
    for (int waited = 0; waited < kJoinMs && meeting.Count("entered room 801") < members.size(); waited += 200)
      testsupport::WaitForFileText("/dev/null", "never", 200);
  }
  ASSERT_EQ(meeting.Count("entered room 801"), 2u) << meeting.Printed();
  for (auto& member : members) EXPECT_EQ(member->Wait(kJoinMs), 0);
  for (const std::string name : {"Ines", "Jon"})
    EXPECT_GE(SecondsReceivingBoth(testsupport::ReadFile(dir / (name + ".out"))), 5) << Said(name).substr(0, 4000);
  // The dumps' moments are in their logs.
  const std::string atInes = Said("Ines"), atJon = Said("Jon");
  ExpectReceivedAsSent(dir / "Ines-received", otherSpeech, DumpMoment(atInes, "sound"), DumpMoment(atJon, "microphone"),
                       30, 0.8, 300);
  ExpectReceivedAsSent(dir / "Jon-received", speech, DumpMoment(atJon, "sound"), DumpMoment(atInes, "microphone"), 30,
                       0.8, 300);
}

// A shell line on a display, its output in `out`; its status.
int OnDisplay(const std::string& display, const std::string& line, const std::string& out) {
  // The tools read their arguments in a UTF-8 locale.
  return testsupport::Shell("DISPLAY=" + display + " LC_ALL=C.UTF-8 timeout 20 sh -c '" + line + "' > '" + out + "' 2>&1");
}

// The one viewable window of that size on the display, or "".
std::string WindowOfSize(const std::string& display, int width, int height, const std::string& scratch) {
  for (int waited = 0; waited < kJoinMs; waited += 300) {
    const std::string size = "Width: " + std::to_string(width) + ".*Height: " + std::to_string(height);
    OnDisplay(display,
              "for w in $(xdotool search --onlyvisible --name \"\"); do xwininfo -id $w | tr \"\\n\" \" \" | "
              "grep -q \"" + size + "\" && echo $w; done",
              scratch);
    std::string id = testsupport::ReadFile(scratch);
    if (!id.empty() && id.find('\n') == id.size() - 1) return id.substr(0, id.size() - 1);
    testsupport::WaitForFileText("/dev/null", "never", 300);
  }
  return "";
}

// Two members, each on a display of its own, join room 801 through their login windows
// as a person does: the join choice, the room number and name typed into their fields,
// camera and microphone ticked, Join. The login window moves by its background: a
// press on a field must edit it, not start a drag.
TEST_F(ProgramOnLocalMeeting, TwoMembersJoinThroughTheirOwnLoginWindows) {
  ASSERT_FALSE(xvfb.display().empty());
  testsupport::XvfbServer second{"1280x800x24"};
  ASSERT_FALSE(second.display().empty());
  localmeetingtest::LoginWindowPlaces places;
  std::string error;
  ASSERT_TRUE(localmeetingtest::ReadLoginWindowPlaces(&places, &error)) << error;
  Meeting meeting(dir);
  ASSERT_FALSE(meeting.fields.empty()) << meeting.Printed();
  const std::string speech = dir / "speech.wav";
  ASSERT_EQ(testsupport::Shell("espeak-ng -s 150 -w '" + speech + "' 'One two three four five six seven eight nine ten'"), 0);
  Member members[] = {{"Lena", xvfb.display(), nullptr, ""}, {"Mats", second.display(), nullptr, ""}};
  for (Member& m : members) {
    m.program = std::make_unique<testsupport::ChildProcess>(
        Command(m.name, {"--config", meeting.fields["config"], "--virtual-camera", "--mic-file", speech, "--stats"},
                m.display),
        dir / (m.name + ".out"));
    m.window = WindowOfSize(m.display, places.width, places.height, dir / (m.name + "-windows.txt"));
    ASSERT_FALSE(m.window.empty()) << "the login window of " << m.name << "\n" << Said(m.name).substr(0, 4000);
  }
  const auto click = [&](const Member& m, localmeetingtest::Place at) {
    return OnDisplay(m.display,
                     "xdotool mousemove --window " + m.window + " " + std::to_string(at.x) + " " + std::to_string(at.y) +
                         " click 1 && sleep 0.3",
                     dir / "xdotool.txt") == 0;
  };
  const auto type = [&](const Member& m, const std::string& text) {
    return OnDisplay(m.display, "xdotool windowfocus --sync " + m.window + " && xdotool type --delay 40 \"" + text + "\" && sleep 0.3",
                     dir / "xdotool.txt") == 0;
  };
  for (Member& m : members) {
    SCOPED_TRACE(m.name);
    ASSERT_TRUE(click(m, places.joinChoice)) << testsupport::ReadFile(dir / "xdotool.txt");
    // The pane fades in; until it has, the entry under it takes no press.
    testsupport::WaitForFileText("/dev/null", "never", 1000);
    ASSERT_TRUE(click(m, places.roomField) && type(m, "801")) << testsupport::ReadFile(dir / "xdotool.txt");
    ASSERT_TRUE(click(m, places.nameField) && type(m, m.name)) << testsupport::ReadFile(dir / "xdotool.txt");
    if (!places.cameraOn) {
      ASSERT_TRUE(click(m, places.cameraBox));
    }
    if (!places.microphoneOn) {
      ASSERT_TRUE(click(m, places.microphoneBox));
    }
    OnDisplay(m.display, "import -window root " + (dir / (m.name + "-join.png")), dir / "import.txt");
    if (const char* keep = std::getenv("CORVA_KEEP_PICTURES"); keep && *keep)
      fs::copy_file(dir / (m.name + "-join.png"), std::string(keep) + "-" + m.name + "-join.png",
                    fs::copy_options::overwrite_existing);
    ASSERT_TRUE(click(m, places.joinButton));
    ASSERT_TRUE(WaitUntilSaid(m.name, "joined room 801 with ")) << Said(m.name).substr(0, 4000);
  }
  // Each member list names both, the person's own row first.
  EXPECT_TRUE(WaitUntilSaid("Lena", "members: Lena (you), Mats\n")) << testsupport::ReadFile(dir / "Lena.out");
  EXPECT_TRUE(WaitUntilSaid("Mats", "members: Mats (you), Lena\n")) << testsupport::ReadFile(dir / "Mats.out");
  for (Member& m : members) {
    m.program->Signal(SIGTERM);
    m.program->Wait(15000);
  }
}

// The top-level windows on a display that are shown, as "id width height" lines.
std::vector<std::string> ShownTopWindows(const std::string& display, const std::string& scratch) {
  OnDisplay(display,
            "for w in $(xwininfo -root -children | grep -o \"^ *0x[0-9a-f]*\"); do i=$(xwininfo -id $w); "
            "echo \"$i\" | grep -q IsViewable && echo $w $(echo \"$i\" | sed -n \"s/.*Width: //p\") "
            "$(echo \"$i\" | sed -n \"s/.*Height: //p\"); done",
            scratch);
  std::vector<std::string> lines;
  std::istringstream in(testsupport::ReadFile(scratch));
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}

using localmeetingtest::EnteredUsers;

void ProgramOnLocalMeeting::JoinBoth(Member (&members)[2], const std::string& config,
                                     const std::vector<std::string>& extra, int* width, int* height) {
  for (Member& m : members) {
    std::vector<std::string> args{"--config", config, "--join", "801", "--name", m.name, "--virtual-camera"};
    args.insert(args.end(), extra.begin(), extra.end());
    m.program = std::make_unique<testsupport::ChildProcess>(Command(m.name, args, m.display), dir / (m.name + ".out"));
    ASSERT_TRUE(WaitUntilSaid(m.name, "joined room 801 with ")) << Said(m.name).substr(0, 4000);
  }
  const std::string& a = members[0].name;
  const std::string& b = members[1].name;
  ASSERT_TRUE(WaitUntilSaid(a, "members: " + a + " (you), " + b + "\n")) << testsupport::ReadFile(dir / (a + ".out"));
  ASSERT_TRUE(WaitUntilSaid(b, "members: " + b + " (you), " + a + "\n")) << testsupport::ReadFile(dir / (b + ".out"));
  // Each display shows one top-level window now, the meeting window.
  for (Member& m : members) {
    const std::vector<std::string> shown = ShownTopWindows(m.display, dir / (m.name + "-windows.txt"));
    ASSERT_EQ(shown.size(), 1u) << testsupport::ReadFile(dir / (m.name + "-windows.txt"));
    std::istringstream words(shown[0]);
    words >> m.window >> *width >> *height;
  }
}

// Two members, each on a display of its own, in the meeting window as a person uses
// it: one clicks the toolbar's microphone and the other is told that member's sound
// stopped; the other clicks Leave and the Leave of the question it asks, and the first
// one's list loses it. The places come from the meeting window and the question built
// headless at the live window's size.
TEST_F(ProgramOnLocalMeeting, AMemberMutedInItsWindowAndOneWhoLeavesThroughItAreSeenByTheOther) {
  ASSERT_FALSE(xvfb.display().empty());
  testsupport::XvfbServer second{"1280x800x24"};
  ASSERT_FALSE(second.display().empty());
  Meeting meeting(dir);
  ASSERT_FALSE(meeting.fields.empty()) << meeting.Printed();
  const std::string speech = dir / "speech.wav";
  ASSERT_EQ(testsupport::Shell("espeak-ng -s 150 -w '" + speech + "' 'One two three four five six seven eight nine ten'"), 0);
  Member members[] = {{"Pia", xvfb.display(), nullptr, ""}, {"Quin", second.display(), nullptr, ""}};
  int width = 0, height = 0;
  ASSERT_NO_FATAL_FAILURE(JoinBoth(members, meeting.fields["config"], {"--mic-file", speech}, &width, &height));
  const std::vector<std::string> users = EnteredUsers(meeting.Printed());
  ASSERT_EQ(users.size(), 2u) << meeting.Printed();
  localmeetingtest::MeetingWindowPlaces places;
  std::string error;
  ASSERT_TRUE(localmeetingtest::ReadMeetingWindowPlaces(width, height, &places, &error)) << error;
  const auto click = [&](const std::string& display, const std::string& window, localmeetingtest::Place at) {
    return OnDisplay(display,
                     "xdotool mousemove --window " + window + " " + std::to_string(at.x) + " " + std::to_string(at.y) +
                         " click 1 && sleep 0.3",
                     dir / "xdotool.txt") == 0;
  };
  const auto keep = [&](const Member& m, const std::string& what) {
    const std::string png = dir / (m.name + "-" + what + ".png");
    OnDisplay(m.display, "import -window root " + png, dir / "import.txt");
    if (const char* folder = std::getenv("CORVA_KEEP_PICTURES"); folder && *folder)
      fs::copy_file(png, std::string(folder) + "-" + m.name + "-" + what + ".png", fs::copy_options::overwrite_existing);
  };
  // Pia stops her microphone; Quin's meeting is told her sound stopped.
  ASSERT_TRUE(click(members[0].display, members[0].window, places.microphone)) << testsupport::ReadFile(dir / "xdotool.txt");
  const std::string muted = "OnUserAudioState,UserID = " + users[0] + ",HasAudio = 1,MediaID = 0,State = 0.";
  EXPECT_TRUE(WaitUntilSaid("Quin", muted)) << "Pia's microphone off at Quin";
  keep(members[0], "muted");
  keep(members[1], "other-muted");
  // Quin leaves through the toolbar and the question's Leave.
  ASSERT_TRUE(click(members[1].display, members[1].window, places.leave)) << testsupport::ReadFile(dir / "xdotool.txt");
  std::string question;
  for (int waited = 0; waited < 10000 && question.empty(); waited += 300) {
    for (const std::string& line : ShownTopWindows(members[1].display, dir / "Quin-windows.txt")) {
      std::istringstream words(line);
      std::string id;
      int w = 0, h = 0;
      words >> id >> w >> h;
      if (w == places.questionWidth && h == places.questionHeight) question = id;
    }
    if (question.empty()) testsupport::WaitForFileText("/dev/null", "never", 300);
  }
  keep(members[1], "question");
  ASSERT_FALSE(question.empty()) << "the leave question at Quin: " << testsupport::ReadFile(dir / "Quin-windows.txt");
  ASSERT_TRUE(click(members[1].display, question, places.questionLeave)) << testsupport::ReadFile(dir / "xdotool.txt");
  EXPECT_TRUE(WaitUntilSaid("Quin", "left\n")) << testsupport::ReadFile(dir / "Quin.out");
  EXPECT_TRUE(WaitUntilSaid("Pia", "participants in room 801: 1\nmembers: Pia (you)\n"))
      << testsupport::ReadFile(dir / "Pia.out");
  keep(members[0], "other-left");
  for (Member& m : members) {
    m.program->Signal(SIGTERM);
    m.program->Wait(15000);
  }
}

// The chat lines a member's terminal told, in order.
std::vector<std::string> ChatLines(const std::string& said) {
  std::vector<std::string> lines;
  std::istringstream in(said);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("chat:", 0) == 0) lines.push_back(line);
  return lines;
}

// Two members, each on a display of its own: one clicks its chat's message input, types
// and presses Return; its own chat view shows the line, and the other's shows it as
// that member's. The meeting window moves by its background: the press must give the
// input the keyboard, not start a drag.
TEST_F(ProgramOnLocalMeeting, AMemberTypesInItsChatAndPressesReturnAndTheOtherShowsTheMessage) {
  ASSERT_FALSE(xvfb.display().empty());
  testsupport::XvfbServer second{"1280x800x24"};
  ASSERT_FALSE(second.display().empty());
  Meeting meeting(dir);
  ASSERT_FALSE(meeting.fields.empty()) << meeting.Printed();
  Member members[] = {{"Ria", xvfb.display(), nullptr, ""}, {"Sol", second.display(), nullptr, ""}};
  int width = 0, height = 0;
  ASSERT_NO_FATAL_FAILURE(JoinBoth(members, meeting.fields["config"], {}, &width, &height));
  localmeetingtest::MeetingWindowPlaces places;
  std::string error;
  ASSERT_TRUE(localmeetingtest::ReadMeetingWindowPlaces(width, height, &places, &error)) << error;
  const Member& ria = members[0];
  ASSERT_EQ(OnDisplay(ria.display,
                      "xdotool mousemove --window " + ria.window + " " + std::to_string(places.chatInput.x) + " " +
                          std::to_string(places.chatInput.y) + " click 1 && sleep 0.3 && xdotool type --delay 40 Hello && "
                          "sleep 0.3",
                      dir / "xdotool.txt"),
            0)
      << testsupport::ReadFile(dir / "xdotool.txt");
  const auto keep = [&](const Member& m, const std::string& what) {
    const std::string png = dir / (m.name + "-" + what + ".png");
    OnDisplay(m.display, "import -window root " + png, dir / "import.txt");
    if (const char* folder = std::getenv("CORVA_KEEP_PICTURES"); folder && *folder)
      fs::copy_file(png, std::string(folder) + "-" + m.name + "-" + what + ".png", fs::copy_options::overwrite_existing);
  };
  keep(ria, "chat-typed");
  // The pixels of the member's display near a colour inside its transcript's rectangle,
  // placed where the window stands on the display (its top may lie above the screen).
  const auto TranscriptInk = [&](const Member& m, const std::string& what, uint32_t rgb, int tolerance) {
    const std::string png = dir / (m.name + "-" + what + "-display.png"), at = dir / (m.name + "-at.txt");
    OnDisplay(m.display, "import -window root " + png, dir / "import.txt");
    OnDisplay(m.display, "xwininfo -id " + m.window + " | sed -n \"s/.*Absolute upper-left [XY]: *//p\" | tr \"\\n\" \" \"", at);
    if (const char* folder = std::getenv("CORVA_KEEP_PICTURES"); folder && *folder)
      fs::copy_file(png, std::string(folder) + "-" + m.name + "-" + what + "-display.png", fs::copy_options::overwrite_existing);
    int left = 0, top = 0;
    testsupport::PngPicture picture(png);
    if (!picture.ok() || std::sscanf(testsupport::ReadFile(at).c_str(), "%d %d", &left, &top) != 2) return -1;
    const localmeetingtest::Area& a = places.transcript;
    int count = 0;
    for (int y = std::max(0, top + a.y); y < std::min(picture.height(), top + a.y + a.height); ++y)
      for (int x = std::max(0, left + a.x); x < std::min(picture.width(), left + a.x + a.width); ++x)
        count += testsupport::ChannelDistance(picture.at(x, y), rgb) <= tolerance;
    return count;
  };
  const int solLinksBefore = TranscriptInk(members[1], "before", 0x41516C, 8);
  ASSERT_EQ(OnDisplay(ria.display, "xdotool key Return && sleep 0.3", dir / "xdotool.txt"), 0)
      << testsupport::ReadFile(dir / "xdotool.txt");
  EXPECT_TRUE(WaitUntilSaid("Sol", "says: Hello [")) << testsupport::ReadFile(dir / "Sol.out");
  keep(ria, "chat-sent");
  keep(members[1], "chat-received");
  const std::vector<std::string> atSol = ChatLines(testsupport::ReadFile(dir / "Sol.out"));
  ASSERT_EQ(atSol.size(), 1u) << testsupport::ReadFile(dir / "Sol.out");
  EXPECT_EQ(atSol[0].find("chat: Ria to Everyone says: Hello ["), 0u) << atSol[0];
  const std::vector<std::string> atRia = ChatLines(testsupport::ReadFile(dir / "Ria.out"));
  ASSERT_EQ(atRia.size(), 1u) << "shown once, not again at the room's echo\n" << testsupport::ReadFile(dir / "Ria.out");
  EXPECT_EQ(atRia[0].find("chat: Me to Everyone says: Hello ["), 0u) << atRia[0];
  // Each one's transcript shows the line: the name links' colour and the text's ink
  // inside the rectangle the transcript has in the program's own layout; Sol's held no
  // link before.
  const localmeetingtest::Area& area = places.transcript;
  for (const Member* m : {&members[1], &members[0]}) {
    SCOPED_TRACE(m->name + "'s transcript at " + std::to_string(area.x) + "," + std::to_string(area.y) + " " +
                 std::to_string(area.width) + "x" + std::to_string(area.height));
    EXPECT_GT(TranscriptInk(*m, "shown", 0x41516C, 8), 20) << "the name links' colour in the transcript";
    EXPECT_GT(TranscriptInk(*m, "shown", 0x000000, 60), 40) << "the line's text in the transcript";
  }
  EXPECT_TRUE(solLinksBefore >= 0 && solLinksBefore < 5) << solLinksBefore << " in Sol's transcript before the line";
  for (Member& m : members) {
    m.program->Signal(SIGTERM);
    m.program->Wait(15000);
  }
}

// A member opens a board as a person does: the toolbar's Share, the share window's
// Whiteboard and Start; the palette comes up over the board, its rectangle is pressed
// and a rectangle dragged on the page. The other member's display shows the board with
// the rectangle in the palette's green. The places come from the program's own windows
// built headless.
TEST_F(ProgramOnLocalMeeting, AMemberOpensABoardFromShareDrawsWithThePaletteAndTheOtherSeesIt) {
  ASSERT_FALSE(xvfb.display().empty());
  testsupport::XvfbServer second{"1280x800x24"};
  ASSERT_FALSE(second.display().empty());
  Meeting meeting(dir);
  ASSERT_FALSE(meeting.fields.empty()) << meeting.Printed();
  Member members[] = {{"Uma", xvfb.display(), nullptr, ""}, {"Vic", second.display(), nullptr, ""}};
  int width = 0, height = 0;
  ASSERT_NO_FATAL_FAILURE(JoinBoth(members, meeting.fields["config"], {}, &width, &height));
  localmeetingtest::MeetingWindowPlaces places;
  localmeetingtest::BoardPlaces board;
  std::string error;
  ASSERT_TRUE(localmeetingtest::ReadMeetingWindowPlaces(width, height, &places, &error)) << error;
  ASSERT_TRUE(localmeetingtest::ReadBoardPlaces(&board, &error)) << error;
  const Member& uma = members[0];
  const Member& vic = members[1];
  const auto click = [&](const std::string& window, localmeetingtest::Place at) {
    return OnDisplay(uma.display,
                     "xdotool mousemove --window " + window + " " + std::to_string(at.x) + " " + std::to_string(at.y) +
                         " click 1 && sleep 0.5",
                     dir / "xdotool.txt");
  };
  const auto keep = [&](const Member& m, const std::string& what) {
    const std::string png = dir / (m.name + "-" + what + ".png");
    OnDisplay(m.display, "import -window root " + png, dir / "import.txt");
    if (const char* folder = std::getenv("CORVA_KEEP_PICTURES"); folder && *folder)
      fs::copy_file(png, std::string(folder) + "-" + m.name + "-" + what + ".png", fs::copy_options::overwrite_existing);
    return png;
  };
  // The pixels near the palette's green inside the board's part of the member's window,
  // placed where the window stands on its display.
  const auto BoardGreen = [&](const Member& m, const std::string& what) {
    const std::string png = keep(m, what), at = dir / (m.name + "-at.txt");
    OnDisplay(m.display, "xwininfo -id " + m.window + " | sed -n \"s/.*Absolute upper-left [XY]: *//p\" | tr \"\\n\" \" \"", at);
    int left = 0, top = 0;
    testsupport::PngPicture picture(png);
    if (!picture.ok() || std::sscanf(testsupport::ReadFile(at).c_str(), "%d %d", &left, &top) != 2) return -1;
    int count = 0;
    for (int y = std::max(0, top + 200); y < std::min(picture.height(), top + 600); ++y)
      for (int x = std::max(0, left + 200); x < std::min(picture.width(), left + 650); ++x)
        count += testsupport::ChannelDistance(picture.at(x, y), 0x00FF00) <= 40;
    return count;
  };
  const int before = BoardGreen(vic, "before");

  ASSERT_EQ(click(uma.window, places.share), 0) << testsupport::ReadFile(dir / "xdotool.txt");
  const std::string shareWindow = WindowOfSize(uma.display, board.shareWidth, board.shareHeight, dir / "share.txt");
  keep(uma, "share-clicked");
  ASSERT_FALSE(shareWindow.empty()) << "no share window of " << board.shareWidth << "x" << board.shareHeight << ": "
                                    << testsupport::ReadFile(dir / "share.txt") << " share at " << places.share.x << ","
                                    << places.share.y << " in " << width << "x" << height;
  ASSERT_EQ(click(shareWindow, board.whiteboard), 0) << testsupport::ReadFile(dir / "xdotool.txt");
  ASSERT_EQ(click(shareWindow, board.start), 0) << testsupport::ReadFile(dir / "xdotool.txt");
  const std::string palette = WindowOfSize(uma.display, board.paletteWidth, board.paletteHeight, dir / "palette.txt");
  keep(uma, "board-opened");
  ASSERT_FALSE(palette.empty()) << "no palette of " << board.paletteWidth << "x" << board.paletteHeight;
  ASSERT_EQ(click(palette, board.rectangle), 0) << testsupport::ReadFile(dir / "xdotool.txt");
  std::string drag = "xdotool mousemove --window " + uma.window + " 300 260 mousedown 1";
  for (int i = 1; i <= 20; ++i)
    drag += " && sleep 0.03 && xdotool mousemove --window " + uma.window + " " + std::to_string(300 + i * 12) + " " +
            std::to_string(260 + i * 8);
  ASSERT_EQ(OnDisplay(uma.display, drag + " && xdotool mouseup 1 && sleep 0.3", dir / "xdotool.txt"), 0)
      << testsupport::ReadFile(dir / "xdotool.txt");
  int drawn = 0, shown = 0;
  for (int waited = 0; waited < kJoinMs && (drawn < 200 || shown < 200); waited += 500) {
    drawn = BoardGreen(uma, "drawn");
    shown = BoardGreen(vic, "shown");
    testsupport::WaitForFileText("/dev/null", "never", 500);
  }
  EXPECT_GT(drawn, 200) << "the rectangle on the board of the member who drew it";
  EXPECT_GT(shown, 200) << "the rectangle on the other member's board";
  EXPECT_TRUE(before >= 0 && before < 20) << before << " green pixels on the other's board before";
  for (Member& m : members) {
    m.program->Signal(SIGTERM);
    m.program->Wait(15000);
  }
}

// The stand-in's account through a link naming no server: the file's entrance, the
// centre's address list and the front's OAuth token endpoint sign it in (the home window
// is still a placeholder); the launch's posts go to the TLS collector the file names, and
// the artwork is read from the configured bundle.
TEST_F(ProgramOnLocalMeeting, AnAccountSignsInThroughTheStandInsOAuthAndTheCollectorTakesTheLaunch) {
  ASSERT_FALSE(xvfb.display().empty());
  Meeting meeting(dir);
  ASSERT_FALSE(meeting.fields.empty()) << meeting.Printed();
  testsupport::ChildProcess running(
      Command("alice", {"--config", meeting.fields["config"],
                        "corvalink://userName(alice)userPwd(alice-password-1)userType(1)"}),
      dir / "alice.out");
  ASSERT_TRUE(WaitUntilSaid("alice", "home window shown")) << Said("alice").substr(0, 6000);
  const std::string text = Said("alice");
  EXPECT_NE(text.find("UMS: startUrl:" + meeting.fields["collector"] + "/postEvent"), std::string::npos);
  EXPECT_NE(text.find("RET JSON STR = {\"flag\":1"), std::string::npos) << "the collector took the launch";
  EXPECT_EQ(text.find("leads out of the artwork folder"), std::string::npos) << "artwork outside the bundle";
}

TEST_F(ProgramOnLocalMeeting, ABadFileEndsTheStartWithItsReason) {
  testsupport::WriteFile(dir / "bad.conf", "DefaultMeetingHost = 127.0.0.1\nDefaultMeetingPort = 1089\nFrontUrl = x\n");
  const std::string out = dir / "bad.out";
  testsupport::ChildProcess start(Command("bad", {"--config", dir / "bad.conf"}), out);
  EXPECT_EQ(start.Wait(kJoinMs), 2);
  EXPECT_NE(testsupport::ReadFile(out).find("bad.conf:3: unknown key \"FrontUrl\""), std::string::npos)
      << testsupport::ReadFile(out);
  EXPECT_EQ(testsupport::ReadFile(out).find("launched"), std::string::npos);
}

// An access point that tells each client once, in its gateway login's answer, to publish
// its camera and microphone, as a real one does: that answer may reach the client before
// its media engine listens (here when the session thread reads it before the main thread
// has made the engine, as on a machine whose camera takes its time to open), and the
// client still publishes both once it does. GatewayPublishOrder.* makes that order
// certain.
TEST_F(ProgramOnLocalMeeting, APublishOrderThatComesBeforeTheMediaEngineListensIsKept) {
  ASSERT_FALSE(xvfb.display().empty());
  const std::string printed = dir / "localmeeting-once.out", config = dir / "client-once.conf";
  testsupport::ChildProcess servers({"/usr/bin/env", "CORVALINK_HOME=" + (dir / "servers"), LOCALMEETING_PATH,
                                     "--config", config, "--ask-once"},
                                    printed);
  ASSERT_TRUE(testsupport::WaitForFileText(printed, "localmeeting ready ", kStartMs)) << testsupport::ReadFile(printed);
  const std::string speech = dir / "speech.wav";
  testsupport::Shell("espeak-ng -s 150 -w '" + speech + "' 'One two three four five six seven eight nine ten'");
  ASSERT_TRUE(fs::exists(speech));
  const auto join = [&](const std::string& name, int seconds) {
    return std::make_unique<testsupport::ChildProcess>(
        Command(name, {"--config", config, "--join", "801", "--name", name, "--virtual-camera", "--mic-file", speech,
                       "--stats", "--leave-after", std::to_string(seconds)}),
        dir / (name + ".out"));
  };
  auto first = join("Hana", 25);
  ASSERT_TRUE(testsupport::WaitForFileText(printed, "entered room 801", kJoinMs))
      << testsupport::ReadFile(printed) << Said("Hana").substr(0, 4000);
  auto later = join("Ivan", 12);
  EXPECT_EQ(later->Wait(kJoinMs), 0) << Said("Ivan").substr(0, 4000);
  EXPECT_EQ(first->Wait(kJoinMs), 0) << Said("Hana").substr(0, 4000);
  const std::string atIvan = testsupport::ReadFile(dir / "Ivan.out"), atHana = testsupport::ReadFile(dir / "Hana.out");
  EXPECT_GE(SecondsReceivingBoth(atIvan), 5) << "the first member's camera and microphone at the later one\n" << atIvan;
  EXPECT_GE(SecondsReceivingBoth(atHana), 5) << "the later member's camera and microphone at the first\n" << atHana;
}

// Two members in a meeting on Xvfb, each drawing the other's pictures in its tiles, map
// no OpenGL driver: Xvfb offers no direct rendering, so the tiles draw in software. Nor
// do they map WebKitGTK, GTK or WebKit's speech voices (some 25 MB a client): a meeting
// shows no web page, and the web backend is opened with the first one.
TEST_F(ProgramOnLocalMeeting, TwoMembersDrawingEachOthersPicturesMapNoGlDriverOnXvfb) {
  ASSERT_FALSE(xvfb.display().empty());
  Meeting meeting(dir);
  ASSERT_FALSE(meeting.fields.empty()) << meeting.Printed();
  const std::string speech = dir / "speech.wav";
  testsupport::Shell("espeak-ng -s 150 -w '" + speech + "' 'One two three four five six seven eight nine ten'");
  ASSERT_TRUE(fs::exists(speech));
  const auto join = [&](const std::string& name) {
    fs::create_directories(dir / (name + "-dump"));
    return std::make_unique<testsupport::ChildProcess>(
        Command(name, {"--config", meeting.fields["config"], "--join", "801", "--name", name, "--virtual-camera",
                       "--mic-file", speech, "--dump-received", dir / (name + "-dump"), "--leave-after", "20"}),
        dir / (name + ".out"));
  };
  auto first = join("Lena"), second = join("Omar");
  const auto showsPicture = [&](const std::string& name) {
    std::error_code failed;
    for (const auto& entry : fs::directory_iterator(dir / (name + "-dump"), failed))
      if (entry.path().filename().string().rfind("video-", 0) == 0) return true;
    return false;
  };
  for (int waited = 0; waited < kJoinMs && !(showsPicture("Lena") && showsPicture("Omar")); waited += 200)
    testsupport::WaitForFileText("/dev/null", "never", 200);
  ASSERT_TRUE(showsPicture("Lena") && showsPicture("Omar"))
      << meeting.Printed() << Said("Lena").substr(0, 3000) << Said("Omar").substr(0, 3000);
  // A few seconds of pictures drawn, as a person watches them.
  testsupport::WaitForFileText("/dev/null", "never", 3000);
  for (auto* member : {first.get(), second.get()}) {
    ASSERT_EQ(member->Wait(0), -1) << "still in the meeting";
    EXPECT_EQ(testsupport::MappedFilesNamed(member->pid(), {"libwebkit2gtk", "libjavascriptcoregtk", "libgtk-3",
                                                            "libflite"}),
              "");
    EXPECT_EQ(testsupport::MappedFilesNamed(member->pid(), {"libLLVM", "_dri.so", "libgallium", "libvulkan_"}), "");
  }
  EXPECT_EQ(first->Wait(kJoinMs), 0) << Said("Lena").substr(0, 4000);
  EXPECT_EQ(second->Wait(kJoinMs), 0) << Said("Omar").substr(0, 4000);
}

// A Y4M file of the dump: its header's size and the virtual camera's frame number in each
// whole picture (-1 where none reads), read after scaling the luma to the camera's size.
struct DumpedVideo {
  int width = 0, height = 0;
  std::vector<int> numbers;
};
DumpedVideo ReadDumpedVideo(const std::string& bytes) {
  DumpedVideo video;
  const size_t header = bytes.find('\n');
  if (header == std::string::npos || std::sscanf(bytes.c_str(), "YUV4MPEG2 W%d H%d ", &video.width, &video.height) != 2 ||
      video.width <= 0 || video.height <= 0)
    return video;
  const int w = video.width, h = video.height;
  const size_t frameBytes = size_t(w) * h + 2 * size_t((w + 1) / 2) * ((h + 1) / 2);
  const int cw = corvalinkmac::kVirtualCameraWidth, ch = corvalinkmac::kVirtualCameraHeight;
  std::vector<uint8_t> bgra(size_t(cw) * ch * 4);
  for (size_t at = header; at + 7 + frameBytes <= bytes.size() && bytes.compare(at + 1, 6, "FRAME\n") == 0;
       at += 6 + frameBytes) {
    const uint8_t* luma = reinterpret_cast<const uint8_t*>(bytes.data() + at + 7);
    for (int y = 0; y < ch; ++y)
      for (int x = 0; x < cw; ++x) {
        uint8_t* p = &bgra[(size_t(y) * cw + x) * 4];
        p[0] = p[1] = p[2] = luma[size_t(y * h / ch) * w + size_t(x * w / cw)];
      }
    video.numbers.push_back(corvalinkmac::ReadFrameNumber(bgra.data(), cw, ch, cw * 4));
  }
  return video;
}

// Two members of a room whose video size is 640 x 360, each sending the virtual camera,
// which offers only 640 x 360 (as a 16:9 webcam does for the 640 x 480 preset). The one
// who enters later receives the first one's camera at 640 x 360, its numbered frames in
// order, until its own tile (smaller than 320 x 240 in this window) reaches the sender,
// which then fits the picture to the tile, keeping its shape, down to the rule's floor
// of 320 x 240's area: every file of both dumps is such a picture, none the 192 x 144
// of the low preset.
TEST_F(ProgramOnLocalMeeting, TwoMembersSendTheirCameraAtTheRooms640x360UntilATileAsksForLess) {
  ASSERT_FALSE(xvfb.display().empty());
  const std::string printed = dir / "localmeeting-360.out", config = dir / "client-360.conf";
  testsupport::ChildProcess servers({"/usr/bin/env", "CORVALINK_HOME=" + (dir / "servers"), LOCALMEETING_PATH,
                                     "--config", config, "--video", "640x360"},
                                    printed);
  ASSERT_TRUE(testsupport::WaitForFileText(printed, "localmeeting ready ", kStartMs)) << testsupport::ReadFile(printed);
  const std::string speech = dir / "speech.wav";
  testsupport::Shell("espeak-ng -s 150 -w '" + speech + "' 'One two three four five' >/dev/null 2>&1");
  ASSERT_TRUE(fs::exists(speech));
  const auto join = [&](const std::string& name, int seconds) {
    return std::make_unique<testsupport::ChildProcess>(
        Command(name, {"--config", config, "--join", "801", "--name", name, "--virtual-camera", "--mic-file", speech,
                       "--dump-received", dir / (name + ".dump"), "--leave-after", std::to_string(seconds)}),
        dir / (name + ".out"));
  };
  auto first = join("Kim", 16);
  ASSERT_TRUE(testsupport::WaitForFileText(printed, "entered room 801", kJoinMs))
      << testsupport::ReadFile(printed) << Said("Kim").substr(0, 4000);
  auto later = join("Lee", 10);
  EXPECT_EQ(later->Wait(kJoinMs), 0) << Said("Lee").substr(0, 4000);
  EXPECT_EQ(first->Wait(kJoinMs), 0) << Said("Kim").substr(0, 4000);
  for (const char* name : {"Kim", "Lee"}) {
    SCOPED_TRACE(name);
    std::vector<std::string> files;  // video-<user>.y4m, then -2, -3 ... as the size changed
    std::error_code failed;
    for (const auto& entry : fs::directory_iterator(dir / (std::string(name) + ".dump"), failed))
      if (entry.path().extension() == ".y4m") files.push_back(entry.path().string());
    std::sort(files.begin(), files.end(), [](const std::string& a, const std::string& b) {
      return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    ASSERT_FALSE(files.empty()) << "no picture received";
    if (std::string(name) == "Lee") {
      const std::string probed =
          testsupport::ShellOutput("ffprobe -v error -show_entries stream=width,height -of csv=p=0 '" + files[0] + "'");
      EXPECT_EQ(probed, "640,360\n") << files[0];
    }
    for (const std::string& file : files) {
      SCOPED_TRACE(file);
      const DumpedVideo video = ReadDumpedVideo(testsupport::ReadFile(file));
      EXPECT_GE(video.width * video.height, 320 * 240);
      EXPECT_LE(video.width * video.height, 640 * 360);
      EXPECT_NEAR(video.width * 9, video.height * 16, 16 * 8) << video.width << "x" << video.height
                                                              << " keeps the camera's shape";
      // The other's frames, numbered in order; a second of them at least in the first file.
      std::vector<int> read;
      for (int number : video.numbers)
        if (number >= 0) read.push_back(number);
      if (file == files[0]) {
        EXPECT_GE(read.size(), 15u) << "of " << video.numbers.size() << " pictures";
      }
      EXPECT_GE(read.size() * 10, video.numbers.size() * 9) << "a number reads in nine pictures of ten";
      EXPECT_TRUE(std::is_sorted(read.begin(), read.end()));
      if (!read.empty()) {
        EXPECT_GE(read.back() - read.front(), int(read.size()) - 1) << "each a frame of its own";
      }
    }
  }
}

// A room with interpretation: the program's start-up window holds the room behind its
// language sheet until the person presses OK, then the room server gets one
// receive-language command, for the entry shown (the first), and the room is entered.
TEST_F(ProgramOnLocalMeeting, AListenersStartupWindowAsksWhatToHearAndEntersWithTheOneChosen) {
  ASSERT_FALSE(xvfb.display().empty());
  Meeting meeting(dir, {"--interpretation"});
  ASSERT_FALSE(meeting.fields.empty()) << meeting.Printed();
  testsupport::ChildProcess nora(Command("Nora", {"--config", meeting.fields["config"], "--join", "801", "--name", "Nora"}),
                                 dir / "Nora.out");
  const int sheetWidth = int(LanguageViewController::kWidth), sheetHeight = int(LanguageViewController::kHeight);
  const std::string sheet = WindowOfSize(xvfb.display(), sheetWidth, sheetHeight, dir / "windows.txt");
  ASSERT_FALSE(sheet.empty()) << testsupport::ReadFile(dir / "windows.txt") << Said("Nora").substr(0, 4000);
  testsupport::WaitForFileText("/dev/null", "never", 1000);
  EXPECT_EQ(Said("Nora").find("joined room 801 with "), std::string::npos) << "the room waits for the sheet";
  EXPECT_EQ(meeting.Count("hears language"), 0u) << meeting.Printed();
  // The sheet's OK: 100 x 30, 20 points from its right and bottom edges.
  const int okX = sheetWidth - 20 - 50, okY = sheetHeight - 20 - 15;
  ASSERT_EQ(OnDisplay(xvfb.display(),
                      "xdotool mousemove --window " + sheet + " " + std::to_string(okX) + " " + std::to_string(okY) +
                          " click 1 && sleep 0.3",
                      dir / "xdotool.txt"),
            0)
      << testsupport::ReadFile(dir / "xdotool.txt");
  ASSERT_TRUE(WaitUntilSaid("Nora", "joined room 801 with ")) << Said("Nora").substr(0, 4000);
  ASSERT_TRUE(meeting.Shows("hears language", kJoinMs)) << meeting.Printed();
  testsupport::WaitForFileText("/dev/null", "never", 1000);
  const std::vector<std::string> users = EnteredUsers(meeting.Printed());
  ASSERT_EQ(users.size(), 1u) << meeting.Printed();
  EXPECT_EQ(meeting.Count("hears language"), 1u) << meeting.Printed();
  EXPECT_EQ(meeting.Count("localmeeting: user " + users[0] + " hears language zh"), 1u) << meeting.Printed();
  EXPECT_EQ(nora.Wait(0), -1) << "still in the meeting";
}

}  // namespace
