// The member list as the user interface asks for it (GetUserList with flag 4: copies of
// every participant, sorted) beside an in-memory SQLite table of the same rows answering
// a SELECT ... ORDER BY on the same keys, on 1,000 and 5,000 participants.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/RecordingReporter.h"
#include "clientcommon/meetingcore/CUserManager.h"

namespace {

constexpr uint32_t kLocal = 1;

RoomUserInfo Row(uint32_t i) {
  RoomUserInfo user;
  user.dwUserID = i + 1;
  user.bUserState = uint8_t(i % 7 == 0);
  user.nSeatList = int32_t(i % 5 == 0 ? i % 40 : 0);
  user.bUserLevel = uint8_t(i % 4);
  user.bUserRight = uint8_t(i % 3 + 1);
  user.strNickName = "user " + std::to_string((i * 7919u) % 100000u);
  user.strUserName = "account" + std::to_string(i);
  user.strDeptID = "dept" + std::to_string(i % 50);
  return user;
}

void UserList(benchmark::State& state) {
  CUserManager table;
  table.SetLocalUserID(kLocal);
  for (uint32_t i = 0; i < uint32_t(state.range(0)); ++i) {
    RoomUserInfo user = Row(i);
    table.AddUser(user);
  }
  for (auto _ : state) {
    std::vector<RoomUserInfo> list;
    table.GetUserList(&list, 4);
    benchmark::DoNotOptimize(list.data());
  }
}

void SqliteOrderBy(benchmark::State& state) {
  sqlite3* db = nullptr;
  sqlite3_open(":memory:", &db);
  sqlite3_exec(db,
               "CREATE TABLE users(id INTEGER PRIMARY KEY, state INT, seat INT, level INT, right INT, "
               "nick TEXT, name TEXT, dept TEXT, grp INT)",
               nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO users VALUES(?,?,?,?,?,?,?,?,0)", -1, &insert, nullptr);
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  for (uint32_t i = 0; i < uint32_t(state.range(0)); ++i) {
    const RoomUserInfo user = Row(i);
    sqlite3_bind_int64(insert, 1, user.dwUserID);
    sqlite3_bind_int(insert, 2, user.bUserState);
    sqlite3_bind_int(insert, 3, user.nSeatList);
    sqlite3_bind_int(insert, 4, user.bUserLevel);
    sqlite3_bind_int(insert, 5, user.bUserRight);
    sqlite3_bind_text(insert, 6, user.strNickName.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 7, user.strUserName.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 8, user.strDeptID.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(insert);
    sqlite3_reset(insert);
  }
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_finalize(insert);
  // The same selection and order: online, not in a group room, the local one too;
  // local first, state, seated before unseated then by seat, level and right
  // descending, nick name by bytes.
  sqlite3_stmt* select = nullptr;
  sqlite3_prepare_v2(db,
                     "SELECT id, state, seat, level, right, nick, name, dept FROM users "
                     "WHERE state = 0 AND grp = 0 "
                     "ORDER BY id <> ?1, state, seat = 0, seat, level DESC, right DESC, nick",
                     -1, &select, nullptr);
  sqlite3_bind_int(select, 1, int(kLocal));
  for (auto _ : state) {
    std::vector<RoomUserInfo> list;
    while (sqlite3_step(select) == SQLITE_ROW) {
      RoomUserInfo user;
      user.dwUserID = uint32_t(sqlite3_column_int64(select, 0));
      user.bUserState = uint8_t(sqlite3_column_int(select, 1));
      user.nSeatList = sqlite3_column_int(select, 2);
      user.bUserLevel = uint8_t(sqlite3_column_int(select, 3));
      user.bUserRight = uint8_t(sqlite3_column_int(select, 4));
      user.strNickName = reinterpret_cast<const char*>(sqlite3_column_text(select, 5));
      user.strUserName = reinterpret_cast<const char*>(sqlite3_column_text(select, 6));
      user.strDeptID = reinterpret_cast<const char*>(sqlite3_column_text(select, 7));
      list.push_back(std::move(user));
    }
    sqlite3_reset(select);
    benchmark::DoNotOptimize(list.data());
  }
  sqlite3_finalize(select);
  sqlite3_close(db);
}

}  // namespace

int main(int argc, char** argv) {
  for (int64_t count : {1000, 5000}) {
    benchmark::RegisterBenchmark("GetUserList", UserList)->Arg(count)->UseRealTime();
    benchmark::RegisterBenchmark("SqliteOrderBy", SqliteOrderBy)->Arg(count)->UseRealTime();
  }
  benchmark::Initialize(&argc, argv);
  bench::RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (const char* count : {"1000", "5000"}) {
    const double ours = reporter.Ns(std::string("GetUserList/") + count + "/real_time");
    const double peer = reporter.Ns(std::string("SqliteOrderBy/") + count + "/real_time");
    if (ours > 0 && peer > 0) std::printf("ratio GetUserList/SQLite ORDER BY, %s participants: %.2f\n", count, ours / peer);
  }
  benchmark::Shutdown();
  return 0;
}
