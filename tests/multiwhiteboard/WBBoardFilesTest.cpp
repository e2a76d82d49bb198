// The boards' files: opening a picture or a document of the room's file list, what the
// board file manager is asked for, the file events, and the names from peers that must
// stay inside the folder they are stored in.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cwchar>
#include <functional>
#include <string>
#include <vector>

#include "filetransfer/WFileListItem.h"
#include "multiwhiteboard/WBDocFrames.h"
#include "multiwhiteboard/WBDocPath.h"
#include "multiwhiteboard/WBFilePath.h"
#include "multiwhiteboard/WBGraphicsObjXml.h"
#include "tests/multiwhiteboard/WBTestClient.h"

namespace wbboardfiles_test {

using namespace multiwhiteboard;
using wbtest::Deliver;
using wbtest::WBTestClient;

constexpr GUID kDocGuid = {0x1234ABCD, 0x0102, 0x0304, {1, 2, 3, 4, 5, 6, 7, 8}};
constexpr GUID kOtherGuid = {0x0BADF00D, 0x0102, 0x0304, {1, 2, 3, 4, 5, 6, 7, 9}};
const std::string kDocGuidText = WBGuidText(kDocGuid);

bool Has(const std::vector<std::string>& calls, const std::string& call) {
  return std::find(calls.begin(), calls.end(), call) != calls.end();
}

std::string S(uint32_t v) { return std::to_string(v); }

std::string Text(const TiXmlElement& e) {
  TiXmlPrinter printer;
  printer.SetStreamPrinting();
  e.Accept(&printer);
  return printer.CStr();
}

struct ItemFields {
  std::wstring display = L"Quarterly report";
  std::wstring name = L"report";
  std::wstring ext = L"PDF";
  uint16_t pages = 5;
  uint16_t width = 1024;
  uint16_t height = 768;
  uint32_t size = 500000;
};

WFILELISTITEM Item(const ItemFields& fields) {
  WFILELISTITEM item;
  item.guidFile = kDocGuid;
  std::wcsncpy(item.szFileDisplayName, fields.display.c_str(), WFILELISTITEM::kNameChars - 1);
  std::wcsncpy(item.szFileName, fields.name.c_str(), WFILELISTITEM::kNameChars - 1);
  std::wcsncpy(item.szFileExName, fields.ext.c_str(), WFILELISTITEM::kExtensionChars - 1);
  item.wSubFileCount = fields.pages;
  item.wFileWidth = fields.width;
  item.wFileHeight = fields.height;
  item.dwFileSize = fields.size;
  item.dwCheckCode = 77;
  item.wFileServerAppID = 0x5A32;
  std::strcpy(item.szFileServerAddrLink, "tcp://127.0.0.1:9000");
  return item;
}

// A board of the client opened with a document of the file list, in the folder "/w".
WBContainer* OpenDocument(WBTestClient& client, const WFILELISTITEM& item) {
  WBContainer* board = client.AllocWBContainer(0);
  board->SetWBFolder("/w");
  if (!board->OnLocalOpenWithRemoteFile(item)) return nullptr;
  return board;
}

TEST(WBFilePath, SplitsPicturesAndKeepsPeerNamesInTheirFolder) {
  const struct {
    const char* path;
    bool ok;
    const char* folder;
    const char* name;
    const char* ext;
    bool picture;
  } splits[] = {
      {"/Users/a/plan.final.png", true, "/Users/a/", "plan.final", "png", true},
      {"pic.PNG", true, "", "pic", "PNG", true},
      {"/a.b/c", true, "/a.b/", "c", "b/c", false},
      {"/x/icon.Ico", true, "/x/", "icon", "Ico", true},
      {"/x/notes.txt", true, "/x/", "notes", "txt", false},
      {"/x/noext", false, "", "", "", false},
  };
  for (const auto& c : splits) {
    std::string folder, name, ext;
    EXPECT_EQ(GetFilePathInfo(c.path, &folder, &name, &ext), c.ok) << c.path;
    if (!c.ok) continue;
    EXPECT_EQ(folder, c.folder) << c.path;
    EXPECT_EQ(name, c.name) << c.path;
    EXPECT_EQ(ext, c.ext) << c.path;
    EXPECT_EQ(IsWBPictureFile(c.path), c.picture) << c.path;
  }
  for (const char* type : {"bmp", "JPG", "jpeg", "png", "ico", "gif", "cur", "emf", "wmf"}) EXPECT_TRUE(IsWBPictureFile(type)) << type;
  EXPECT_FALSE(IsWBPictureFile("svg"));

  const struct {
    const char* given;
    const char* leaf;
  } leaves[] = {{"a.png", "a.png"}, {"../../etc/passwd", "passwd"}, {"..", ""}, {"a/.", ""}, {"/", ""}, {"dir/", ""}};
  for (const auto& c : leaves) EXPECT_EQ(WBFileLeafName(c.given), c.leaf) << c.given;

  const struct {
    const char* path;
    const char* folder;
    bool within;
  } places[] = {
      {"/w/{g}/p1.jpg", "/w/{g}/", true},
      {"/w//{g}///p1.jpg", "/w/{g}/", true},
      {"/w/{g}/sub/p1.jpg", "/w//{g}", true},
      {"/w/{g}/../x.jpg", "/w/{g}/", false},
      {"/w/{g}/./x.jpg", "/w/{g}/", false},
      {"/w/other/x.jpg", "/w/{g}/", false},
      {"/w/{g}x/p1.jpg", "/w/{g}/", false},
      {"/w/{g}/", "/w/{g}/", false},
      {"p1.jpg", "", true},
      {"../p1.jpg", "", false},
  };
  for (const auto& c : places) EXPECT_EQ(IsWBPathWithin(c.path, c.folder), c.within) << c.path << " in " << c.folder;
}

// The document of the file list: its pages and type from the item, and the download
// registered as the board's main file, as one page or several.
TEST(WBBoardFiles, RemoteDocumentOpensWithItsPagesAndType) {
  const struct {
    const char* what;
    uint16_t pages, width, height;
    uint32_t size;
    bool opens;
    int32_t type;
    bool multiPage;
  } cases[] = {
      {"5 pages", 5, 1024, 768, 500000, true, 1, true},
      {"5 pages of height 0", 5, 1024, 0, 500000, true, 2, false},
      {"one page over 99,999,999 bytes", 1, 1024, 768, 100000000, true, 2, false},
      {"one page of 99,999,999 bytes", 1, 1024, 768, 99999999, true, 1, true},
      {"no pages", 0, 1024, 768, 500000, false, 0, false},
      {"more pages than a board may hold", 10000, 1024, 768, 500000, false, 0, false},
  };
  for (const auto& c : cases) {
    WBTestClient a;
    ItemFields fields;
    fields.pages = c.pages;
    fields.width = c.width;
    fields.height = c.height;
    fields.size = c.size;
    WBContainer* board = OpenDocument(a, Item(fields));
    EXPECT_EQ(board != nullptr, c.opens) << c.what;
    if (board == nullptr) {
      EXPECT_TRUE(a.files.calls.empty()) << c.what;
      continue;
    }
    const WB_DATA& d = board->Data();
    EXPECT_EQ(d.m_page_count, c.pages) << c.what;
    ASSERT_EQ(d.m_page_vector.size(), size_t{c.pages}) << c.what;
    // Pages are made of the document's page size when first used.
    EXPECT_EQ(d.m_page_size, (WBSize{c.width, c.height})) << c.what;
    for (const auto& page : d.m_page_vector) {
      if (page != nullptr) {
        EXPECT_EQ(page->m_page_size, (WBSize{c.width, c.height})) << c.what;
      }
    }
    EXPECT_EQ(d.m_doc_type, c.type) << c.what;
    EXPECT_EQ(d.m_file_guid, kDocGuid) << c.what;
    EXPECT_EQ(a.files.calls, (std::vector<std::string>{"AddRemoteFile " + S(board->Id()) + " " + kDocGuidText + " 1 " +
                                                       (c.multiPage ? "1" : "0") + " tcp://127.0.0.1:9000 23090 77"}))
        << c.what;
    ASSERT_TRUE(board->RemoteFileRecord().has_value());
    EXPECT_EQ(board->RemoteFileRecord()->link, "tcp://127.0.0.1:9000");
  }
  // A refused download fails the open.
  WBTestClient a;
  a.files.answer = false;
  EXPECT_EQ(OpenDocument(a, Item({})), nullptr);
}

// The document's file name and extension come from the item's file name and extension
// (the display name names the board), and every other board reads the same names.
TEST(WBBoardFiles, RemoteDocumentIsNamedByTheItemsFileNameAndExtension) {
  WBTestClient a, b;
  WBContainer* board = OpenDocument(a, Item({}));
  ASSERT_NE(board, nullptr);
  EXPECT_EQ(board->Data().m_name, "Quarterly report");
  EXPECT_EQ(board->Data().m_file_name, "report.PDF");
  EXPECT_EQ(board->Data().m_filext_name, "PDF");
  EXPECT_EQ(board->Data().m_file_path, "/w/" + kDocGuidText + "/");
  board->OnLocalOpen();
  Deliver(a, b);
  const WBContainer* shared = b.GetWBContainer(board->Id());
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(shared->Data().m_file_name, "report.PDF");
  EXPECT_EQ(shared->Data().m_filext_name, "PDF");
  EXPECT_EQ(a.Text(), b.Text());

  // The board is named by the file name when the display name is empty or the same.
  for (const std::wstring& display : {std::wstring(), std::wstring(L"report")}) {
    WBTestClient c;
    ItemFields fields;
    fields.display = display;
    WBContainer* named = OpenDocument(c, Item(fields));
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->Data().m_name, "report");
  }
  WBTestClient c;
  ItemFields fields;
  fields.display = fields.name = L"";
  WBContainer* unnamed = OpenDocument(c, Item(fields));
  ASSERT_NE(unnamed, nullptr);
  EXPECT_EQ(unnamed->Data().m_name, "NULL");
}

