// The invitation messages and the extend info: golden texts that jq, a JSON reader not
// of ours, reads back unchanged, and the parser's answers to what it must refuse.
#include <gtest/gtest.h>

#include "clientcommon/onlinemanager/JsonSerialization.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

namespace onlinetest {
namespace {

onlinemanager::InviteData FullInvitation() {
  onlinemanager::InviteData data;
  data.inviteCode = 4294967295u;
  data.createTime = 1700000000;
  data.companyID = 7;
  data.isForce = true;
  data.proxyUserID = 12;
  data.calloutType = 2;
  data.meetingId = 4242;
  data.inviter = {1001, "Ann \"A\" \xE5\xBC\xA0", "pc"};
  return data;
}

// jq's compact print of the text: equal to it when jq reads the same members and values.
std::string ThroughJq(const std::string& text) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "in.json", text);
  testsupport::ChildProcess jq({"jq", "-c", ".", dir / "in.json"}, dir / "out.json");
  if (!jq.Started() || jq.Wait(10000) != 0) return "jq failed";
  std::string out = testsupport::ReadFile(dir / "out.json");
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

TEST(InviteMessages, GoldenTextsThatJqReadsBackUnchanged) {
  onlinemanager::JsonSerialization json;
  const struct {
    std::string text;
    const char* golden;
  } cases[] = {
      {json.SerializeInviteUser(FullInvitation()),
       "{\"version\":\"1.0\",\"method\":\"InviteUser\",\"params\":{\"inviteCode\":4294967295,\"roomCreateTime\":"
       "1700000000,\"roomCompanyId\":7,\"proxyUserId\":12,\"calloutType\":2,\"meetingId\":4242,\"isForce\":true,"
       "\"inviter\":{\"userId\":1001,\"userName\":\"Ann \\\"A\\\" \xE5\xBC\xA0\",\"terminal\":\"pc\"}}}"},
      {json.SerializeAcceptInvite(3), "{\"version\":\"1.0\",\"method\":\"AcceptInvite\",\"params\":{\"terminal\":\"3\"}}"},
      {json.SerializeRejectInvite(-2, 17),
       "{\"version\":\"1.0\",\"method\":\"RejectInvite\",\"params\":{\"terminal\":\"-2\",\"mode\":17}}"},
      {json.SerializeExtendInfo(3), "{\"tt\":3}"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.text, c.golden);
    EXPECT_EQ(ThroughJq(c.text), c.golden);
  }
}

std::string Fields(const onlinemanager::InviteData& d) {
  return std::to_string(d.inviteCode) + "," + std::to_string(d.createTime) + "," + std::to_string(d.companyID) + "," +
         std::to_string(d.isForce) + "," + std::to_string(d.proxyUserID) + "," + std::to_string(d.calloutType) + "," +
         std::to_string(d.meetingId) + "," + std::to_string(d.inviter.userID) + "," + d.inviter.userName + "," +
         d.inviter.terminal;
}

TEST(InviteMessages, ParseInviteUserRoundTripsAndRefusesOtherTexts) {
  onlinemanager::JsonSerialization json;
  const std::string empty = Fields({});
  EXPECT_EQ(Fields(json.ParseInviteUser(json.SerializeInviteUser(FullInvitation()).c_str())),
            Fields(FullInvitation()));
  const struct {
    const char* text;
    std::string fields;
  } cases[] = {
      {"{\"method\":\"AcceptInvite\",\"params\":{\"inviteCode\":5}}", empty},
      {"{\"method\":\"InviteUser\",\"params\":[5]}", empty},
      {"{\"method\":\"InviteUser\",\"params\":\"x\"}", empty},
      {"not json", empty},
      {"{\"method\":\"InviteUser\",\"params\":{\"inviteCode\":5", empty},
      {nullptr, empty},
      {"[1]", empty},
      // Numbers only when they fit 32 unsigned bits; calloutType keeps its low 16 bits.
      {"{\"method\":\"InviteUser\",\"params\":{\"inviteCode\":-1,\"meetingId\":4294967296,\"calloutType\":65537,"
       "\"isForce\":1,\"inviter\":{\"userId\":\"7\",\"userName\":5,\"terminal\":\"pc\"}}}",
       "0,0,0,0,0,1,0,0,,pc"},
      {"{\"method\":\"InviteUser\",\"params\":{\"inviteCode\":3,\"inviter\":\"7\"}}", "3,0,0,0,0,0,0,0,,"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "null");
    EXPECT_EQ(Fields(json.ParseInviteUser(c.text)), c.fields);
  }
}

TEST(InviteMessages, ParseTerminalType) {
  onlinemanager::JsonSerialization json;
  const struct {
    const char* text;
    uint32_t type;
  } cases[] = {
      {"{\"tt\":\"7x\"}", 7},  {"{\"tt\":-1}", 0},          {"{\"tt\":7}", 7},     {"{\"tt\":\"x7\"}", 0},
      {"{\"tt\":\"\"}", 0},    {"{\"tt\":4294967296}", 0},  {"{\"tt\":1.5}", 0},   {"{\"other\":7}", 0},
      {"[7]", 0},              {"tt", 0},                   {"", 0},               {nullptr, 0},
      {"{\"tt\":\"99999999999\"}", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "null");
    EXPECT_EQ(json.ParseTerminalType(c.text), c.type);
  }
}

// Texts from other users nested 100,000 levels deep: refused whole, without running the
// reader (or the document's teardown) out of stack.
TEST(InviteMessages, DeeplyNestedTextsAreRefusedWithoutACrash) {
  onlinemanager::JsonSerialization json;
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  const std::string invitation =
      "{\"version\":\"1.0\",\"method\":\"InviteUser\",\"params\":{\"inviteCode\":5,\"extra\":" + deep + "}}";
  const onlinemanager::InviteData data = json.ParseInviteUser(invitation.c_str());
  EXPECT_EQ(data.inviteCode, 0u);
  EXPECT_EQ(data.inviter.userID, 0u);
  EXPECT_EQ(json.ParseInviteUser(std::string(100000, '[').c_str()).inviteCode, 0u);  // never closed
  EXPECT_EQ(json.ParseTerminalType(("{\"tt\":7,\"x\":" + deep + "}").c_str()), 0u);
  // A message at an ordinary depth still reads.
  EXPECT_EQ(json.ParseInviteUser(
                    "{\"method\":\"InviteUser\",\"params\":{\"inviteCode\":5,\"extra\":[[[[{}]]]]}}")
                .inviteCode,
            5u);
}

}  // namespace
}  // namespace onlinetest
