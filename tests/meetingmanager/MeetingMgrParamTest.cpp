// The request parameter builders: the exact texts the front server gets.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "clientcommon/MeetingManager/MeetingMgrParam.h"

namespace {

using meetingmanager::RequestParam;

struct BuilderCase {
  const char* name;
  std::function<std::string()> build;
  std::string expected;
};

RequestParam Built(const std::function<void(RequestParam*)>& build) {
  RequestParam param;
  build(&param);
  return param;
}

std::string Form(const std::function<void(RequestParam*)>& build) { return Built(build).strFormParam; }
std::string Json(const std::function<void(RequestParam*)>& build) { return Built(build).strJsonParam; }

TEST(MeetingMgrParam, EachBuilderWritesTheTextTheServerExpects) {
  using namespace meetingmanager;  // NOLINT: the builders read as a table
  const std::string longPassword(200, '&');  // 600 characters once encoded
  const BuilderCase cases[] = {
      {"space", [] { return Form([](auto* p) { MakeAccessTokenParam("a b", "x", "password", p); }); },
       "grant_type=password&username=a%20b&password=x"},
      {"e acute and tilde", [] { return Form([](auto* p) { MakeAccessTokenParam("\xC3\xA9~", "&=+", "password", p); }); },
       "grant_type=password&username=%C3%A9%7E&password=%26%3D%2B"},
      // Never cut at 255: the whole encoded password reaches the server.
      {"long password", [&] { return Form([&](auto* p) { MakeAccessTokenParam("u", longPassword, "password", p); }); },
       "grant_type=password&username=u&password=" + [&] {
         std::string s;
         for (size_t i = 0; i < longPassword.size(); ++i) s += "%26";
         return s;
       }()},
      {"long refresh token", [] { return Form([](auto* p) { MakeRefreshTokenParam(std::string(1200, 'r'), p); }); },
       "grant_type=refresh_token&refresh_token=" + std::string(1200, 'r')},
      {"refresh token with form characters",
       [] { return Form([](auto* p) { MakeRefreshTokenParam("a+b/c=&scope=x", p); }); },
       "grant_type=refresh_token&refresh_token=a%2Bb%2Fc%3D%26scope%3Dx"},
      // Mobile numbers are encoded: "&" and "=" cannot add a parameter, "+" arrives as "+".
      {"mobile code", [] { return Form([](auto* p) { MakeQueryMobileCodeParam("+86 1&a=b", p); }); },
       "mobile=%2B86%201%26a%3Db&sendType=login"},
      {"check mobile, register", [] { return Form([](auto* p) { MakeCheckMobileParam("+1", true, p); }); },
       "type=register&mobile=%2B1"},
      {"check mobile, login", [] { return Form([](auto* p) { MakeCheckMobileParam("12", false, p); }); },
       "type=login&mobile=12"},
      {"edit user form",
       [] { return Form([](auto* p) { MakeEditUserInfoParam("u", 1, "N k", "+1&x=y", "+2", "a@b", "Rd 1", p); }); },
       "sex=1&tel=%2B1%26x%3Dy&mobile=%2B2&email=a%40b&nickName=N%20k&address=Rd%201"},
      {"room list", [] { return Form([](auto* p) { MakeRoomListQuery("r 1", 2, 20, p); }); },
       "roomName=r%201&curPage=2&pageSize=20&typeStatus=1"},
      {"room sample", [] { return Form([](auto* p) { MakeRoomSampleInfoQuery(-3, p); }); }, "roomId=-3"},
      {"anonymous paas", [] { return MakeAnonymousPaasAuthQuery(7); }, "?userId=7"},
      {"instant list", [] { return MakeInstantMeetingListQuery(2); }, "?meetingType=2"},
      {"group type 1", [] { return MakeGroupInfoQuery(1); }, "?type=Collection"},
      {"group type 2", [] { return MakeGroupInfoQuery(2); }, "?type=Group"},
      {"group type 3", [] { return MakeGroupInfoQuery(3); }, "?type=External"},
      {"group type 4", [] { return MakeGroupInfoQuery(4); }, ""},
      {"group user path", [] { return MakeGroupUserPath(12); }, "/12/users"},
      {"company users", [] { return MakeCompanyUserQuery(4294967295u, 50); }, "?currentPage=4294967295&pageSize=50"},
      {"join history", [] { return Built([](auto* p) { MakeJoinHistoryQuery(20, p); }).strUrlParam; }, "?size=20"},
      {"join history body", [] { return Json([](auto* p) { MakeJoinHistoryQuery(20, p); }); }, "{}"},
      {"join delete", [] { return Built([](auto* p) { MakeJoinHistoryDeletePath(5, p); }).strUrlParam; }, "/5"},
      {"empty json", [] { return Json([](auto* p) { MakeEmptyJsonBody(p); }); }, "{}"},
      {"schedule", [] { return Json([](auto* p) { MakeScheduleListQuery("", 7, 1, 10, p); }); },
       "{\"roomName\":\"\",\"recentDays\":7,\"currentPage\":1,\"pageSize\":10}"},
      {"instant meeting, no passwords",
       [] { return Json([](auto* p) { MakeCreateInstantMeetingBody("m\"1", 1, {}, 2, 3, "", "", p); }); },
       "{\"meetingName\":\"m\\\"1\",\"verifyMode\":1,\"meetingTemplate\":3,\"meetingType\":2}"},
      {"instant meeting, all",
       [] { return Json([](auto* p) { MakeCreateInstantMeetingBody("m", 0, {5, 6}, 1, 0, "pw", "cpw", p); }); },
       "{\"meetingName\":\"m\",\"verifyMode\":0,\"userList\":[5,6],\"meetingTemplate\":0,\"meetingType\":1,"
       "\"password\":\"pw\",\"chairPassword\":\"cpw\"}"},
      {"instant users", [] { return Json([](auto* p) { MakeAddInstantMeetingUserBody({3, uint32_t(-1)}, p); }); },
       "[3,4294967295]"},
      {"instant users, none", [] { return Json([](auto* p) { MakeAddInstantMeetingUserBody({}, p); }); }, "[]"},
      {"create group, type only", [] { return Json([](auto* p) { MakeCreateUserGroupBody("", {}, "1", p); }); },
       "{\"type\":\"1\"}"},
      {"create group", [] { return Json([](auto* p) { MakeCreateUserGroupBody("g", {1}, "2", p); }); },
       "{\"userIds\":[1],\"name\":\"g\",\"type\":\"2\"}"},
      {"modify group, nothing", [] { return Json([](auto* p) { MakeModifyUserGroupBody(9, "", {}, p); }); }, "{}"},
      {"add group users", [] { return Json([](auto* p) { MakeAddGroupUserBody(9, {3, -1}, p); }); }, "[3,-1]"},
      {"remove group users, none", [] { return Json([](auto* p) { MakeRemoveGroupUserBody(9, {}, p); }); }, ""},
      {"record files", [] { return Json([](auto* p) { MakeQueryRecordFileBody(1, 7, p); }); },
       "{\"page\":1,\"recordState\":7}"},
      {"record files, any state", [] { return Json([](auto* p) { MakeQueryRecordFileBody(1, -1, p); }); },
       "{\"page\":1}"},
      {"share", [] { return Json([](auto* p) { MakeShareRecordFileBody(4, {1}, {}, p); }); },
       "{\"fromUserId\":4,\"rescIds\":[1]}"},
      {"join value", [] { return Json([](auto* p) { MakeReportJoinMeetingBody("v\xC3\xA9", p); }); },
       "{\"joinValue\":\"v\xC3\xA9\"}"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.build(), c.expected) << c.name;
}

TEST(MeetingMgrParam, ABuilderWritesOnlyItsOwnFields) {
  RequestParam param;
  param.strUrlParam = "kept";
  meetingmanager::MakeModifyUserGroupBody(42, "n", {}, &param);
  EXPECT_EQ(param.nId, 42);
  EXPECT_EQ(param.strUrlParam, "kept");
  EXPECT_EQ(param.strJsonParam, "{\"name\":\"n\"}");

  meetingmanager::ProductLogParam log;
  log.userName = "u s";
  log.productName = "P";
  log.productVersion = "1.0&x";
  log.devId = "d";
  log.userId = 11;
  log.displayName = "D";
  log.roomId = -2;
  log.downloadUrl = "http://h/a b";
  log.logName = "l";
  log.logType = 3;
  log.createTime = "2026-01-01 10:00";
  meetingmanager::MakeProductLogBody(log, &param);
  EXPECT_EQ(param.nId, 11);
  EXPECT_EQ(param.strFormParam,
            "userName=u%20s&productName=P&productVersion=1.0&x&devId=d&userId=11&displayName=D&roomId=-2"
            "&downloadUrl=http%3A%2F%2Fh%2Fa%20b&logName=l&logType=3&createTime=2026-01-01%2010%3A00");
}

}  // namespace