// Names from the file list are names inside the document's folder, whatever they hold.
TEST(WBBoardFiles, FileListNamesCannotLeaveTheDocumentsFolder) {
  const struct {
    std::wstring name, ext;
    std::string kept;
  } cases[] = {
      {L"../../../home/u/.bashrc", L"sh", ".bashrc.sh"},
      {L"..", L"../x", kDocGuidText + ".x"},
      {L"/etc/passwd", L"", "passwd"},
      {L"deck", L"/..", "deck"},
  };
  for (const auto& c : cases) {
    WBTestClient a;
    ItemFields fields;
    fields.name = c.name;
    fields.ext = c.ext;
    WBContainer* board = OpenDocument(a, Item(fields));
    ASSERT_NE(board, nullptr);
    const WB_DATA& d = board->Data();
    EXPECT_EQ(d.m_file_name, c.kept);
    EXPECT_TRUE(IsWBPathWithin(d.m_file_path + d.m_file_name, d.m_file_path)) << d.m_file_name;
    EXPECT_EQ(d.m_filext_name.find('/'), std::string::npos);
  }
}

// Opening sends the board and then its file; the others register the download as the
// board's main file, and pages are asked for as the page changes, on both sides.
TEST(WBBoardFiles, OpenedDocumentIsAnnouncedAndDownloadedPageByPage) {
  WBTestClient a, b;
  WBContainer* board = OpenDocument(a, Item({}));
  ASSERT_NE(board, nullptr);
  const std::string id = S(board->Id());
  a.files.calls.clear();
  a.sessions.frames.clear();
  board->OnLocalOpen();
  EXPECT_EQ(a.files.calls, (std::vector<std::string>{"TransferSubFile " + kDocGuidText + " 0"}));
  ASSERT_EQ(a.sessions.frames.size(), 2u);
  WBDocFrame f;
  ASSERT_TRUE(ParseWBDocFrame(reinterpret_cast<const uint8_t*>(a.sessions.frames[1].data()), a.sessions.frames[1].size(), &f));
  EXPECT_EQ(f.path, WBFileListPath(board->Id()));
  EXPECT_NE(f.xml.find(kDocGuidText), std::string::npos);

  b.folder = "/b";
  Deliver(a, b);
  WBContainer* shared = b.GetWBContainer(board->Id());
  ASSERT_NE(shared, nullptr);
  EXPECT_TRUE(Has(b.notify.calls, "OnWillRecvFile " + id));
  EXPECT_EQ(b.files.calls, (std::vector<std::string>{"AddRemoteFile " + id + " " + kDocGuidText + " 1 1 tcp://127.0.0.1:9000 23090 77",
                                                     "TransferSubFile " + kDocGuidText + " 0"}));
  EXPECT_EQ(shared->Data().m_file_path, "/b/" + kDocGuidText + "/");

  // Page 3 here asks for pages from index 2, there too once the change arrives.
  a.files.calls.clear();
  b.files.calls.clear();
  board->SetCurPage(3);
  Deliver(a, b);
  EXPECT_EQ(a.files.calls, (std::vector<std::string>{"TransferSubFile " + kDocGuidText + " 2"}));
  EXPECT_EQ(b.files.calls, (std::vector<std::string>{"TransferSubFile " + kDocGuidText + " 2"}));
  // A page the document does not have asks for nothing.
  a.files.calls.clear();
  board->SetCurPage(9);
  board->SetCurPage(0);
  board->SetCurPage(INT32_MIN);
  shared->OnSetCurPage(INT32_MIN);
  EXPECT_TRUE(a.files.calls.empty());
  // The upload of a document that came from the file list is not the board's to start:
  // only the local picture open offers it.
  EXPECT_FALSE(Has(a.notify.calls, "OnCanSendFile " + id));
}

