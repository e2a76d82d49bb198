#pragma once
// The whiteboards' and documents' end-to-end fixture: a confserver room whose login names
// a wbtool doc-server and the room's file servers, meetingui as alice (the chair, with
// the data right), corecli as bob; bob's board is a wbtool client run by the test.
#include <cairo.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/FakeFileListServer.h"
#include "tests/support/FakeTransferServer.h"
#include "tests/support/MeetingRoomClients.h"
#include "tests/support/PngPicture.h"
#include "tests/support/RoomFileServers.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFramework.h"
#include "tests/support/XvfbServer.h"

namespace meetingui_boards {

constexpr int kWaitMs = 20000;
constexpr size_t kBob = 1;  // corecli client 5002
constexpr uint16_t kDocApp = 0x5B41, kListApp = 0x5B42, kTransferApp = 0x5B43;

inline std::string Permissions(std::initializer_list<const char*> names) {
  std::string xml = "<Permissions>";
  for (const char* name : names) xml += std::string("<") + name + " val=\"1\"/>";
  return xml + "</Permissions>";
}

class MeetingUiBoards : public ::testing::Test {
 protected:
  void SetUp() override {
    docServer = std::make_unique<testsupport::ChildProcess>(
        std::vector<std::string>{WBTOOL_PATH, "doc-server", "--port", "0", "--app", std::to_string(kDocApp)},
        dir / "doc.out");
    docPort = testsupport::WaitForListeningPort(dir / "doc.out", 10000);
    ASSERT_NE(docPort, 0) << testsupport::ReadFile(dir / "doc.out");
    ASSERT_EQ(testsupport::Shell("mkdir -p '" + (dir / "server") + "' '" + (dir / "peer") + "'"), 0);
    testsupport::FileListScript script;
    script.documentsFolder = DocumentsFolder();
    ASSERT_TRUE(testsupport::StartRoomFileServers(kTransferApp, kListApp, dir / "server", &transfer, &list, &script));
    const std::string room = "<Result val=\"0\"/><RoomInfo><Name val=\"Blue\"/></RoomInfo><WBDoc><AppID val=\"" +
                             std::to_string(kDocApp) + "\"/><Addr val=\"" + DocLink() + "\"/></WBDoc><FilesServer><AppID val=\"" +
                             std::to_string(kListApp) + "\"/><Addr val=\"" + list->AddrLink() + "\"/></FilesServer>";
    const std::string login =
        "6501 compressed,if=UserID:5001 <cmd id=\"6601\" ver=\"3.0\">" + room +
        "<UserInfo><Right val=\"3\"/><Role val=\"chair\"/><DisplayName val=\"alice\"/><DataState val=\"2\"/></UserInfo></cmd>\n"
        "6501 compressed,unless=UserID:5001 <cmd id=\"6601\" ver=\"3.0\">" + room +
        "<UserInfo><Right val=\"1\"/><Role val=\"attendee\"/><DisplayName val=\"bob\"/></UserInfo></cmd>\n"
        "6501 stored <cmd id=\"6631\"><Role><RoleCode val=\"chair\"/>" +
        Permissions({"Audio", "Video", "ViewOthersVideo", "Whiteboard", "CreateWhiteboard", "MarkWhiteboard",
                     "SaveWhiteboard", "ViewParticipant"}) +
        "</Role><Role><RoleCode val=\"attendee\"/>" + Permissions({"Whiteboard", "ViewParticipant"}) +
        "</Role><RoleEnd/></cmd>\n";
    // Alice, the chair, holds the data right; bob is an attendee who manages the room
    // (he may set the roles' permissions).
    const std::string users =
        "user <User><UserID val=\"5001\"/><Right val=\"3\"/><UserLevel val=\"0\"/><Name val=\"alice\"/>"
        "<DisplayName val=\"alice\"/><Role val=\"chair\"/><DataState val=\"2\"/><VNCState val=\"0\"/></User>\n"
        "user <User><UserID val=\"5002\"/><Right val=\"1\"/><UserLevel val=\"0\"/><Name val=\"bob\"/>"
        "<DisplayName val=\"bob\"/><Role val=\"attendee\"/><DataState val=\"0\"/><VNCState val=\"0\"/>"
        "<ManagerState val=\"1\"/></User>\n";
    servers = std::make_unique<testsupport::RoomWithTwoFronts>(dir, users, 2, std::vector<std::string>{}, login);
    ASSERT_TRUE(servers->Listening());
    peers = std::make_unique<testsupport::MeetingClients>(dir, *servers, std::vector<std::string>{CORECLI_PATH, "join"});
    testsupport::WriteFile(dir / "config.xml",
                           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root><ProductID>meetingui</ProductID>"
                           "<FrontSrvAppID>20</FrontSrvAppID><RoomAppID>11</RoomAppID></root>\n");
    std::vector<std::string> command{"/usr/bin/env", "CORVALINK_HOME=" + dir.path(), "HOME=" + dir.path(),
                                     "XDG_CONFIG_HOME=" + (dir / "xdg"), "LANGUAGE=en", "LANG=C.UTF-8", MEETINGUI_PATH,
                                     "--config", dir / "config.xml", "--data", dir / "data", "--link",
                                     "TCP:127.0.0.1:" + std::to_string(servers->frontPorts[0]) + ";", "--room", "801",
                                     "--user", "alice", "--room-files", "--png-dir", dir.path()};
    if (Live()) {
      xvfb = std::make_unique<testsupport::XvfbServer>("1600x1000x24");
      ASSERT_FALSE(xvfb->display().empty());
      command.insert(command.begin() + 1, "DISPLAY=" + xvfb->display());
      command.push_back("--live");
    }
    tool = std::make_unique<testsupport::ChildProcess>(command, testsupport::ChildOptions{dir / "tool.out", false, true});
    ASSERT_TRUE(tool->Started());
    ASSERT_TRUE(Shows("meeting shown")) << Printed() << Room();
  }
  void TearDown() override {
    if (tool) {
      Send("leave");
      if (tool->Wait(kWaitMs) == -1) tool->Signal(SIGKILL);
    }
    if (docServer) docServer->Signal(SIGTERM);
    if (std::getenv("CORVA_KEEP_BOARDS_RUN"))
      testsupport::Shell("rm -rf '" + std::string(std::getenv("CORVA_KEEP_BOARDS_RUN")) + "' && cp -r '" + dir.path() + "' '" +
                         std::getenv("CORVA_KEEP_BOARDS_RUN") + "'");
  }
  // The room's whiteboard-documents folder ("{...}"); none by default.
  virtual std::string DocumentsFolder() const { return ""; }
  // The window on an Xvfb display of its own instead of headless.
  virtual bool Live() const { return false; }
  std::string DocLink() const { return "TCP:127.0.0.1:" + std::to_string(docPort) + ";"; }
  std::string Printed() const { return testsupport::ReadFile(dir / "tool.out"); }
  std::string Room() const { return testsupport::ReadFile(dir / "room.out"); }
  // What meetingui wrote to its log files (the interface's debug lines).
  std::string Logged() const {
    return testsupport::ShellOutput("cat '" + dir.path() + "'/.local/share/Corvalink/log/*/meetingui-*.log 2>/dev/null");
  }
  bool Logs(const std::string& text) const {
    for (int waited = 0; waited < kWaitMs; waited += 100) {
      if (Logged().find(text) != std::string::npos) return true;
      usleep(100 * 1000);
    }
    return false;
  }
  bool Shows(const std::string& text) const { return testsupport::WaitForFileText(dir / "tool.out", text, kWaitMs); }
  // The first line after `from` that matches, or "".
  std::string Line(const std::string& pattern, size_t from = 0) const {
    const std::string printed = Printed().substr(from);
    std::smatch match;
    return std::regex_search(printed, match, std::regex(pattern)) ? match.str(0) : "";
  }
  // Sends the line and waits for the answer that begins with `answer`; the answer line.
  std::string Ask(const std::string& line, const std::string& answer) {
    const size_t from = Printed().size();
    Send(line);
    for (int waited = 0; waited < kWaitMs; waited += 50) {
      const std::string printed = Printed();
      const size_t at = printed.find(answer, from);
      if (at != std::string::npos && printed.find('\n', at) != std::string::npos)
        return printed.substr(at, printed.find('\n', at) - at);
      usleep(50 * 1000);
    }
    return "";
  }
  // The board list, asked until it holds `text` (or the wait ends).
  std::string ListedWith(const std::string& text) {
    std::string listed;
    for (int waited = 0; waited < kWaitMs && listed.find(text) == std::string::npos; waited += 200) {
      listed = AskAll("board list", "board access");
      usleep(200 * 1000);
    }
    return listed;
  }
  // The board list, asked until it no longer holds `text` (or the wait ends).
  std::string ListedWithout(const std::string& text) {
    std::string listed;
    for (int waited = 0; waited < kWaitMs; waited += 200) {
      listed = AskAll("board list", "board access");
      if (listed.find(text) == std::string::npos) break;
      usleep(200 * 1000);
    }
    return listed;
  }
  // The id of the board the list printed with this whole title, or "".
  std::string BoardId(const std::string& title) const {
    const std::string line = Line("board (\\d+) title=" + title + " ");
    return line.empty() ? "" : line.substr(6, line.find(' ', 6) - 6);
  }
  // The line of the board list about the board, or "".
  static std::string BoardLine(const std::string& listed, const std::string& id) {
    const size_t at = listed.find("board " + id + " ");
    return at == std::string::npos ? "" : listed.substr(at, listed.find('\n', at) - at);
  }
  // The object kinds of the board's page, in drawing order.
  std::vector<std::string> Kinds(const std::string& id, int page) {
    const std::string objects = Ask("board objects " + id + " " + std::to_string(page), "board objects");
    std::vector<std::string> kinds;
    const std::regex entry(R"((\d+):(\d+))");
    for (std::sregex_iterator it(objects.begin(), objects.end(), entry), end; it != end; ++it) kinds.push_back((*it)[2]);
    return kinds;
  }
  // Every line of the answers to `line` until the one that begins with `last`.
  std::string AskAll(const std::string& line, const std::string& last) {
    const size_t from = Printed().size();
    if (Ask(line, last).empty()) return "";
    const std::string printed = Printed().substr(from);
    return printed.substr(0, printed.find('\n', printed.find(last)) + 1);
  }
  void Send(const std::string& line) {
    const std::string text = line + "\n";
    ASSERT_EQ(write(tool->in(), text.data(), text.size()), ssize_t(text.size()));
  }
  // Runs bob's board with the script until it is done; what it printed.
  std::string Peer(const std::string& script, const std::string& name, const std::string& extra = "") {
    testsupport::WriteFile(dir / (name + ".txt"), script);
    return testsupport::ShellOutput("HOME='" + (dir / "peer") + "' timeout 90 " + WBTOOL_PATH + " client --doc '" +
                                    DocLink() + "' --doc-app " + std::to_string(kDocApp) + " --files '" + list->AddrLink() +
                                    "' --files-app " + std::to_string(kListApp) + " --user 5002 --folder '" +
                                    (dir / "peer/wb") + "' --dump '" + (dir / (name + ".xml")) + "' --script '" +
                                    (dir / (name + ".txt")) + "' " + extra + " 2>&1");
  }
  std::string XPath(const std::string& file, const std::string& expression) {
    std::string value = testsupport::ShellOutput("xmllint --xpath '" + expression + "' '" + file + "' 2>&1");
    if (!value.empty() && value.back() == '\n') value.pop_back();
    return value;
  }

  testsupport::TempDir dir;
  std::unique_ptr<testsupport::ChildProcess> docServer;
  uint16_t docPort = 0;
  std::unique_ptr<testsupport::FakeTransferServer> transfer;
  std::unique_ptr<testsupport::FakeFileListServer> list;
  std::unique_ptr<testsupport::RoomWithTwoFronts> servers;
  std::unique_ptr<testsupport::MeetingClients> peers;
  std::unique_ptr<testsupport::XvfbServer> xvfb;
  std::unique_ptr<testsupport::ChildProcess> tool;
};

class MeetingUiBoardsLive : public MeetingUiBoards {
 protected:
  bool Live() const override { return true; }
};

}  // namespace meetingui_boards
