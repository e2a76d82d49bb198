// meetingui entering a confserver room with simultaneous interpretation: a listener gets
// the start-up window's language sheet, picks an entry and enters; the receive-language
// commands (6540) the room server received are read with xmllint. An interpreter and a
// room without languages get no sheet.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/MeetingRoomClients.h"
#include "tests/support/TempDir.h"

namespace meetingui_language {
namespace {

// Upper limit in milliseconds for each wait on a tool's output and on its exit.
constexpr int kWaitMs = 30000;

// One interpreter's languages in the room's interpretation table (6641).
struct Interpreter {
  uint32_t user;
  const char* srcCode;
  const char* srcDesc;
  const char* dstCode;
  const char* dstDesc;
};

// The values go into the attributes unescaped, so a code or description must not hold a quote, "<"
// or "&". An empty list still gives a well-formed table that holds only the End element.
std::string TranslateTable(const std::vector<Interpreter>& interpreters) {
  std::string xml = "<cmd id=\"6641\">";
  for (const auto& i : interpreters)
    xml += "<Language><UserID val=\"" + std::to_string(i.user) + "\"/><SrcCode val=\"" + i.srcCode + "\"/><SrcDesc val=\"" +
           i.srcDesc + "\"/><DstCode val=\"" + i.dstCode + "\"/><DstDesc val=\"" + i.dstDesc + "\"/></Language>";
  return xml + "<End/></cmd>";
}

// The room login's answer: interpretation on or off, the table sent before the roles.
std::string LoginLines(bool multiLanguage, const std::vector<Interpreter>& interpreters) {
  std::string lines = "6501 compressed <cmd id=\"6601\" ver=\"3.0\"><Result val=\"0\"/><RoomInfo><Name val=\"Blue\"/>"
                      "<EnableMultiLanguage val=\"" +
                      std::string(multiLanguage ? "1" : "0") + "\"/></RoomInfo></cmd>\n";
  // With interpretation off the interpreters passed in are ignored: the script goes straight from
  // the login answer to the roles.
  if (multiLanguage) lines += "6501 stored " + TranslateTable(interpreters) + "\n";
  return lines + "6501 stored <cmd id=\"6631\"><RoleEnd/></cmd>\n";
}

// The XML texts of the commands the room server received with that id.
std::vector<std::string> Commands(const std::string& serverOutput, const std::string& id) {
  std::vector<std::string> commands;
  std::istringstream in(serverOutput);
  for (std::string line; std::getline(in, line);) {
    // The spaces on both sides make the id match as a whole word, so "6540" does not match a
    // longer number such as 65401.
    if (line.find(" id " + id + " ") == std::string::npos) continue;
    // The text is taken from "<cmd" to the end of the line, so a command has to stand on a single
    // line; a matching line without XML is skipped.
    const size_t xml = line.find("<cmd");
    if (xml != std::string::npos) commands.push_back(line.substr(xml));
  }
  return commands;
}

class MeetingUiLanguageSheet : public ::testing::Test {
 protected:
  // Runs after a failed test too. If StartRoom failed there are no tools and the loop does
  // nothing.
  void TearDown() override {
    for (size_t i = 0; i < tools.size(); ++i) {
      Send(i, "leave");
      tools[i]->Wait(kWaitMs);
    }
  }
  // Must run before StartTool, which reads the config file, home and ports set up here. A failing
  // ASSERT returns only from this function, hence the ASSERT_NO_FATAL_FAILURE around the calls in
  // the tests.
  void StartRoom(bool multiLanguage, const std::vector<Interpreter>& interpreters) {
    testsupport::WriteFile(dir / "config.xml",
                           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root><ProductID>meetingui</ProductID>"
                           "<FrontSrvAppID>20</FrontSrvAppID><RoomAppID>11</RoomAppID></root>\n");
    servers = std::make_unique<testsupport::RoomWithTwoFronts>(dir, "", 2, std::vector<std::string>{},
                                                              LoginLines(multiLanguage, interpreters));
    ASSERT_TRUE(servers->Listening());
  }
  // meetingui through front A (user 5001) or B (5002).
  void StartTool(size_t front) {
    // The number is the start order, not the front. It is read before push_back adds the tool, so
    // the first one writes tool0.out and is index 0 for Send, WaitFor and Printed.
    const std::string name = "tool" + std::to_string(tools.size());
    tools.push_back(std::make_unique<testsupport::ChildProcess>(
        std::vector<std::string>{"/usr/bin/env", servers->home, "HOME=" + dir.path(), "LANGUAGE=en", "LANG=C.UTF-8",
                                 "DISPLAY=", MEETINGUI_PATH, "--config", dir / "config.xml", "--data",
                                 dir / ("data" + std::to_string(tools.size())), "--link",
                                 "TCP:127.0.0.1:" + std::to_string(servers->frontPorts[front]) + ";", "--room", "801",
                                 "--user", "user" + std::to_string(front), "--png-dir", dir.path()},
        testsupport::ChildOptions{dir / (name + ".out"), false, true}));
    ASSERT_TRUE(tools.back()->Started());
  }
  void Send(size_t tool, const std::string& line) {
    const std::string text = line + "\n";
    // The whole line has to go out in one write; a short or failed write fails the test.
    ASSERT_EQ(write(tools[tool]->in(), text.data(), text.size()), ssize_t(text.size()));
  }
  bool WaitFor(size_t tool, const std::string& text) {
    return testsupport::WaitForFileText(dir / ("tool" + std::to_string(tool) + ".out"), text, kWaitMs);
  }
  std::string Printed(size_t tool) const { return testsupport::ReadFile(dir / ("tool" + std::to_string(tool) + ".out")); }
  std::string RoomOutput() const { return testsupport::ReadFile(dir / "room.out"); }
  // The (UserID, Language) of each receive-language command the room server got.
  std::vector<std::string> ReceiveLanguages() {
    std::vector<std::string> sent;
    for (const std::string& xml : Commands(RoomOutput(), "6540")) {
      // One scratch file serves all commands, overwritten each time, since xmllint has finished
      // with it before the next round.
      testsupport::WriteFile(dir / "command.xml", xml);
      std::string answer = testsupport::ShellOutput(
          "xmllint --xpath 'concat(string(//UserID/@val),\" \",string(//Language/@val))' '" + (dir / "command.xml") + "'");
      while (!answer.empty() && answer.back() == '\n') answer.pop_back();
      sent.push_back(answer);
    }
    return sent;
  }