TEST(WBBoardFiles, PictureOpenRegistersTheDocumentAndOffersItsUpload) {
  WBTestClient a, b;
  WBContainer* board = a.AllocWBContainer(0);
  const uint32_t size[2] = {640, 480};
  ASSERT_TRUE(board->OnLocalOpenWithPicture("/home/u/pics/cat.png", "/home/u/pics/cat.png", size, 1234));
  const WB_DATA& d = board->Data();
  const std::string id = S(board->Id());
  const std::string guid = WBGuidText(d.m_file_guid);
  EXPECT_NE(d.m_file_guid, GUID{});
  EXPECT_EQ(d.m_name, "cat");
  EXPECT_EQ(d.m_file_name, "cat.png");
  EXPECT_EQ(d.m_filext_name, "png");
  ASSERT_EQ(d.m_page_vector.size(), 1u);
  const WBPictureGraphics* bg = d.Page(1)->m_bg.get();
  ASSERT_NE(bg, nullptr);
  EXPECT_EQ(bg->m_file_guid, d.m_file_guid);
  EXPECT_EQ(bg->m_file_name, "cat.png");
  EXPECT_EQ(bg->m_file_stream_length, 1234u);
  EXPECT_EQ(bg->m_point[4], (WBPoint{640, 480}));
  EXPECT_EQ(a.files.calls, (std::vector<std::string>{"AddLocalMainFile " + id + " " + guid +
                                                     " 0 1 cat /home/u/pics/ cat.png png 640 480"}));
  board->OnLocalOpen();
  EXPECT_TRUE(Has(a.notify.calls, "OnCanSendFile " + id));
  EXPECT_TRUE(board->OnLocalUploadDocument(true));
  EXPECT_EQ(a.files.calls.back(), "SendFile " + guid + " 1");
  Deliver(a, b);
  EXPECT_EQ(a.Text(), b.Text());

  // Refused: a missing path or size, a zero length.
  for (int k = 0; k < 3; ++k) {
    WBContainer* refused = a.AllocWBContainer(0);
    const uint32_t zero[2] = {640, 0};
    const bool opened = k == 0   ? refused->OnLocalOpenWithPicture("x", nullptr, size, 1)
                        : k == 1 ? refused->OnLocalOpenWithPicture("x", "/p/x.png", zero, 1)
                                 : refused->OnLocalOpenWithPicture("x", "/p/x.png", size, 0);
    EXPECT_FALSE(opened) << k;
    EXPECT_FALSE(refused->IsOpen()) << k;
  }
  // A board opened by name has one page of 800 by 1024 and no file.
  WBContainer* blank = a.AllocWBContainer(0);
  a.files.calls.clear();
  ASSERT_TRUE(blank->OnLocalOpenWithName("blank"));
  EXPECT_EQ(blank->Data().m_file_guid, GUID{});
  EXPECT_EQ(blank->Data().Page(1)->m_page_size, (WBSize{800, 1024}));
  EXPECT_TRUE(a.files.calls.empty());
  EXPECT_FALSE(blank->OnLocalOpenWithConvert("/home/u/deck.pdf"));
}

