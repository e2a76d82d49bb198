// The room's recorder, live, file, whiteboard and desktop-share actions over a meeting's
// real data container, with and without its share components (the kit's fakes behind
// them): the defaults without components, the frame callback the desktop share installs
// for the push and removes when it goes, while the host's thread hands frames.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Sonvix/WVncMP/VncHostConfig.h"
#include "tests/winshare/ShareKit.h"
#include "windows/client/meetingcore/AppShareComponent.h"
#include "windows/client/meetingcore/FileShareComponent.h"
#include "windows/client/meetingcore/MeetingDataContainer.h"
#include "windows/client/meetingcore/MeetingRoom.h"
#include "windows/client/meetingcore/MeetingRoomActions.h"

namespace sharetest {
namespace {

using meetingcore::MeetingRoom;

constexpr int kFileAction = 10;
constexpr int kWhiteBoardAction = 11;
constexpr int kAppShareAction = 13;
constexpr int kRecorderAction = 22;
constexpr int kLiveAction = 23;

class RoomShareActions : public ::testing::Test {
 protected:
  void MakeRoom(bool shareComponents) {
    Kit().Trace().Clear();
    ASSERT_TRUE(container.Init(AppPump(), nullptr));
    FillRoom(*container.GetMeetingConfig(), {});
    if (shareComponents) {
      ASSERT_TRUE(container.InitShareComponents(AppPump()));
    }
    meetingcore::RoomUserInfo local;
    local.dwUserID = kRoomUserId;
    container.GetUserManager()->SetLocalUser(local);
    room = std::make_unique<MeetingRoom>(&container);
    ASSERT_TRUE(room->InitMeeting());
  }
  template <class Action>
  Action* As(int index) {
    return dynamic_cast<Action*>(room->GetAction(index));
  }

  meetingcore::MeetingDataContainer container;
  std::unique_ptr<MeetingRoom> room;
};

TEST_F(RoomShareActions, WithoutShareComponentsTheActionsAnswerTheirDefaults) {
  MakeRoom(false);
  auto* recorder = As<meetingcore::IMeetingRecorderAction>(kRecorderAction);
  auto* live = As<meetingcore::IMeetingLiveAction>(kLiveAction);
  auto* file = As<meetingcore::IMeetingFileAction>(kFileAction);
  auto* board = As<meetingcore::IMeetingWhiteBoardAction>(kWhiteBoardAction);
  auto* share = As<meetingcore::IMeetingAppShareAction>(kAppShareAction);
  ASSERT_TRUE(recorder && live && file && board && share);
  EXPECT_EQ(recorder->StartRecord(), 100000);
  EXPECT_EQ(recorder->GetRecordState(), 0);
  EXPECT_EQ(recorder->GetRecordFileName(), L"");
  EXPECT_EQ(recorder->GetRecordTime(), 0);
  recorder->PauseRestoreRecord();
  recorder->StopRecord();
  live->StartPushLive();
  live->UpdateLiveLayout();
  EXPECT_EQ(live->GetMediaStreamLastTime(), 0u);
  live->StopPushLive();
  EXPECT_FALSE(file->LoginFileServer(L"/data"));
  const uint8_t pixel[4] = {};
  board->WriteWhiteBoardFrame(1, 1, 4, pixel);
  board->SetWhiteBoardStream(true);
  vnchost::VncHostConfig host;
  EXPECT_FALSE(share->StartAppShareHost(&host, 0));
  EXPECT_FALSE(share->StartAppShareView(42, 0, VncViewState{}));
  EXPECT_TRUE(Kit().Trace().CallsOf("VncHostMP.").empty());
  room.reset();
}

class BoardRequests : public meetingcore::IMeetingWhiteBoardNotify {
 public:
  void OnWhiteBoardStreamRequest(int32_t value) override { values.push_back(value); }
  std::vector<int32_t> values;
};

TEST_F(RoomShareActions, ThePushsStopReachesTheWhiteBoardsObserversAsARequestForZero) {
  MakeRoom(true);
  auto* board = dynamic_cast<MeetingRoom::MeetingWhiteBoardShare*>(room->GetAction(kWhiteBoardAction));
  ASSERT_NE(board, nullptr);
  BoardRequests requests;
  board->AddNotify(&requests);
  board->OnWBDataSink(1);
  board->OnWBDataSink(0);
  EXPECT_EQ(requests.values, (std::vector<int32_t>{1, 0}));
  board->RemoveNotify(&requests);
}

TEST_F(RoomShareActions, AFileActionOutlivingTheFileShareComponentTouchesNothing) {
  MakeRoom(true);
  auto* file = As<meetingcore::IMeetingFileAction>(kFileAction);
  ASSERT_NE(file, nullptr);
  EXPECT_TRUE(file->LoginFileServer(L"/data"));
  container.ReleaseShareComponents();
  room.reset();
}

// Frames from the host's thread, as its capture thread hands them, until told to stop.
class HostFrames {
 public:
  explicit HostFrames(testsupport::FakeVncHost* host)
      : m_host(host), m_thread([this] { Run(); }) {}
  ~HostFrames() {
    m_stop.store(true);
    m_thread.join();
  }
  int Delivered() const { return m_delivered.load(); }

