// The core's whiteboard calls with the real whiteboard components and the real room file
// manager in place of the kit's, against the document and file-list servers of this
// process on loopback: the board the core creates joins the room's document, follows the
// local user's data right and is seen by a second whiteboard; the converter uploads
// through the core's file manager; leaving says goodbye to both servers.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "clientcommon/meetingcore/CConfDataContainer.h"
#include "gantrel/framework/componentfactory.h"
#include "multiwhiteboard/IRemoteFileConvert.h"
#include "multiwhiteboard/IWMultiWhiteBoard.h"
#include "multiwhiteboard/WBContainer.h"
#include "platform/main_loop.h"
#include "tests/confcontainer/ContainerFixture.h"
#include "tests/support/FakeComponents.h"
#include "tests/support/FakeFileListServer.h"
#include "tests/support/FakeWBDocServer.h"
#include "tests/support/TempDir.h"
#include "tests/support/WBNotifyRecorder.h"

namespace containertest {

namespace realwhiteboard {

constexpr uint32_t kLocalUser = 5001;
constexpr uint32_t kPeerUser = 6001;
constexpr uint16_t kDocApp = 13;
constexpr uint16_t kListApp = 14;
constexpr uint32_t kWaitMs = 10000;
constexpr GUID kRoomDoc = {0x5B0D, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};

bool WaitUntil(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return done();
    platform::ProcessMainLoop().PumpFor(5);
  }
  return true;
}

// Pumps the main loop until a call starting with prefix was noted.
bool Came(testsupport::WBNotifyRecorder& notify, const std::string& prefix) {
  return WaitUntil([&] { return !notify.WaitFor(prefix, 0).empty(); });
}

class RealWhiteBoard : public ContainerFixture {
 protected:
  void SetUp() override {
    kit.realFileManager = true;
    kit.realWhiteBoard = true;
    ContainerFixture::SetUp();
  }
  void TearDown() override {
    if (peer != nullptr) {
      peer->Destroy();
      peer->Release();
    }
    if (m_container) m_container->ExitRoom();
    doc.reset();
    list.reset();
    ContainerFixture::TearDown();
  }

  // The servers and what the room login reply leaves in the container.
  void EnterRoom() {
    Start();
    CConfDataContainer& c = *m_container;
    doc = std::make_unique<testsupport::FakeWBDocServer>(c.GetComponentFactory(), kDocApp);
    ASSERT_NE(doc->Listen(), 0);
    list = std::make_unique<testsupport::FakeFileListServer>(c.GetComponentFactory(), kListApp);
    ASSERT_NE(list->Listen(), 0);
    c.SetLocalUserID(kLocalUser);
    c.SetLocalNodeID("local-node");
    c.m_userMgr.SetLocalUserID(kLocalUser);
    RoomUserInfo user;
    user.dwUserID = kLocalUser;
    c.m_userMgr.AddUser(user);
    c.m_curRoomInfo.dwRoomID = 500;
    c.m_curRoomInfo.strRoomNodeID = "room-node";
    c.m_curRoomInfo.dwRoomUserID = kLocalUser;
    c.m_roomService.wbDocServer = {kDocApp, 99, doc->AddrLink(), kRoomDoc};
    c.m_roomService.filesServer = {kListApp, 0, list->AddrLink(), {}};
    LoginParam login;
    login.strLastUserName = "alice";
    c.SetLoginInfoToCache(login);
  }

  // Pumps the main loop, where the room file manager works, until the list server heard
  // a request of that id.
  bool Heard(uint16_t id) {
    return WaitUntil([&] { return !list->RequestsWithId(id).empty(); });
  }

  void SetDataState(uint8_t state) {
    CConfDataContainer& c = *m_container;
    RoomUserInfo local;
    ASSERT_TRUE(c.m_userMgr.GetLocalUser(&local));
    local.bDataState = state;
    c.m_userMgr.ModifyUser(kLocalUser, local);
    c.UpdateWBAccessMode();
  }

