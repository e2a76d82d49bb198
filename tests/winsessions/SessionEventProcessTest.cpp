// The event processors' dispatch: the rows that need no reader, the mixing parameters
// (6620) posted only whole, and the role table (6631) collected over several replies,
// bounded when it never ends.
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <string>

#include "base/WXmlParser.h"
#include "windows/client/meetingcore/RolePermissionEngine.h"
#include "windows/client/meetingcore/SessionEventProcess.h"

namespace sessiontest {
namespace {

using meetingcore::FrontServerEventProcess;
using meetingcore::MeetingServerEventProcess;
using meetingcore::RoleTableMsg;
using meetingcore::SessionData;

// The parsed tree lives inside this object, so a Parsed must outlive the Process call that gets a
// pointer to its cmd.
struct Parsed {
  explicit Parsed(const std::string& text) : cmd("cmd") {
    ok = WXmlParser_LoadCommand(&cmd, text.c_str(), int(text.size())) != nullptr;
  }
  TiXmlElement cmd;
  bool ok = false;
};

// Roles(0, 2, false) names r0 and r1, each with one permission of its own, P0 and P1. Ranges that
// don't overlap keep names unique across replies, so a table's size equals the number of roles
// fed. RoleEnd is what lets the processor post the table.
std::string Roles(int first, int count, bool end) {
  std::string text = "<cmd id=\"6631\">";
  for (int i = 0; i < count; ++i)
    text += "<Role><RoleCode val=\"r" + std::to_string(first + i) +
            "\"/><Permissions><P" + std::to_string(first + i) + " val=\"1\"/></Permissions></Role>";
  if (end) text += "<RoleEnd val=\"1\"/>";
  return text + "</cmd>";
}

// A parse failure is recorded but doesn't stop the call. The tree is gone on return, so what the
// tests read from data afterwards must not depend on it.
bool Feed(meetingcore::ISessionEventProcess& process, const std::string& text, SessionData* data) {
  Parsed parsed(text);
  EXPECT_TRUE(parsed.ok) << text;
  return process.Process(&parsed.cmd, data);
}

TEST(SessionEventProcess, RowsWithoutAReader) {
  struct Case {
    int id;
    bool posted;
  };
  // The first two are posted without a message, the other three are refused.
  const Case cases[] = {{6617, true}, {6650, true}, {6621, false}, {6999, false}, {30007, false}};
  for (const Case& c : cases) {
    MeetingServerEventProcess process;
    SessionData data;
    EXPECT_EQ(Feed(process, "<cmd id=\"" + std::to_string(c.id) + "\"/>", &data), c.posted) << c.id;
    // The id is filled in even for a command that is then dropped.
    EXPECT_EQ(data.commandId, uint32_t(c.id));
    EXPECT_EQ(data.message, nullptr) << c.id;
  }
  FrontServerEventProcess front;
  SessionData data;
  EXPECT_FALSE(Feed(front, "<cmd id=\"30007\"/>", &data)) << "a front reply without a reader is dropped";
  MeetingServerEventProcess process;
  EXPECT_FALSE(process.Process(nullptr, &data));
  // An element without an id attribute can't be dispatched, so it is refused like a null one.
  TiXmlElement noId("cmd");
  EXPECT_FALSE(process.Process(&noId, &data));
  Parsed parsed("<cmd id=\"6617\"/>");
  EXPECT_FALSE(process.Process(&parsed.cmd, nullptr));
}

// 6620 has a reader now: it posts the mixing parameters only with both groups.
TEST(SessionEventProcess, MixParametersNeedTheirAudioAndVideoGroups) {
  struct Case {
    const char* body;
    bool posted;
  };
  // Presence of both groups decides, not their contents: the last row posts with two empty
  // elements, while one filled group alone is refused.
  const Case cases[] = {{"", false},
                        {"<Audio><FecType val=\"1\"/></Audio>", false},
                        {"<Video><Width val=\"640\"/></Video>", false},
                        {"<Audio/><Video/>", true}};
  for (const Case& c : cases) {
    MeetingServerEventProcess process;
    SessionData data;
    EXPECT_EQ(Feed(process, std::string("<cmd id=\"6620\">") + c.body + "</cmd>", &data), c.posted) << c.body;
    EXPECT_EQ(data.message != nullptr, c.posted) << c.body;
  }
}

TEST(SessionEventProcess, RoleTableInTwoRepliesMakesOneMessage) {
  // One processor has to take both replies, because it holds the roles collected so far between
  // calls.
  MeetingServerEventProcess process;
  SessionData first;
  EXPECT_FALSE(Feed(process, Roles(0, 2, false), &first)) << "nothing posted before RoleEnd";
  EXPECT_EQ(first.message, nullptr);
  SessionData second;
  ASSERT_TRUE(Feed(process, Roles(2, 1, true), &second));
  auto* table = dynamic_cast<RoleTableMsg*>(second.message.get());
  ASSERT_NE(table, nullptr);
  // These names refer into the message that second owns, so second must stay alive for the checks
  // further down.
  const auto& [roles, permissions] = table->data;
  ASSERT_EQ(roles->size(), 3u);
  EXPECT_EQ(roles->front().strRoleCode, L"r0");
  EXPECT_EQ(roles->back().strRoleCode, L"r2");
  EXPECT_EQ(permissions->size(), 3u);
  // Posting hands the collection over and leaves nothing pending.
  EXPECT_EQ(process.PendingRoles(), 0u);

  // The next table starts empty and never touches the containers handed out.
  SessionData next;
  ASSERT_TRUE(Feed(process, Roles(10, 1, true), &next));
  auto* nextTable = dynamic_cast<RoleTableMsg*>(next.message.get());
  ASSERT_NE(nextTable, nullptr);
  EXPECT_EQ(std::get<0>(nextTable->data)->size(), 1u);
  EXPECT_EQ(roles->size(), 3u);
}

TEST(SessionEventProcess, ATableThatNeverEndsStaysBounded) {
  MeetingServerEventProcess process;
  size_t most = 0;
  for (int reply = 0; reply < 100; ++reply) {
    SessionData data;
    EXPECT_FALSE(Feed(process, Roles(reply * 2, 2, false), &data));
    most = std::max(most, process.PendingRoles());
    // The reply that reaches the limit has already emptied the collection when Process returns, so
    // the limit itself is never observed here.
    EXPECT_LT(process.PendingReplies(), MeetingServerEventProcess::kMaxRoleReplies);
  }
  EXPECT_LE(most, size_t(2 * MeetingServerEventProcess::kMaxRoleReplies));
  // After the drop a complete table still comes through, holding only its own roles.
  SessionData data;
  ASSERT_TRUE(Feed(process, Roles(500, 1, true), &data));
  auto* table = dynamic_cast<RoleTableMsg*>(data.message.get());
  ASSERT_NE(table, nullptr);
  // Worked out: the 64th reply triggers the drop, replies 65 to 100 leave 36 * 2 = 72 roles
  // pending, and the closing reply adds one, which makes 73.
  EXPECT_EQ(std::get<0>(table->data)->size(), (100u - 64u) * 2u + 1u) << "the 36 replies after the drop, and its own";
}

TEST(SessionEventProcess, ManyRolesWithoutEndAreDropped) {
  MeetingServerEventProcess process;
  SessionData data;
  EXPECT_FALSE(Feed(process, Roles(0, 3000, false), &data));
  EXPECT_EQ(process.PendingRoles(), 3000u);
  // 3000 + 1200 = 4200 passes the limit, and the whole collection goes rather than being cut down
  // to 4,096.
  EXPECT_FALSE(Feed(process, Roles(3000, 1200, false), &data));
  EXPECT_EQ(process.PendingRoles(), 0u) << "4,096 roles without RoleEnd are dropped";
}

// Complete tables, each naming new permissions: the names every server sends go into
// one table of the process, which stops at its limit.
TEST(SessionEventProcess, NewPermissionNamesFromTheServerStayBounded) {
  using meetingcore::RolePermissionEngine;
  // The name table is shared by the whole process, so it is reset here and again at the end to
  // keep these names out of other tests.
  RolePermissionEngine::InitRolePermissionStringTable();
  MeetingServerEventProcess process;
  for (int table = 0; table < 3; ++table) {
    SessionData data;
    // Three rounds offer 6000 different names, P0 to P5999. A table is still posted when its names
    // no longer fit.
    ASSERT_TRUE(Feed(process, Roles(table * 2000, 2000, true), &data));
  }
  EXPECT_EQ(RolePermissionEngine::GetPermissionTableSize(), RolePermissionEngine::kMaxNameCount);
  RolePermissionEngine::InitRolePermissionStringTable();
}

TEST(SessionEventProcess, ADeepPermissionTreeKeepsSixtyFourLevels) {
  std::string tree;
  for (int level = 0; level < 100; ++level) tree += "<L" + std::to_string(level) + " val=\"1\">";
  // Closing tags run backwards from 99 so that the elements nest, each level inside the one
  // before.
  for (int level = 99; level >= 0; --level) tree += "</L" + std::to_string(level) + ">";
  const std::string text =
      "<cmd id=\"6631\"><Role><RoleCode val=\"deep\"/><Permissions>" + tree + "</Permissions></Role><RoleEnd val=\"1\"/></cmd>";
  MeetingServerEventProcess process;
  SessionData data;
  ASSERT_TRUE(Feed(process, text, &data));
  auto* table = dynamic_cast<RoleTableMsg*>(data.message.get());
  ASSERT_NE(table, nullptr);
  const auto& permissions = *std::get<1>(table->data);
  // Levels L0 to L63 are kept and the deeper ones are cut off, while the table itself is still
  // posted.
  EXPECT_EQ(permissions.size(), 64u);
  EXPECT_EQ(permissions.count(L"L63"), 1u);
  EXPECT_EQ(permissions.count(L"L64"), 0u);
}

}  // namespace
}  // namespace sessiontest