 private:
  void Run() {
    std::vector<uint8_t> pixels(64 * 36 * 4, 0x60);
    VncShareFrame frame;
    frame.width = 64;
    frame.height = 36;
    frame.stride = 64 * 4;
    frame.data = pixels.data();
    frame.size = uint32_t(pixels.size());
    while (!m_stop.load())
      if (m_host->DeliverFrame(frame)) m_delivered.fetch_add(1);
  }
  testsupport::FakeVncHost* m_host;
  std::atomic<bool> m_stop{false};
  std::atomic<int> m_delivered{0};
  std::thread m_thread;
};

TEST_F(RoomShareActions, TheDesktopShareInstallsItsFrameCallbackForThePushAndRemovesItWhenItGoes) {
  MakeRoom(true);
  meetingcore::AppShareComponent* component = container.GetAppShareComponent();
  ASSERT_NE(component, nullptr);
  auto* share = dynamic_cast<MeetingRoom::MeetingAppShare*>(room->GetAction(kAppShareAction));
  ASSERT_NE(share, nullptr);
  vnchost::VncHostConfig config;
  ASSERT_TRUE(share->StartAppShareHost(&config, 0));
  auto* host = static_cast<testsupport::FakeVncHost*>(component->GetVncHost());
  ASSERT_NE(host, nullptr);
  EXPECT_FALSE(component->HasFrameCallback(true)) << "frames are taken only while the push asks";
  share->OnVNCDataSink(1);
  EXPECT_TRUE(component->HasFrameCallback(true));
  EXPECT_FALSE(component->HasFrameCallback(false)) << "hosting: the host side";
  share->OnVNCDataSink(0);
  EXPECT_FALSE(component->HasFrameCallback(true));
  share->OnVNCDataSink(1);
  {
    HostFrames frames(host);
    while (frames.Delivered() < 20) std::this_thread::yield();
    // The room goes while the host's thread is handing frames to the action.
    room.reset();
    EXPECT_FALSE(component->HasFrameCallback(true)) << "the action's callback went with it";
    const int after = frames.Delivered();
    while (frames.Delivered() < after + 20) std::this_thread::yield();
  }
  component->StopVncHost();
}

class FileEvents : public meetingcore::IMeetingFileNotify {
 public:
  void OnSendFile(uint32_t, const GUID&, const std::wstring&, uint32_t, const meetingcore::ServerParam&) override {}
  void OnRecvFileState(uint32_t, uint32_t, const GUID&, uint8_t) override {}
  void OnLoginResult(uint32_t result) override { seen.push_back("login " + std::to_string(result)); }
  void OnAddFile(const WFILELISTITEM*) override { seen.push_back("add file"); }
  void OnDelFile(const GUID&) override { seen.push_back("del file"); }
  void OnAddDir(const WFILELISTITEM*) override { seen.push_back("add dir"); }
  void OnDelDir(const GUID&) override { seen.push_back("del dir"); }
  void OnRenameRep(const GUID&, const wchar_t*, int32_t) override { seen.push_back("rename"); }
  std::vector<std::string> seen;
};

// The file space's events reach the room's observers once the file action logged in, and
// once each however often it logs in again.
TEST_F(RoomShareActions, FileEventsReachTheRoomsObserversAfterTheLoginOnceEach) {
  MakeRoom(true);
  auto* file = As<meetingcore::IMeetingFileAction>(kFileAction);
  meetingcore::FileShareComponent* files = container.GetFileShareComponent();
  ASSERT_TRUE(file && files);
  FileEvents events;
  file->AddNotify(&events);
  WFILELISTITEM doc{};
  doc.guidFile.Data1 = 1;
  files->OnAddFile(&doc);
  EXPECT_TRUE(events.seen.empty()) << "heard before the login";
  ASSERT_TRUE(file->LoginFileServer(L"/data"));
  ASSERT_TRUE(file->LoginFileServer(L"/data"));
  events.seen.clear();
  files->OnAddFile(&doc);
  files->OnDelFile(doc.guidFile);
  EXPECT_EQ(events.seen, (std::vector<std::string>{"add file", "del file"}));
  file->RemoveNotify(&events);
}

}  // namespace
}  // namespace sharetest