// A picture object must name a picture file; one that does is registered with the file
// manager under its own folder and uploaded at once, and the board keeps its bare name.
TEST(WBBoardFiles, PictureObjectsAreRegisteredAndUploadedUnlessTheyAreNoPicture) {
  WBTestClient a;
  WBContainer* board = a.OpenBoard("pictures");
  a.files.calls.clear();
  for (const char* name : {"/tmp/notes.txt", "/tmp/.txt", "/tmp/noext", "/a.png/b"}) {
    auto pic = std::make_unique<WBPictureGraphics>();
    pic->SetRect(0, 0, 5, 5);
    pic->m_file_name = name;
    EXPECT_FALSE(board->OnLocalAddObject(1, std::move(pic))) << name;
  }
  EXPECT_TRUE(board->Data().Page(1)->m_graphicsobj_list.empty());
  EXPECT_TRUE(a.files.calls.empty());

  auto pic = std::make_unique<WBPictureGraphics>();
  pic->SetRect(0, 0, 5, 5);
  pic->m_file_name = "/home/u/Pictures/a.PNG";
  const std::string guid = WBGuidText(pic->m_file_guid);
  const uint32_t id = pic->m_id;
  ASSERT_TRUE(board->OnLocalAddObject(1, std::move(pic)));
  EXPECT_EQ(a.files.calls, (std::vector<std::string>{"AddLocalFile " + S(board->Id()) + " " + guid + " 1 /home/u/Pictures/ a.PNG",
                                                     "SendFile " + guid + " 0"}));
  EXPECT_EQ(static_cast<const WBPictureGraphics*>(board->Data().Page(1)->Find(id))->m_file_name, "a.PNG");
  // A registration the file manager refuses starts no upload; the picture is still drawn.
  a.files.calls.clear();
  a.files.answer = false;
  auto again = std::make_unique<WBPictureGraphics>();
  again->SetRect(0, 0, 5, 5);
  again->m_file_name = "b.gif";
  ASSERT_TRUE(board->OnLocalAddObject(1, std::move(again)));
  ASSERT_EQ(a.files.calls.size(), 1u);
  EXPECT_EQ(board->Data().Page(1)->m_graphicsobj_list.size(), 2u);
}

