// The file share component against the kit's file manager and whiteboard: the login
// with the room's server entries, the borrowed manager of a switched meeting, the mirror
// of file events into the container's table and to the observers, and the whiteboard.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "multiwhiteboard/IWMultiWhiteBoard.h"
#include "tests/support/WBNotifyRecorder.h"
#include "tests/winshare/ShareKit.h"
#include "windows/client/meetingcore/AppConfig.h"
#include "windows/client/meetingcore/FileShareComponent.h"
#include "windows/client/meetingcore/KQApplication.h"
#include "windows/client/meetingcore/LoginParam.h"
#include "windows/client/meetingcore/MeetingDataContainer.h"

namespace sharetest {
namespace {

using meetingcore::FileShareComponent;
using meetingcore::MeetingDataContainer;

class Observer final : public meetingcore::IFileShareComponentNotify {
 public:
  void OnLoginResult(uint32_t result) override { seen.push_back("login " + std::to_string(result)); }
  void OnAddFile(const WFILELISTITEM*) override { seen.push_back("add file"); }
  void OnDelFile(const GUID&) override { seen.push_back("del file"); }
  void OnAddDir(const WFILELISTITEM*) override { seen.push_back("add dir"); }
  void OnDelDir(const GUID&) override { seen.push_back("del dir"); }
  void OnRenameRep(const GUID&, const wchar_t*, int32_t result) override {
    seen.push_back("rename " + std::to_string(result));
  }
  void OnMoveFileRep(const GUID&, const GUID&, int32_t result) override {
    seen.push_back("move " + std::to_string(result));
  }
  std::vector<std::string> seen;
};

WFILELISTITEM Item(uint32_t id, uint16_t type, const wchar_t* name) {
  WFILELISTITEM item;
  item.guidFile.Data1 = id;
  item.wFileType = type;
  std::wcsncpy(item.szFileDisplayName, name, WFILELISTITEM::kNameChars - 1);
  return item;
}

class FileShare : public ::testing::Test {
 protected:
  void SetUp() override {
    Kit().Trace().Clear();
    ASSERT_TRUE(container.Init(AppPump(), nullptr));
    Room(container, {});
  }

  static void Room(MeetingDataContainer& meeting, const RoomScript& script) {
    meetingcore::MeetingConfig& config = *meeting.GetMeetingConfig();
    FillRoom(config, script);
    meetingcore::LoginParam login;
    login.account_type = 3;
    login.user_name = L"alice-secret-name";
    login.token = L"tok-secret";
    login.room_password = L"room-secret";
    config.WriteLoginParam(login);
    meetingcore::LocalDoMainInfo domain;
    domain.strLocalNodeID = "local-node";
    config.WriteLocalDoMainInfo(domain);
  }

  FileShareComponent& Files(MeetingDataContainer& meeting) {
    EXPECT_TRUE(meeting.InitShareComponents(AppPump()));
    return *meeting.GetFileShareComponent();
  }
  static testsupport::FakeFileManager2* Fake(FileShareComponent& files) {
    return static_cast<testsupport::FakeFileManager2*>(files.GetFileManager());
  }
  std::vector<std::string> Calls(const std::string& prefix) { return Kit().Trace().CallsOf(prefix); }

