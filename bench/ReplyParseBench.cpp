// The front-server reply parsers on large replies made here: ParsePageUserList on a page
// of 10,000 users and ParseDeptList on a tree of 5,000 departments, beside a bare
// RapidJSON parse of the same bytes (the floor) and `jq .` on the same files (a whole
// process: start-up, parse and print), all in this run. Prints median times and both
// ratios.
//   ReplyParseBench [--runs N]   (default 20 runs per parser, 5 per jq)
#include <rapidjson/document.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bench/Percentile.h"
#include "clientcommon/MeetingManager/CMeetingMgrRespondProcess.h"
#include "tests/support/TempDir.h"

namespace {

std::string UserPage() {
  std::string text = "{\"resCode\":1,\"resMessage\":\"\",\"result\":{\"currentPage\":1,\"pageSize\":10000,"
                     "\"totalRowsAmount\":10000,\"items\":[";
  for (int i = 0; i < 10000; ++i) {
    if (i) text += ",";
    text += "{\"userId\":" + std::to_string(i + 1) + ",\"depId\":" + std::to_string(i % 37) +
            ",\"userName\":\"user" + std::to_string(i) + "\",\"displayName\":\"\xE5\x90\x8D\xE5\xAD\x97" +
            std::to_string(i) + "\",\"sorting\":" + std::to_string(i % 50) + "}";
  }
  return text + "]}}";
}

// 61 departments of 79 each under the root, and one branch 119 levels deep: 5,000
// departments (jq reads input nested at most 256 levels).
std::string DeptTree() {
  int next = 1;
  const auto node = [&](int parent) {
    ++next;
    return "{\"depId\":" + std::to_string(next) + ",\"depName\":\"D" + std::to_string(next) +
           "\",\"parentDepId\":" + std::to_string(parent) + ",\"subDepartments\":[";
  };
  std::string text = "{\"resCode\":1,\"resMessage\":\"\",\"result\":{\"depId\":1,\"depName\":\"Root\",\"parentDepId\":0,"
                     "\"subDepartments\":[";
  for (int i = 0; i < 61; ++i) {
    const int id = next + 1;
    text += node(1);
    for (int j = 0; j < 79; ++j) text += (j ? "," : "") + node(id) + "]}";
    text += "]},";
  }
  int parent = 1;
  for (int d = 0; d < 119; ++d) {
    const int id = next + 1;
    text += node(parent);
    parent = id;
  }
  for (int d = 0; d < 119; ++d) text += "]}";
  return text + "]}}";
}

void Row(const char* name, double parser, double floor, double jq) {
  std::printf("%-18s %10.2f %10.2f %10.2f | %8.2fx %8.3fx\n", name, parser, floor, jq, parser / floor, parser / jq);
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 20;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[++i]));
  testsupport::TempDir dir;
  const std::string users = UserPage(), depts = DeptTree();
  testsupport::WriteFile(dir / "users.json", users);
  testsupport::WriteFile(dir / "depts.json", depts);

  auto& parsers = meetingmanager::CMeetingMgrRespondProcess::Instance();
  size_t sink = 0;
  const auto floor = [&](const std::string& text) {
    return bench::MedianMs(runs, [&] {
      rapidjson::Document document;
      document.Parse(text.data(), text.size());
      sink += document.HasParseError() ? 0 : 1;
    });
  };
  const auto jq = [&](const std::string& file) {
    return bench::MedianMs(5, [&] {
      if (std::system(("jq . " + file + " > /dev/null").c_str()) != 0) std::fprintf(stderr, "jq failed on %s\n", file.c_str());
    });
  };

  const double userParse = bench::MedianMs(runs, [&] {
    meetingmanager::PageUserList list;
    meetingmanager::RespondErrorInfo error;
    parsers.ParsePageUserList(users, &list, &error);
    sink += list.userList.size();
  });
  const double deptParse = bench::MedianMs(runs, [&] {
    meetingmanager::DeptList list;
    meetingmanager::RespondErrorInfo error;
    parsers.ParseDeptList(depts, &list, &error);
    sink += list.root.subDepartments.size();
  });
  std::printf("%-18s %10s %10s %10s | %9s %9s   (%zu)\n", "reply (ms)", "parser", "rapidjson", "jq .", "/floor", "/jq", sink % 10);
  Row("PageUserList 10k", userParse, floor(users), jq(dir / "users.json"));
  Row("DeptList 5k", deptParse, floor(depts), jq(dir / "depts.json"));
  std::printf("/floor: the parser's time over a bare RapidJSON parse; /jq: over `jq .` on the same file\n");
  return 0;
}