// Names a peer gives pictures and documents are read without folders.
TEST(WBBoardFiles, ReceivedNamesKeepNoFolders) {
  WBTestClient a, b;
  WBContainer* board = a.OpenBoard("shared");
  Deliver(a, b);
  const std::string n = S(board->Id());
  // The picture as a peer would write it, with folders in its name.
  WBPictureGraphics sent;
  sent.SetRect(0, 0, 9, 9);
  sent.m_id = 5;
  sent.m_file_guid = kDocGuid;
  sent.m_file_name = "id.png";
  std::string xml = Text(*WriteWBGraphicsObjXml(&sent));
  const std::string plain = "Name=\"id.png\"";
  ASSERT_NE(xml.find(plain), std::string::npos) << xml;
  xml.replace(xml.find(plain), plain.size(), "Name=\"../../../.ssh/id.png\"");
  b.handler.Parser().InsertWBFileNode(2, 0, "WBItem ID=" + n + "/Doc/Page Id=1", "", xml);
  const WBContainer* shared = b.GetWBContainer(board->Id());
  ASSERT_NE(shared, nullptr);
  const auto* pic = dynamic_cast<const WBPictureGraphics*>(shared->Data().Page(1)->Find(5));
  ASSERT_NE(pic, nullptr) << "the picture was not read";
  EXPECT_EQ(pic->m_file_name, "id.png");

  b.handler.Parser().InsertWBFileNode(2, 0, "", "",
                                      R"(<WBItem ID="77" Name="doc"><FileList/><Tool Sel="1" Zoom="0"/>)"
                                      R"(<Doc Count="1" Width="10" Height="10" Type="1"><BG Guid=")" + kDocGuidText +
                                          R"(" Name="/etc/passwd" ExName="x/.."/></Doc></WBItem>)");
  const WBContainer* doc = b.GetWBContainer(77);
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc->Data().m_file_name, "passwd");
  EXPECT_EQ(doc->Data().m_filext_name, "");
}

