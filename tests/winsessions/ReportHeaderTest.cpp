// The error-report command of a meeting joined on the fake front and room server: the
// header names the room server, the user, the role and the room of the room login, and
// the FTP target comes from the meeting manager.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "base/charset.h"
#include "tests/support/FakeConfServer.h"
#include "tests/winsessions/JoinServer.h"
#include "tests/winsessions/MeetingRoomKit.h"
#include "tests/winsessions/ProtocolKit.h"
#include "tests/winsessions/SessionKit.h"
#include "windows/client/meetingcore/MeetingApplication.h"
#include "windows/client/meetingcore/StartupMeeting.h"
#include "windows/client/shell/KQApp.h"
#include "windows/client/shell/ReportCommand.h"
#include "windows/client/standins/ServiceStandins.h"

namespace sessiontest {
namespace {

using meetingcore::IMeetingApplication;
using meetingcore::KQApplication;

TEST(ReportHeader, AJoinedMeetingNamesItsRoomServerUserRoleAndRoom) {
  KnownProduct product;
  testsupport::FakeConfServer server{Framework()};
  ASSERT_NO_FATAL_FAILURE(ServeJoin(server));
  // The room login of join.script with a role and a company.
  server.OnCommand(6501, {testsupport::FakeConfReply{R"(<cmd id="6601" ver="3.0"><Result val="0"/><RoomInfo>)"
                                                     R"(<Name val="Blue"/><CompanyID val="77"/></RoomInfo><UserInfo>)"
                                                     R"(<DisplayName val="Alice"/><Role val="chair"/></UserInfo></cmd>)",
                                                     testsupport::ConfPacking::kCompressed},
                          testsupport::FakeConfReply{R"(<cmd id="6631"><RoleEnd/></cmd>)"}});
  standins::SetReportTarget({"ftp://reports.example:2121/in", "client", "uploader", "s3cret-pass"});

  IMeetingApplication* meeting = nullptr;
  ASSERT_TRUE(KQApplication::GetInstance()->CreateMeeting(801, nullptr, &meeting));
  RoadRecorder road;
  meetingcore::IStartupMeetingAction* startup = meeting->GetStartupAction();
  startup->AddStartupMeetingNotify(&road);
  ASSERT_TRUE(startup->SetStartupServerInfo(Wide(server.AddrLink())));
  meetingcore::LoginParam login;
  login.room_id = 801;
  login.user_name = L"alice";
  ASSERT_EQ(startup->ConnectServer(login, true), meetingcore::LPE_NONE);
  ASSERT_TRUE(Pump([&] { return road.completed || road.failed != 0; }));
  ASSERT_EQ(road.failed, 0);

  const std::wstring header = BuildReportHeader(meeting);
  // A fresh login: the audio and data states are still 0.
  for (const wchar_t* part : {L";RoomSrvAddr:127.0.0.1;UserName:alice;UserID:5001;Role:chair;RoomID:801;RoomName:Blue;"
                              L"CompanyID:77;AudioState:0;DataState:0;"})
    EXPECT_NE(header.find(part), std::wstring::npos) << part << " in " << std::string(header.begin(), header.end());

  std::wstring program;
  std::vector<std::wstring> arguments;
  std::wstring upload;
  ASSERT_EQ(BuildReportCommand(meeting, &program, &arguments, kReportCrash, &upload), 1);
  ASSERT_EQ(arguments.size(), 15u);
  EXPECT_EQ(arguments[2], header);
  EXPECT_EQ(arguments[4], L"reports.example");
  EXPECT_EQ(arguments[5], L"2121");
  EXPECT_EQ(arguments[6], L"uploader");
  // The password reaches the report program in a private file, never as an argument.
  const std::string passwordFile = WBASELIB::WideToUtf8String(arguments[7].c_str());
  EXPECT_EQ(testsupport::ReadFile(passwordFile), "s3cret-pass\n") << passwordFile;
  struct stat info {};
  ASSERT_EQ(stat(passwordFile.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(arguments[8], L"client/Linux");
  EXPECT_EQ(upload.rfind(L"client/Linux/crash/", 0), 0u);

  // The shell's prepared crash command is logged, its password masked.
  {
    KQApp shell;
    const size_t before = Log().CountContaining("KQApp::UpdateCrashAutoReportCmd:");
    ASSERT_TRUE(shell.UpdateCrashAutoReportCmd(meeting));
    EXPECT_EQ(Log().CountContaining("KQApp::UpdateCrashAutoReportCmd:"), before + 1);
    EXPECT_EQ(Log().CountContaining("s3cret-pass"), 0u) << "the FTP password reached the log";
  }

  startup->Done();
  startup->RemoveStartupMeetingNorify(&road);
  standins::SetReportTarget({});
  KQApplication::GetInstance()->UnInit();
  platform::ProcessMainLoop().RunUntilIdle();
}


// The FTP target of the meeting manager: host and port from URLs of every form.
TEST(ReportTarget, HostAndPortComeFromTheMeetingManagersUrl) {
  const struct {
    const char* url;
    const wchar_t* host;
    const wchar_t* port;
  } cases[] = {
      {"ftp://reports.example:2121/in", L"reports.example", L"2121"},
      {"reports.example:2100", L"reports.example", L"2100"},
      {"ftp://reports.example/in", L"reports.example", L"0"},
      {"", L"", L"0"},
  };
  IMeetingApplication* meeting = nullptr;
  ASSERT_TRUE(KQApplication::GetInstance()->CreateMeeting(802, nullptr, &meeting));
  for (const auto& c : cases) {
    standins::SetReportTarget({c.url, "base", "user", "pass"});
    std::wstring program;
    std::vector<std::wstring> arguments;
    ASSERT_EQ(BuildReportCommand(meeting, &program, &arguments, 9), 1);
    ASSERT_EQ(arguments.size(), 15u);
    EXPECT_EQ(arguments[4], c.host) << c.url;
    EXPECT_EQ(arguments[5], c.port) << c.url;
    EXPECT_EQ(arguments[8], L"base/Linux");
    EXPECT_NE(arguments[2].find(L"RoomSrvAddr:;"), std::wstring::npos) << "no session yet";
  }
  standins::SetReportTarget({});
  KQApplication::GetInstance()->UnInit();
  platform::ProcessMainLoop().RunUntilIdle();
}


class ReportHeaderStates : public JoinedRoom {};

// The states the room server sets on the local user after the login reach the header.
TEST_F(ReportHeaderStates, FollowTheLocalUsersAudioAndDataStates) {
  room->StartMeetingCompleted();
  InstallRoles();
  InjectAndSettle(R"(<cmd id="6609"><UserID val="5001"/><DataState val="2"/><Audio><ID val="0"/><State val="3"/></Audio></cmd>)");
  const std::wstring header = BuildReportHeader(meeting);
  EXPECT_NE(header.find(L";UserID:5001;"), std::wstring::npos) << std::string(header.begin(), header.end());
  EXPECT_NE(header.find(L";AudioState:3;DataState:2;"), std::wstring::npos) << std::string(header.begin(), header.end());
}

}  // namespace
}  // namespace sessiontest