  // Members are destroyed in reverse order: the tools go first, then the servers, and the folder
  // holding their files last.
  testsupport::TempDir dir;
  std::unique_ptr<testsupport::RoomWithTwoFronts> servers;
  std::vector<std::unique_ptr<testsupport::ChildProcess>> tools;
};

// Both interpreters share the source zh, which the sheet lists once: zh, en and fr make three
// entries from four codes.
const std::vector<Interpreter> kInterpreters = {{5002, "zh", "中文", "en", "English"}, {5003, "zh", "中文", "fr", "Français"}};

TEST_F(MeetingUiLanguageSheet, AListenerPicksALanguageOnTheSheetAndEntersTheInterpreterSeesNone) {
  ASSERT_NO_FATAL_FAILURE(StartRoom(true, kInterpreters));
  StartTool(0);
  ASSERT_TRUE(WaitFor(0, "language sheet")) << Printed(0);
  // Has to be checked before the choice is sent, because the choice is what lets the meeting
  // appear.
  EXPECT_EQ(Printed(0).find("meeting shown"), std::string::npos) << "the room waits for the sheet";
  Send(0, "language 2");
  ASSERT_TRUE(WaitFor(0, "language ok")) << Printed(0);
  const std::string printed = Printed(0);
  EXPECT_NE(printed.find("language entries 3\nlanguage entry 1 中文\nlanguage entry 2 English\nlanguage entry 3 Français\n"),
            std::string::npos)
      << printed;
  ASSERT_TRUE(WaitFor(0, "meeting shown")) << Printed(0);
  // Entry 2 is English, so the code sent is en, under the listener's id 5001.
  EXPECT_EQ(ReceiveLanguages(), std::vector<std::string>{"5001 en"}) << RoomOutput();

  // The interpreter sets its own source language and enters without a sheet.
  StartTool(1);
  ASSERT_TRUE(WaitFor(1, "meeting shown")) << Printed(1);
  EXPECT_EQ(Printed(1).find("language sheet"), std::string::npos) << Printed(1);
  // 5002 has zh as its source in the table. The listener's earlier command is still in the list.
  // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
  EXPECT_EQ(ReceiveLanguages(), (std::vector<std::string>{"5001 en", "5002 zh"})) << RoomOutput();
}

TEST_F(MeetingUiLanguageSheet, OfTwoEntriesWithOneDescriptionOnlyThePickedOneIsSent) {
  // zh and yue carry the same description but are different codes, so neither is merged away: the
  // entries are zh, en, yue.
  ASSERT_NO_FATAL_FAILURE(StartRoom(true, {{5002, "zh", "中文", "en", "English"}, {5003, "yue", "中文", "en", "English"}}));
  StartTool(0);
  ASSERT_TRUE(WaitFor(0, "language sheet")) << Printed(0);
  Send(0, "language 1");
  ASSERT_TRUE(WaitFor(0, "language ok")) << Printed(0);
  EXPECT_NE(Printed(0).find("language entry 1 中文\nlanguage entry 2 English\nlanguage entry 3 中文\n"), std::string::npos)
      << Printed(0);
  ASSERT_TRUE(WaitFor(0, "meeting shown")) << Printed(0);
  // Entry 1 must send zh alone; a lookup by description would also hit yue, the third entry.
  EXPECT_EQ(ReceiveLanguages(), std::vector<std::string>{"5001 zh"}) << RoomOutput();
}

TEST_F(MeetingUiLanguageSheet, AnEmptyListSendsNothingAndStillEnters) {
  // Interpretation is on but the table is empty, so the sheet still comes up, with no entries.
  ASSERT_NO_FATAL_FAILURE(StartRoom(true, {}));
  StartTool(0);
  ASSERT_TRUE(WaitFor(0, "language sheet")) << Printed(0);
  // Entry 1 does not exist here; the choice is still answered with ok and the meeting opens.
  Send(0, "language 1");
  ASSERT_TRUE(WaitFor(0, "language ok")) << Printed(0);
  EXPECT_NE(Printed(0).find("language entries 0\n"), std::string::npos) << Printed(0);
  ASSERT_TRUE(WaitFor(0, "meeting shown")) << Printed(0);
  // Read only after the meeting is shown, so a command sent while entering would be in the output
  // by then.
  EXPECT_TRUE(ReceiveLanguages().empty()) << RoomOutput();
}

TEST_F(MeetingUiLanguageSheet, ARoomWithoutLanguagesShowsNoSheet) {
  ASSERT_NO_FATAL_FAILURE(StartRoom(false, {}));
  StartTool(0);
  ASSERT_TRUE(WaitFor(0, "meeting shown")) << Printed(0);
  Send(0, "language 1");
  // Without a sheet the same command is answered with "none", and nothing reaches the room.
  ASSERT_TRUE(WaitFor(0, "language none")) << Printed(0);
  EXPECT_EQ(Printed(0).find("language sheet\n"), std::string::npos) << Printed(0);
  EXPECT_TRUE(ReceiveLanguages().empty()) << RoomOutput();
}

}  // namespace
}  // namespace meetingui_language