  MeetingDataContainer container;
  Observer observer;
};

TEST_F(FileShare, LoginSendsTheRoomsValuesAndKeepsTheSecretsOutOfTheLog) {
  FileShareComponent& files = Files(container);
  ASSERT_TRUE(files.LoginFileServer(L"/data"));
  EXPECT_EQ(Calls("FileManager2."),
            (std::vector<std::string>{"FileManager2.Initialize(/data\\~fmf.tmp\\,/data\\~fmf.tmp\\)",
                                      "FileManager2.Login(14,tcp:127.0.0.1:5;,room-node,1,500,3,local-node,***,***,***,***,"
                                      "notify)"}));
  EXPECT_EQ(Fake(files)->LoginSecrets(),
            (std::vector<std::string>{"alice-secret-name", "tok-secret", "room-secret", "tok-secret"}));
  for (const std::string& line : Log().Lines())
    for (const char* secret : {"alice-secret-name", "tok-secret", "room-secret"})
      EXPECT_EQ(line.find(secret), std::string::npos) << line;
}

TEST_F(FileShare, WithoutAFilesServerEntryLoginFailsAfterMakingTheManager) {
  MeetingDataContainer bare;
  ASSERT_TRUE(bare.Init(AppPump(), nullptr));
  Room(bare, {.filesServer = false});
  FileShareComponent& files = Files(bare);
  Kit().Trace().Clear();
  EXPECT_FALSE(files.LoginFileServer(L"/data"));
  EXPECT_EQ(Calls("Kit.Create"), std::vector<std::string>{"Kit.Create(FileManager2)"});
  EXPECT_TRUE(Calls("FileManager2.Login").empty());
  EXPECT_FALSE(files.LoginFileServer(L"")) << "an empty data folder";
}

TEST_F(FileShare, AGroupMeetingLogsInWithItsSourcesManagerAndOnlyForgetsIt) {
  FileShareComponent& source = Files(container);
  ASSERT_TRUE(source.LoginFileServer(L"/data"));
  testsupport::FakeFileManager2* manager = Fake(source);
  const uint32_t held = manager->RefCount();

  MeetingDataContainer group;
  ASSERT_TRUE(group.Init(AppPump(), &container));
  Room(group, {.filesServer = false});
  FileShareComponent& files = Files(group);
  EXPECT_EQ(files.GetFileManager(), source.GetFileManager());
  EXPECT_EQ(manager->RefCount(), held + 1) << "the group meeting holds it too";
  Kit().Trace().Clear();
  EXPECT_TRUE(files.LoginFileServer(L"/data"));
  files.LogoutFileServer();
  EXPECT_TRUE(Kit().Trace().Calls().empty()) << "no server contacted, no logout";
  EXPECT_EQ(files.GetFileManager(), nullptr);
  EXPECT_EQ(manager->RefCount(), held);
  EXPECT_EQ(source.GetFileManager(), static_cast<IFileManager*>(manager));
}

TEST_F(FileShare, ABorrowedManagerOutlivesItsSourceMeeting) {
  auto source = std::make_unique<MeetingDataContainer>();
  ASSERT_TRUE(source->Init(AppPump(), nullptr));
  Room(*source, {});
  ASSERT_TRUE(Files(*source).LoginFileServer(L"/data"));
  testsupport::FakeFileManager2* manager = Fake(*source->GetFileShareComponent());
  manager->NonDelegatingAddRef();  // kept to look at after both meetings let it go
  const uint32_t kept = manager->RefCount();

  auto group = std::make_unique<MeetingDataContainer>();
  ASSERT_TRUE(group->Init(AppPump(), source.get()));
  Room(*group, {});
  FileShareComponent& files = Files(*group);
  source.reset();  // the main meeting goes while the group meeting still runs
  EXPECT_EQ(manager->RefCount(), kept) << "the source's reference went, the group's stays";
  Kit().Trace().Clear();
  EXPECT_TRUE(files.LoginFileServer(L"/data"));
  files.LogoutFileServer();
  EXPECT_TRUE(Calls("FileManager2.Logout").empty()) << "a borrowed manager is never logged out";
  EXPECT_EQ(manager->RefCount(), kept - 1);
  group.reset();
  EXPECT_EQ(manager->RefCount(), kept - 1);
  manager->NonDelegatingRelease();
}

TEST_F(FileShare, ObserversHearTheFirstLoginResultOfEachLogin) {
  FileShareComponent& files = Files(container);
  files.AddFileShareComponentNotify(&observer);
  ASSERT_TRUE(files.LoginFileServer(L"/data"));  // the kit answers 0 at once
  Fake(files)->Notify()->OnLoginResult(9, 1, 1, 3);
  EXPECT_EQ(observer.seen, std::vector<std::string>{"login 0"});
  ASSERT_TRUE(files.LoginFileServer(L"/data"));
  EXPECT_EQ(Calls("FileManager2.Logout"), std::vector<std::string>{"FileManager2.Logout()"});
  EXPECT_EQ(observer.seen, (std::vector<std::string>{"login 0", "login 0"}));
  files.RemoveFileShareComponentNotify(&observer);
}

TEST_F(FileShare, FileEventsMirrorIntoTheTableAndReachTheObservers) {
  FileShareComponent& files = Files(container);
  files.AddFileShareComponentNotify(&observer);
  const WFILELISTITEM doc = Item(1, 1, L"doc");
  const WFILELISTITEM dir = Item(2, 0, L"dir");
  files.OnAddFile(&doc);
  files.OnAddFile(&doc);
  files.OnAddDir(&dir);
  ASSERT_EQ(container.FileList().size(), 2u) << "one entry per GUID";

  struct Case {
    int32_t result;
    const wchar_t* name;
  };
  for (const Case& c : {Case{1, L"refused"}, Case{0x10000, L"high bits only"}, Case{0, L"renamed"}}) {
    files.OnRenameRep(doc.guidFile, c.name, c.result);
  }
  EXPECT_STREQ(container.FileList().front().szFileDisplayName, L"renamed")
      << "a non-zero 16-bit result changes nothing";
  GUID parent{};
  parent.Data1 = 2;
  files.OnMoveFileRep(doc.guidFile, parent, 5);
  EXPECT_EQ(container.FileList().front().guidParent.Data1, 0u);
  files.OnMoveFileRep(doc.guidFile, parent, 0);
  EXPECT_EQ(container.FileList().front().guidParent.Data1, 2u);
  files.OnDelFile(doc.guidFile);
  files.OnDelDir(dir.guidFile);
  EXPECT_TRUE(container.FileList().empty());
  EXPECT_EQ(observer.seen,
            (std::vector<std::string>{"add file", "add file", "add dir", "rename 1", "rename 65536", "rename 0", "move 5",
                                      "move 0", "del file", "del dir"}));
  files.ClearFileShareComponentNotify();
}

TEST_F(FileShare, ATypeFourFileSetsTheWhiteboardsParent) {
  FileShareComponent& files = Files(container);
  ASSERT_TRUE(files.LoginFileServer(L"/data"));
  ASSERT_EQ(files.InitWBComponent(), S_OK);
  ASSERT_NE(files.GetWhiteBoard(), nullptr);
  Kit().Trace().Clear();
  const WFILELISTITEM plain = Item(0x11, 1, L"plain");
  const WFILELISTITEM board = Item(0x44, 4, L"board");
  files.OnAddFile(&plain);
  files.OnAddFile(&board);
  EXPECT_EQ(Calls("MultiWhiteBoard.SetParentGuid"), std::vector<std::string>{"MultiWhiteBoard.SetParentGuid(00000044)"});

  testsupport::WBNotifyRecorder notify;
  Kit().Trace().Clear();
  ASSERT_TRUE(files.LoginWBServer(L"/work", &notify));
  EXPECT_EQ(Calls("MultiWhiteBoard."),
            (std::vector<std::string>{"MultiWhiteBoard.SetParentGuid(00000044)",
                                      "MultiWhiteBoard.Create(2,0,15,tcp:127.0.0.1:6;)"}));
  files.LogoutWBServer();
  EXPECT_EQ(Calls("MultiWhiteBoard.Destroy"), std::vector<std::string>{"MultiWhiteBoard.Destroy()"});
  EXPECT_EQ(files.GetWhiteBoard(), nullptr);
}

TEST_F(FileShare, AWhiteboardSwitchedOffInTheProductGivesFalseWithItsLogLine) {
  meetingcore::IAppConfig* app = meetingcore::KQApplication::GetInstance()->GetAppConfig();
  const meetingcore::ProductInfo before = *app->GetProductInfoRef();
  meetingcore::ProductInfo off = before;
  off.roomConfig.bEnableWB = 0;
  app->SetProductInfo(off);
  FileShareComponent& files = Files(container);
  ASSERT_TRUE(files.LoginFileServer(L"/data"));
  testsupport::WBNotifyRecorder notify;
  const size_t logged = Log().CountContaining("FileShareComponent::LoginFileComponent Fail.");
  EXPECT_FALSE(files.LoginWBServer(L"/work", &notify));
  app->SetProductInfo(before);
  EXPECT_EQ(Log().CountContaining("FileShareComponent::LoginFileComponent Fail."), logged + 1);
  EXPECT_EQ(files.GetWhiteBoard(), nullptr);
  EXPECT_TRUE(Calls("Kit.Create(MultiWhiteBoard").empty());
}

TEST_F(FileShare, ForwardedRequestsAnswerEFailWithoutAManager) {
  FileShareComponent& files = Files(container);
  GUID id{};
  EXPECT_EQ(files.ReName(&id, L"x"), E_FAIL);
  EXPECT_EQ(files.DelFile(&id), E_FAIL);
  EXPECT_EQ(files.DelDir(&id), E_FAIL);
  EXPECT_EQ(files.AddDir(&id, &id, L"x"), E_FAIL);
  EXPECT_EQ(files.InitRemoteFileConvertComponent(), S_OK);
  EXPECT_EQ(Calls("RemoteFileConvert."), std::vector<std::string>{"RemoteFileConvert.Initialize(0)"});
}

}  // namespace
}  // namespace sharetest
