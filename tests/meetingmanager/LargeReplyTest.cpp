// Large replies made by the test, against what jq extracts from the same files.
#include <gtest/gtest.h>

#include <cstdlib>

#include "clientcommon/MeetingManager/CMeetingMgrRespondProcess.h"
#include "clientcommon/MeetingManager/MeetingMgrLog.h"
#include "tests/support/TempDir.h"
#include "tests/support/TextLogRecorder.h"

namespace {

using meetingmanager::CMeetingMgrRespondProcess;

std::string Jq(const std::string& filter, const std::string& file) {
  std::string out = testsupport::ShellOutput("jq -r '" + filter + "' " + file);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

std::string Utf8(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) {
    const uint32_t u = uint32_t(c);
    if (u < 0x80) {
      out += char(u);
    } else if (u < 0x800) {
      out += char(0xC0 | (u >> 6));
      out += char(0x80 | (u & 0x3F));
    } else {
      out += char(0xE0 | (u >> 12));
      out += char(0x80 | ((u >> 6) & 0x3F));
      out += char(0x80 | (u & 0x3F));
    }
  }
  return out;
}

TEST(LargeReplies, APageOfTenThousandUsersMatchesJq) {
  testsupport::TempDir dir;
  const std::string file = dir / "users.json";
  // Every 997th user lacks its department and is dropped.
  ASSERT_EQ(testsupport::Shell("/usr/bin/python3 -c '\n"
                               "import json\n"
                               "items=[]\n"
                               "for i in range(10000):\n"
                               "  u={\"userId\":i+1,\"userName\":\"user%d\"%i,\"displayName\":\"名字%d\"%i,\"sorting\":i%50}\n"
                               "  if i%997: u[\"depId\"]=i%37\n"
                               "  items.append(u)\n"
                               "print(json.dumps({\"resCode\":1,\"resMessage\":\"\",\"result\":{\"currentPage\":1,\"pageSize\":10000,"
                               "\"totalRowsAmount\":12000,\"items\":items}},ensure_ascii=False))' > " + file),
            0);
  meetingmanager::PageUserList list;
  meetingmanager::RespondErrorInfo error;
  CMeetingMgrRespondProcess::Instance().ParsePageUserList(testsupport::ReadFile(file), &list, &error);
  ASSERT_EQ(list.resCode, 1);
  const std::string kept = "[.result.items[] | select(.depId != null)]";
  EXPECT_EQ(std::to_string(list.userList.size()), Jq(kept + " | length", file));
  EXPECT_EQ(std::to_string(list.totalRowsAmount), Jq(".result.totalRowsAmount", file));
  for (size_t i : {size_t(0), size_t(1234), size_t(5000), list.userList.size() - 1}) {
    const auto& user = list.userList[i];
    const std::string at = kept + "[" + std::to_string(i) + "]";
    EXPECT_EQ(std::to_string(user.userId), Jq(at + ".userId", file));
    EXPECT_EQ(std::to_string(user.deptId), Jq(at + ".depId", file));
    EXPECT_EQ(std::to_string(user.sortId), Jq(at + ".sorting", file));
    EXPECT_EQ(Utf8(user.name), Jq(at + ".userName", file));
    EXPECT_EQ(Utf8(user.nickname), Jq(at + ".displayName", file));
    EXPECT_EQ(user.type, 16u);
  }
}

TEST(LargeReplies, ADepartmentTreeOfFiveThousandNodesKeepsSixtyFourLevels) {
  testsupport::TempDir dir;
  const std::string file = dir / "depts.json";
  // A root with a wide part (4,799 nodes two levels down) and one branch 200 levels deep.
  ASSERT_EQ(testsupport::Shell("/usr/bin/python3 -c '\n"
                               "import json\n"
                               "n=[1]\n"
                               "def node(parent):\n"
                               "  n[0]+=1\n"
                               "  return {\"depId\":n[0],\"depName\":\"D%d\"%n[0],\"parentDepId\":parent,\"subDepartments\":[]}\n"
                               "root={\"depId\":1,\"depName\":\"Root\",\"parentDepId\":0,\"subDepartments\":[]}\n"
                               "for i in range(60):\n"
                               "  a=node(1); root[\"subDepartments\"].append(a)\n"
                               "  for j in range(79):\n"
                               "    a[\"subDepartments\"].append(node(a[\"depId\"]))\n"
                               "at=root\n"
                               "for d in range(200):\n"
                               "  b=node(at[\"depId\"]); at[\"subDepartments\"].append(b); at=b\n"
                               "print(json.dumps({\"resCode\":1,\"resMessage\":\"\",\"result\":root}))' > " + file),
            0);
  // jq 1.6 refuses input nested deeper than 256 levels (the branch is about 400), so
  // Python's own JSON reader answers for this tree.
  const auto py = [&](const std::string& expression) {
    std::string out = testsupport::ShellOutput(
        "/usr/bin/python3 -c '\n"
        "import json,sys\n"
        "sys.setrecursionlimit(10000)\n"
        "r=json.load(open(\"" + file + "\"))[\"result\"]\n"
        "def upto(n,d,lim):\n"
        "  if d>lim: return []\n"
        "  out=[n]\n"
        "  for c in n.get(\"subDepartments\",[]): out+=upto(c,d+1,lim)\n"
        "  return out\n"
        "print(" + expression + ")'");
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  };
  EXPECT_EQ(py("len(upto(r,1,10**6))"), "5001");
  meetingmanager::DeptList list;
  meetingmanager::RespondErrorInfo error;
  testsupport::TextLogRecorder recorder;
  meetingmanager::SetMeetingMgrLogForTest(&recorder);
  testing::internal::CaptureStderr();
  CMeetingMgrRespondProcess::Instance().ParseDeptList(testsupport::ReadFile(file), &list, &error);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");  // the module log's line, not the terminal's
  meetingmanager::SetMeetingMgrLogForTest(nullptr);
  std::string log;
  for (const std::string& line : recorder.Lines()) log += line;
  ASSERT_EQ(list.resCode, 1);
  size_t count = 0;
  int deepest = 0;
  int32_t deepestId = 0;
  std::vector<std::pair<const meetingmanager::DeptNode*, int>> stack{{&list.root, 1}};
  while (!stack.empty()) {
    const auto [node, depth] = stack.back();
    stack.pop_back();
    ++count;
    if (depth > deepest) {
      deepest = depth;
      deepestId = node->depId;
    }
    for (const auto& child : node->subDepartments) stack.push_back({&child, depth + 1});
  }
  const std::string limit = std::to_string(meetingmanager::kMaxDeptDepth);
  EXPECT_EQ(std::to_string(count), py("len(upto(r,1," + limit + "))"));
  EXPECT_EQ(deepest, meetingmanager::kMaxDeptDepth);
  // One line that counts every node lost below the cut, not only the first level of it.
  EXPECT_EQ(log, "CMeetingMgrRespondProcess: ParseDeptList: department tree deeper than " + limit + " levels, " +
                     std::to_string(5001 - count) + " nodes dropped.\n");
  EXPECT_EQ(std::to_string(deepestId), py("upto(r,1," + limit + ")[-1][\"depId\"]"));
  EXPECT_EQ(Utf8(list.root.subDepartments[17].subDepartments[3].depName),
            py("r[\"subDepartments\"][17][\"subDepartments\"][3][\"depName\"]"));
}

}  // namespace
