// The document converter ("RemoteFileConvert") over the real room file manager against
// the file-list and transfer fixtures: a document uploaded, converted into pages by the
// server and kept in the room; a cancelled conversion; a path too long for its field.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "filetransfer/IFileManager.h"
#include "gantrel/framework/componentfactory.h"
#include "gantrel/sessionmanager/SessionSecurity.h"
#include "multiwhiteboard/IRemoteFileConvert.h"
#include "tests/multiwhiteboard/WBRoomFiles.h"
#include "tests/support/FakeFileListServer.h"
#include "tests/support/FakeTransferServer.h"
#include "tests/support/RoomFileServers.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFramework.h"
#include "tests/support/WBNotifyRecorder.h"

namespace wbconvertflow_test {

using testsupport::Shell;
using wbtest::PumpUntil;

// Login is given the list server's id and address only; the transfer id goes just to
// StartRoomFileServers.
constexpr uint16_t kListApp = 0x5B12;
constexpr uint16_t kTransferApp = 0x5B13;
constexpr GUID kParent = {0x5B, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};

// Each test gets its own folder, pair of servers, logged-in file manager and converter. Requests
// are checked at the servers and reports at notify. The conversion itself runs only when a test
// calls ConvertUpload on the list server.
class WBConvertFlow : public ::testing::Test {
 protected:
  // The order matters: login needs the address of a running list server, and the converter needs
  // the file manager before Create attaches the recorder.
  void SetUp() override {
    ASSERT_EQ(Shell("mkdir -p '" + (dir / "server") + "'"), 0);
    ASSERT_TRUE(testsupport::StartRoomFileServers(kTransferApp, kListApp, dir / "server", &transfer, &list));
    files = wbtest::LogInRoomFiles(dir / "user", 101, kListApp, list->AddrLink(), &listLog);
    ASSERT_NE(files, nullptr);
    ASSERT_EQ(testsupport::Framework()->CreateComponent(CLSID_RemoteFileConvert, IID_IRemoteFileConvert, nullptr,
                                                        reinterpret_cast<void**>(&converter)),
              S_OK);
    ASSERT_EQ(converter->Initialize(files), S_OK);
    ASSERT_EQ(converter->Create(&notify), S_OK);
  }
  // Runs even when an ASSERT in SetUp failed, hence the null checks. The converter goes first
  // because it was initialized with files, and the last loop run lets queued tasks finish while
  // the recorder and servers still exist.
  void TearDown() override {
    if (converter != nullptr) {
      converter->Destroy();
      converter->Release();
    }
    if (files != nullptr) {
      files->Logout();
      files->Release();
    }
    platform::ProcessMainLoop().RunUntilIdle();
  }
  // Waits for a report equal to the whole string, reading the recorder's list again on each check.
  bool Has(const std::string& call) {
    return PumpUntil([&] {
      for (const std::string& c : notify.Calls())
        if (c == call) return true;
      return false;
    });
  }

