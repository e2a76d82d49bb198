// The "RemoteFileConvert" component against a recording room file manager: the upload
// through StartSendFile3, the events on its own thread turned into states, the records
// that stay and go, and the refusals (a long path reported as state 5, a long format).
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "multiwhiteboard/IRemoteFileConvert.h"
#include "multiwhiteboard/IRemoteFileConvertNotify.h"
#include "multiwhiteboard/RemoteFileConvertImp.h"
#include "multiwhiteboard/WBGraphicsObjXml.h"
#include "multiwhiteboard/WBModule.h"
#include "tests/multiwhiteboard/WBRoomFileRecorder.h"
#include "tests/support/TestFramework.h"
#include "tests/support/WBNotifyRecorder.h"

namespace remotefileconvert_test {

using namespace multiwhiteboard;

using ConvertRecorder = testsupport::RemoteFileConvertRecorder;

class RemoteFileConvertTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ModuleFunctionTable table{};
    table.size = kComponentModuleTableSize;
    ASSERT_EQ(MultiWhiteBoardFillModuleTable(&table), S_OK);
    void* out = nullptr;
    ASSERT_EQ(table.CreateInstance(CLSID_RemoteFileConvert, IID_IRemoteFileConvert, nullptr,
                                   testsupport::Framework(), &out),
              S_OK);
    converter = static_cast<IRemoteFileConvert*>(out);
    ASSERT_EQ(converter->Initialize(&room), S_OK);
    ASSERT_EQ(converter->Create(&notify), S_OK);
  }
  void TearDown() override {
    if (converter != nullptr) converter->Release();
  }
  IRemoteFileConvertImp* Imp() { return static_cast<IRemoteFileConvertImp*>(converter); }
  // An event of the upload, posted as the room file manager posts it.
  void Event(uint32_t event, uint32_t parameter) {
    WBASE_NOTIFY posted = room.LastNotify();
    ASSERT_TRUE(WBASELIB::WBaseNotifyDeliver(&posted, event, (uint64_t(parameter) << 16) | (room.nextId & 0xFFFF), 0));
  }
  std::vector<std::string> RoomCallsNamed(const std::string& name) {
    std::vector<std::string> out;
    for (const std::string& call : room.Calls())
      if (call.rfind(name, 0) == 0) out.push_back(call);
    return out;
  }
  // The converter's thread calls the room file manager after it reported: waits for it.
  size_t AwaitRoomCalls(const std::string& name, size_t count) {
    for (int i = 0; i < 1000 && RoomCallsNamed(name).size() < count; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return RoomCallsNamed(name).size();
  }

  wbtest::WBRoomFileRecorder room;
  ConvertRecorder notify;
  IRemoteFileConvert* converter = nullptr;
};

constexpr GUID kParent = {0x99, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};

TEST_F(RemoteFileConvertTest, AConversionSavedInTheServerReportsUploadConversionAndSaveStates) {
  room.nextId = 0x50003;
  room.total = 1000;
  room.done = 400;
  const uint32_t id = converter->Convert(&kParent, "/home/u/docs/plan.v2.pdf", 1, "jpg", 320);
  ASSERT_NE(id, 0u);
  ASSERT_EQ(RoomCallsNamed("StartSendFile3").size(), 1u);
  EXPECT_EQ(RoomCallsNamed("StartSendFile3")[0],
            "StartSendFile3 " + WBGuidText(kParent) + " /home/u/docs/plan.v2.pdf plan.v2 1 jpg 320 6002");

  Event(4101, 0);
  room.QueueConvertState(1);
  Event(4113, 1);
  room.QueueConvertState(2);
  Event(4113, 1);  // converted, but saving was asked: the transfer stays
  Event(4113, 2);  // saved
  ASSERT_TRUE(notify.WaitCount(4));
  const std::string n = std::to_string(id);
  EXPECT_EQ(notify.Calls(),
            (std::vector<std::string>{"upload " + n + " 1000 400 1", "convert " + n + " 1", "convert " + n + " 2",
                                      "save " + n + " 0"}));
  AwaitRoomCalls("StopFile", 1);
  EXPECT_EQ(RoomCallsNamed("StopFile"), (std::vector<std::string>{"StopFile 327683"}));
  // Every state came on the converter's own thread.
  EXPECT_EQ(notify.Threads().size(), 1u);
  EXPECT_EQ(notify.Threads().count(std::this_thread::get_id()), 0u);
  EXPECT_EQ(Imp()->RecordCount(), 1u);  // a save result leaves the record
}

TEST_F(RemoteFileConvertTest, AFailedSaveStopsTheTransferAndTheRecordStaysUntilCancel) {
  const uint32_t id = converter->Convert(&kParent, "/d/a.pdf", 1, "jpg", 320);
  ASSERT_NE(id, 0u);
  Event(4113, 5);
  ASSERT_TRUE(notify.WaitCount(1));
  EXPECT_EQ(notify.Calls()[0], "save " + std::to_string(id) + " 1");
  EXPECT_EQ(AwaitRoomCalls("StopFile", 1), 1u);
  EXPECT_EQ(Imp()->RecordCount(), 1u);
  // An unknown id changes nothing; the conversion's own id cancels its upload.
  EXPECT_EQ(converter->Cancel(id + 100), S_OK);
  EXPECT_TRUE(RoomCallsNamed("CancelSendFile").empty());
  EXPECT_EQ(converter->Cancel(id), S_OK);
  EXPECT_EQ(RoomCallsNamed("CancelSendFile"), (std::vector<std::string>{"CancelSendFile " + WBGuidText(room.LastGuid())}));
  EXPECT_EQ(Imp()->RecordCount(), 0u);
}