  testsupport::FakeComponents kit;
  std::unique_ptr<testsupport::FakeWBDocServer> doc;
  std::unique_ptr<testsupport::FakeFileListServer> list;
  IWMultiWhiteBoard* peer = nullptr;
};

TEST_F(RealWhiteBoard, TheCoreJoinsTheRoomsDocumentAndLeavesIt) {
  EnterRoom();
  CConfDataContainer& c = *m_container;
  ASSERT_TRUE(c.InitFileComponent());
  ASSERT_TRUE(Heard(8700));
  ASSERT_TRUE(c.InitWBComponent());
  ASSERT_NE(c.m_pWhiteBoard, nullptr);
  ASSERT_NE(c.m_pWBGraphicsHelper, nullptr);
  // None of the kit's stood in.
  EXPECT_EQ(kit.WhiteBoard(), nullptr);
  EXPECT_EQ(kit.GraphicsHelper(), nullptr);
  EXPECT_EQ(kit.FileManager(), nullptr);

  testsupport::WBNotifyRecorder notify;
  ASSERT_EQ(c.CreateWhiteBoard(&notify), c.m_pWhiteBoard);
  ASSERT_TRUE(Came(notify, "OnGetDocRep"));
  EXPECT_TRUE(notify.Has("OnLoginRep 0"));

  // A second participant's whiteboard on the same document.
  ASSERT_EQ(c.GetComponentFactory()->CreateComponent(CLSID_MultiWhiteBoard, IID_IWMultiWhiteBoard, nullptr,
                                                     reinterpret_cast<void**>(&peer)),
            S_OK);
  testsupport::WBNotifyRecorder peerNotify;
  const std::string peerPath = m_home / "peer";
  const std::wstring peerFolder(peerPath.begin(), peerPath.end());
  ASSERT_EQ(peer->Initialize(c.GetSessionManager(), c.m_pFileManager), S_OK);
  ASSERT_EQ(peer->Create(multiwhiteboard::WB_OPENMODE_NETSHARE, kRoomDoc, kPeerUser, 99, kDocApp, doc->AddrLink().c_str(),
                         peerFolder.c_str(), &peerNotify),
            S_OK);
  ASSERT_TRUE(Came(peerNotify, "OnGetDocRep"));

  // Without the data right the core's whiteboard opens nothing; with it, a board that the
  // other participant is shown.
  SetDataState(1);
  EXPECT_EQ(c.m_pWhiteBoard->Open(kLocalUser, 0, "plan", nullptr, 0), 0u);
  SetDataState(2);
  uint32_t id = 0;
  ASSERT_TRUE(WaitUntil([&] { return (id = c.m_pWhiteBoard->Open(kLocalUser, 0, "plan", nullptr, 0)) > 1; }));
  const std::string added = "OnAddWB " + std::to_string(id) + " " + std::to_string(kLocalUser);
  EXPECT_TRUE(Came(peerNotify, added)) << ::testing::PrintToString(peerNotify.Calls());
  // Losing the right again closes the door to new boards.
  SetDataState(0);
  ASSERT_TRUE(WaitUntil([&] {
    const uint32_t late = c.m_pWhiteBoard->Open(kLocalUser, 0, "late", nullptr, 0);
    if (late > 1) c.m_pWhiteBoard->Close(late);
    return late == 0;
  }));

  // The converter uploads through the core's logged-in file manager; a cancel reaches
  // the list server.
  ASSERT_TRUE(c.InitRemoteFileConvertComponent());
  EXPECT_EQ(kit.FileConvert(), nullptr);
  testsupport::RemoteFileConvertRecorder converted;
  IRemoteFileConvert* converter = c.CreateRemoteFileConvert(&converted);
  ASSERT_EQ(converter, c.m_pRemoteFileConvert);
  ASSERT_NE(converter, nullptr);
  const std::string document = m_home / "deck.pdf";
  testsupport::WriteFile(document, "pages");
  const uint32_t conversion = converter->Convert(&kRoomDoc, document.c_str(), 1, "jpg", 320);
  ASSERT_NE(conversion, 0u);
  ASSERT_TRUE(Heard(8702));
  ASSERT_EQ(converter->Cancel(conversion), S_OK);
  EXPECT_TRUE(Heard(8716));

  // Leaving: the whiteboard says goodbye to the document server, the file manager logs
  // out of the list, and every member is gone.
  const size_t byes = doc->Byes();
  c.DestroyComponent();
  EXPECT_EQ(c.m_pWhiteBoard, nullptr);
  EXPECT_EQ(c.m_pWBGraphicsHelper, nullptr);
  EXPECT_EQ(c.m_pRemoteFileConvert, nullptr);
  EXPECT_EQ(c.m_pFileManager, nullptr);
  EXPECT_TRUE(WaitUntil([&] { return doc->Byes() == byes + 1; })) << doc->Byes();
  EXPECT_TRUE(Heard(8701));
  // Every notify came on the whiteboard's own thread.
  const auto threads = notify.Threads();
  EXPECT_EQ(threads.size(), 1u);
  EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u);
  EXPECT_EQ(doc->Refused(), 0u);
}

}  // namespace realwhiteboard

}  // namespace containertest