  // Declared first so that it is destroyed last, after the servers that work in its subfolder.
  testsupport::TempDir dir;
  std::unique_ptr<testsupport::FakeTransferServer> transfer;
  std::unique_ptr<testsupport::FakeFileListServer> list;
  wbtest::ListLog listLog;
  IFileManager* files = nullptr;
  IRemoteFileConvert* converter = nullptr;
  testsupport::RemoteFileConvertRecorder notify;
};

TEST_F(WBConvertFlow, ADocumentSavedInTheServerReportsUploadConversionAndSaveStates) {
  const std::string document = dir / "deck.tiff";
  // Two images written to one TIFF make two pages, the 2 expected from ConvertUpload below.
  ASSERT_EQ(Shell("convert -size 320x200 gradient:white-blue -size 320x200 xc:red '" + document + "'"), 0);
  // The upload reports its progress once a second: the server holds its first chunk
  // long enough for one report.
  testsupport::TransferScript slow;
  slow.stallAtChunk = 1;
  slow.stallMs = 2500;
  transfer->SetScript(slow);
  const uint32_t id = converter->Convert(&kParent, document.c_str(), 1, "jpg", 320);
  ASSERT_NE(id, 0u);
  const std::string n = std::to_string(id);
  ASSERT_TRUE(PumpUntil([&] { return transfer->Uploaded().size() == 1; }));
  ASSERT_TRUE(list->WaitForRequests(8702, 1, 10000));
  // This Guid is how the server side names the conversion, so ConvertUpload needs it from the
  // request.
  const std::string guid = list->RequestsWithId(8702)[0].values.at("Guid");
  const std::string uploaded = dir / ("server/" + transfer->Uploaded()[0]);
  EXPECT_EQ(Shell("cmp -s '" + document + "' '" + uploaded + "'"), 0);
  ASSERT_EQ(list->ConvertUpload(guid, uploaded, "jpg", dir / "pages", transfer.get()), 2u);
  // The save report is the last one expected, so the copy of the calls taken next holds the full
  // sequence.
  ASSERT_TRUE(Has("save " + n + " 0")) << ::testing::PrintToString(notify.Calls());
  // Upload states 1 first, then the server's conversion states in order, then saved.
  const auto calls = notify.Calls();
  std::vector<std::string> after;
  size_t uploads = 0;
  for (const std::string& c : calls) {
    if (c.rfind("upload ", 0) == 0) {
      EXPECT_TRUE(after.empty()) << c;
      EXPECT_EQ(c.rfind("upload " + n + " ", 0), 0u) << c;
      // The last field is compared with its leading space: "upload 3 0 0 5" yields " 5", and a
      // state of 11 could not pass for 1.
      EXPECT_EQ(c.substr(c.rfind(' ')), " 1") << c;
      ++uploads;
    } else {
      after.push_back(c);
    }
  }
  // The number of progress reports depends on timing, so only a minimum is fixed.
  EXPECT_GE(uploads, 1u);
  EXPECT_EQ(after, (std::vector<std::string>{"convert " + n + " 0", "convert " + n + " 1", "convert " + n + " 2",
                                             "save " + n + " 0"}))
      << ::testing::PrintToString(calls);
  EXPECT_EQ(list->RequestsWithId(8703).size(), 1u);
  // At least five calls were recorded by now, so a single entry means they all came on one thread.
  EXPECT_EQ(notify.Threads().size(), 1u);
}

TEST_F(WBConvertFlow, CancelTellsTheServerAndALongPathUploadsNothing) {
  const std::string document = dir / "deck.tiff";
  ASSERT_EQ(Shell("convert -size 320x200 xc:white '" + document + "'"), 0);
  const uint32_t id = converter->Convert(&kParent, document.c_str(), 1, "jpg", 320);
  ASSERT_NE(id, 0u);
  // Cancelling only after this request has arrived gives a Guid to compare with the one in the
  // cancel request.
  ASSERT_TRUE(list->WaitForRequests(8702, 1, 10000));
  const std::string guid = list->RequestsWithId(8702)[0].values.at("Guid");
  ASSERT_EQ(converter->Cancel(id), S_OK);
  ASSERT_TRUE(list->WaitForRequests(8716, 1, 10000));
  EXPECT_EQ(list->RequestsWithId(8716)[0].values.at("Guid"), guid);
  // Its id names nothing any more.
  EXPECT_EQ(converter->Cancel(id), S_OK);
  // A request that must not come cannot be waited for, so the loop gets 100 ms in which a second
  // one could show up.
  platform::ProcessMainLoop().PumpFor(100);
  EXPECT_EQ(list->RequestsWithId(8716).size(), 1u);

  // 1 + 4990 + 4 = 4995 characters. Convert still returns an id, and the failure arrives later as
  // upload state 5.
  const std::string longPath = "/" + std::string(4990, 'p') + ".pdf";
  const uint32_t longId = converter->Convert(&kParent, longPath.c_str(), 1, "jpg", 320);
  ASSERT_NE(longId, 0u);
  ASSERT_TRUE(Has("upload " + std::to_string(longId) + " 0 0 5"));
  // The one request counted is the first document's.
  EXPECT_EQ(list->RequestsWithId(8702).size(), 1u);
}

}  // namespace wbconvertflow_test