// A file announced for a board without a document is an attachment, even under the
// all-zero GUID a blank board holds: no document download starts.
TEST(WBBoardFiles, AFileOfABlankBoardIsNoDocument) {
  WBTestClient a;
  WBContainer* board = a.OpenBoard("blank");
  a.files.calls.clear();
  board->OnNetRecvWBFile(GUID{}, "tcp://127.0.0.1:9000", 1, 2);
  EXPECT_EQ(a.files.calls, (std::vector<std::string>{"AddRemoteFile " + S(board->Id()) + " " + WBGuidText(GUID{}) +
                                                     " 0 0 tcp://127.0.0.1:9000 1 2"}));
  EXPECT_FALSE(board->RemoteFileRecord().has_value());
}

class WBFileEventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    board = OpenDocument(a, Item({}));
    ASSERT_NE(board, nullptr);
    board->OnLocalOpen();
    id = S(board->Id());
    a.notify.calls.clear();
    a.files.calls.clear();
  }
  WBTestClient a;
  WBContainer* board = nullptr;
  std::string id;
  const std::wstring folder = L"/w/" + std::wstring(kDocGuidText.begin(), kDocGuidText.end()) + L"/";
};

// A page picture fills its page's background when it is the document's, for a page the
// document has, in the document's folder; anything else changes nothing.
TEST_F(WBFileEventsTest, PagePicturesFillTheirPageOnly) {
  const struct {
    const char* what;
    GUID guid;
    int32_t index;
    std::wstring path;
  } ignored[] = {
      {"another file", kOtherGuid, 1, folder + L"p2.jpg"},
      {"index past the last page", kDocGuid, 5, folder + L"p6.jpg"},
      {"negative index", kDocGuid, -1, folder + L"p0.jpg"},
      {"no extension", kDocGuid, 1, folder + L"p2"},
      {"outside the folder", kDocGuid, 1, L"/home/u/p2.jpg"},
      {"climbing out", kDocGuid, 1, folder + L"../../home/u/p2.jpg"},
      {"a folder with a dot", kDocGuid, 1, folder + L"a.b/c"},
      {"too long", kDocGuid, 1, folder + std::wstring(4100, L'x') + L".jpg"},
  };
  for (const auto& c : ignored) {
    board->OnGetSubFile(c.guid, c.index, c.path.c_str());
    EXPECT_TRUE(a.notify.calls.empty()) << c.what;
    for (const auto& page : board->Data().m_page_vector) {
      if (page != nullptr) {
        EXPECT_EQ(page->m_bg, nullptr) << c.what;
      }
    }
  }
  board->OnGetSubFile(kDocGuid, 1, nullptr);
  EXPECT_TRUE(a.notify.calls.empty());

  const std::wstring path = folder + L"p2.jpg";
  board->OnGetSubFile(kDocGuid, 1, path.c_str());
  EXPECT_EQ(a.notify.calls, (std::vector<std::string>{"OnRecvSubFileComplete " + id + " 1"}));
  const WBPictureGraphics* bg = board->Data().Page(2)->m_bg.get();
  ASSERT_NE(bg, nullptr);
  EXPECT_EQ(bg->m_file_guid, kDocGuid);
  EXPECT_EQ(bg->m_file_name, "p2.jpg");
  EXPECT_EQ(bg->m_point[4], (WBPoint{1024, 768}));
  // A second picture for the page reuses its background.
  const std::wstring again = folder + L"p2b.jpg";
  board->OnGetSubFile(kDocGuid, 1, again.c_str());
  EXPECT_EQ(board->Data().Page(2)->m_bg.get(), bg);
  EXPECT_EQ(bg->m_file_name, "p2b.jpg");
}