// A conversion state that is no longer queued (the transfer was stopped meanwhile) is
// not reported as an empty one.
TEST_F(RemoteFileConvertTest, AConversionStateWithNoQueuedStateIsNotReported) {
  const uint32_t id = converter->Convert(&kParent, "/d/a.pdf", 0, "jpg", 320);
  ASSERT_NE(id, 0u);
  Event(4113, 1);  // nothing queued
  // The state is queued only once the converter's thread found none for the first event.
  ASSERT_EQ(AwaitRoomCalls("GetConvertInfo", 1), 1u);
  room.QueueConvertState(2);
  Event(4113, 1);  // converted, not to be saved: the transfer stops
  ASSERT_TRUE(notify.WaitCount(1));
  converter->Destroy();  // the converter's thread has handled both events
  EXPECT_EQ(notify.Calls(), (std::vector<std::string>{"convert " + std::to_string(id) + " 2"}));
  EXPECT_EQ(RoomCallsNamed("GetConvertInfo").size(), 2u);
  EXPECT_EQ(RoomCallsNamed("StopFile").size(), 1u);
}

// The transfer's thread keeps reporting progress until the transfer is stopped, also
// while the server converts: those reports tell of no upload.
TEST_F(RemoteFileConvertTest, ProgressAfterTheUploadOrWithoutItsTransferIsNotReported) {
  room.nextId = 0x50004;
  room.total = 1000;
  room.done = 1000;
  room.progressFailures = 1;
  const uint32_t id = converter->Convert(&kParent, "/d/a.pdf", 0, "jpg", 320);
  ASSERT_NE(id, 0u);
  Event(4101, 0);  // the room file manager cannot tell
  Event(4101, 0);
  Event(4098, 0);
  Event(4101, 0);  // after the upload finished
  room.QueueConvertState(1);
  Event(4113, 1);
  ASSERT_TRUE(notify.WaitCount(2));
  converter->Destroy();  // every event is handled
  const std::string n = std::to_string(id);
  EXPECT_EQ(notify.Calls(), (std::vector<std::string>{"upload " + n + " 1000 1000 1", "convert " + n + " 1"}));
}

TEST_F(RemoteFileConvertTest, AFailedUploadReportsItsReasonAndDropsTheRecord) {
  const struct {
    uint32_t parameter;
    int32_t state;
  } cases[] = {{3, 3}, {2, 2}, {4, 4}, {7, 0}};
  size_t seen = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.parameter);
    const uint32_t id = converter->Convert(&kParent, "/d/a.doc", 1, "jpg", 320);
    ASSERT_NE(id, 0u);
    Event(4097, c.parameter);
    ASSERT_TRUE(notify.WaitCount(++seen));
    EXPECT_EQ(notify.Calls().back(), "upload " + std::to_string(id) + " 0 0 " + std::to_string(c.state));
    converter->Destroy();  // the event is handled: the record went with it
    EXPECT_EQ(Imp()->RecordCount(), 0u);
    converter->Initialize(&room);
    converter->Create(&notify);
  }
  EXPECT_EQ(RoomCallsNamed("CancelSendFile").size(), 4u);
}

TEST_F(RemoteFileConvertTest, TextsTooLongForTheirFieldsAreRefused) {
  // A path of 5,000 bytes gets an id and is reported with state 5, without an upload.
  const std::string longPath = "/" + std::string(4990, 'p') + ".pdf";
  const uint32_t id = converter->Convert(&kParent, longPath.c_str(), 1, "jpg", 320);
  ASSERT_NE(id, 0u);
  ASSERT_TRUE(notify.WaitCount(1));
  EXPECT_EQ(notify.Calls()[0], "upload " + std::to_string(id) + " 0 0 5");
  // A format of 19 bytes, a path without ".", a name of 1,040 bytes: refused at once.
  EXPECT_EQ(converter->Convert(&kParent, "/d/a.pdf", 1, "jpgjpgjpgjpgjpgjpgj", 320), 0u);
  EXPECT_NE(converter->Convert(&kParent, "/d/a.pdf", 1, "jpgjpgjpgjpgjpgjpg", 320), 0u);  // 18 bytes fit
  EXPECT_EQ(converter->Convert(&kParent, "/d/noextension", 1, "jpg", 320), 0u);
  const std::string longName = "/d/" + std::string(1040, 'n') + ".pdf";
  EXPECT_EQ(converter->Convert(&kParent, longName.c_str(), 1, "jpg", 320), 0u);
  EXPECT_EQ(converter->Convert(&kParent, nullptr, 1, "jpg", 320), 0u);
  EXPECT_EQ(RoomCallsNamed("StartSendFile3").size(), 1u);  // the 18-byte format's
  // A refused start gives no id.
  room.nextId = 0;
  EXPECT_EQ(converter->Convert(&kParent, "/d/b.pdf", 1, "jpg", 320), 0u);
}

TEST_F(RemoteFileConvertTest, DestroyCancelsEveryUploadAndStopsTheThread) {
  ASSERT_NE(converter->Convert(&kParent, "/d/a.pdf", 1, "jpg", 320), 0u);
  ASSERT_NE(converter->Convert(&kParent, "/d/b.pdf", 1, "jpg", 320), 0u);
  EXPECT_EQ(converter->Destroy(), S_OK);
  EXPECT_EQ(RoomCallsNamed("CancelSendFile").size(), 2u);
  EXPECT_EQ(Imp()->RecordCount(), 0u);
  // Without a file manager nothing converts.
  EXPECT_EQ(converter->Convert(&kParent, "/d/a.pdf", 1, "jpg", 320), 0u);
  EXPECT_EQ(converter->Create(nullptr), 1);
}

}  // namespace remotefileconvert_test