TEST_F(WBFileEventsTest, TransferEventsReportProgressAndTheirEnd) {
  const struct {
    const char* what;
    std::function<void()> event;
    std::vector<std::string> reported;
    int32_t percent;
  } cases[] = {
      {"upload progress", [&] { board->OnFileProgress(kOtherGuid, true, 3, 1); }, {"OnSendFileProgress " + id + " 33"}, 33},
      {"download progress", [&] { board->OnFileProgress(kOtherGuid, false, 200, 150); }, {"OnRecvFileProgress " + id + " 75"}, 75},
      {"no total", [&] { board->OnFileProgress(kOtherGuid, false, 0, 10); }, {"OnRecvFileProgress " + id + " 0"}, 0},
      {"more done than the total", [&] { board->OnFileProgress(kOtherGuid, true, 10, 4000000000u); }, {"OnSendFileProgress " + id + " 100"}, 100},
      {"the board's own document of 5 pages", [&] { board->OnFileProgress(kDocGuid, false, 10, 5); }, {}, 50},
      {"failed upload", [&] { board->OnFileError(kOtherGuid, true); }, {"OnSendFileProgress " + id + " -1"}, 0},
      {"failed download", [&] { board->OnFileError(kDocGuid, false); }, {"OnRecvFileProgress " + id + " -1"}, 0},
      {"finished upload", [&] { board->OnFileFinished(kOtherGuid, true); }, {"OnSendFileComplete " + id}, 0},
      {"finished download", [&] { board->OnFileFinished(kDocGuid, false); }, {"OnRecvFileComplete " + id}, 0},
  };
  for (const auto& c : cases) {
    board->OnFileProgress(kOtherGuid, true, 2, 1);
    a.notify.calls.clear();
    c.event();
    EXPECT_EQ(a.notify.calls, c.reported) << c.what;
    EXPECT_EQ(board->Percent(), c.percent) << c.what;
  }
}

TEST_F(WBFileEventsTest, FilesAreForgottenWithTheirNodeAndTheirBoard) {
  board->OnNetRemoveWBFile(kOtherGuid);
  EXPECT_EQ(a.notify.calls, (std::vector<std::string>{"OnStopRecvFile " + id}));
  EXPECT_EQ(a.files.calls, (std::vector<std::string>{"RemoveFile " + WBGuidText(kOtherGuid)}));
  a.files.calls.clear();
  board->OnLocalClose();
  EXPECT_EQ(a.files.calls, (std::vector<std::string>{"RemoveWBFiles " + id}));
  a.files.calls.clear();
  board->Release();
  EXPECT_EQ(a.files.calls, (std::vector<std::string>{"RemoveWBFiles " + id}));
  EXPECT_FALSE(board->RemoteFileRecord().has_value());
  EXPECT_EQ(board->Id(), 0u);
}

}  // namespace wbboardfiles_test
