/*
 * Keeps one whiteboard's document in m_data and carries changes between the user interface
 * (m_notify), the other boards (m_processor) and the file transfers (m_files). Init supplies those
 * three pointers and has to succeed before a board is opened or receives events. A local open
 * fills m_data and leaves a pending action, which OnLocalOpen acts on after it has shown the
 * board. Local edits update m_data and go out through the processor when EditsAllowed agrees.
 * Edits from the network update m_data and go to the notify, not back to the processor, so they do
 * not echo. Release drops the pointers and ends the board's use.
 */
#include "multiwhiteboard/WBContainer.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <cwchar>
#include <random>

#include "base/Utf16Text.h"
#include "base/Utf8Cut.h"
#include "base/WClock.h"
#include "base/guid_text.h"
#include "filetransfer/WFileListItem.h"
#include "multiwhiteboard/IMultiWBFileManager.h"
#include "multiwhiteboard/IMultiWhiteBoardNotify.h"
#include "multiwhiteboard/WBDocXml.h"
#include "multiwhiteboard/WBFilePath.h"
#include "multiwhiteboard/WBGraphicsObjXml.h"
#include "multiwhiteboard/WBLog.h"
#include "multiwhiteboard/WBStrokeSplit.h"
#include "multiwhiteboard/XMLDocMsgProcessor.h"

namespace multiwhiteboard {

namespace {

// The counter starts at a random value, so two processes that create a board in the same tick are
// unlikely to arrive at the same id. The static is initialised once, on the first call, even when
// threads race for it.
std::atomic<uint32_t>& BoardCounter() {
  static std::atomic<uint32_t> counter{[] {
    std::random_device device;
    return static_cast<uint32_t>(device());
  }()};
  return counter;
}

// Paths longer than this are refused, never cut: a cut path names another file.
constexpr size_t kWBPathLimit = 4096;
// A single-page file above this size is shown as a document of its own type.
constexpr uint32_t kWBLargeFileBytes = 99999999;

// A wide text of at most maxChars characters (it may fill them without a terminating
// zero) in UTF-8; empty when it holds a value that is no character.
std::string Utf8Of(const wchar_t* text, size_t maxChars) {
  // The length is bounded by wcsnlen because a full field has no terminating zero. A failed
  // conversion returns an empty text, not whatever part of it was already written.
  std::string out;
  if (text == nullptr || !WBASELIB::WideToUtf8String(std::wstring(text, wcsnlen(text, maxChars)), &out)) return {};
  return out;
}

// A picture is named by its file name alone (the sender's folders stay here), under the
// rule every reader applies to long names, so that this board holds what the others read.
void NamePictureAsSent(WBGraphicsObj* obj) {
  // Both the type tag and the real class must say picture; any other object is left alone. The
  // object itself must not be null.
  auto* picture = obj->m_obj_type == WB_OBJ_PICTURE ? dynamic_cast<WBPictureGraphics*>(obj) : nullptr;
  if (picture == nullptr) return;
  picture->m_file_name = WBPictureNameFor(picture->m_file_guid, picture->m_file_name);
}

}  // namespace

// The low sixteen bits of the tick count fill the upper half, and the counter is added below them;
// the result wraps at 32 bits. With tick 5 and counter 7 this gives 327680 + 7 + 65536000 =
// 65863687. A counter above 65535 carries into the upper half.
uint32_t NextWBBoardId() {
  const uint32_t counter = BoardCounter().fetch_add(1, std::memory_order_relaxed);
  return (WBASELIB::WGetTickCount() << 16) + counter + 65536000u;
}

// Zero asks for a new id; any other id is kept as given.
WBContainer::WBContainer(uint32_t id) : m_id(id != 0 ? id : NextWBBoardId()) {}

WBContainer::~WBContainer() = default;

// m_open_mode must be set before this call, since only a shared board demands a processor; other
// modes may pass null. A refusal leaves the members unchanged. The pointers are stored without
// taking a reference here.
bool WBContainer::Init(IXMLDocMsgProcessor* processor, IMultiWBFileManager* fileManager, uint32_t accessMode,
                       IMultiWhiteBoardNotify* notify) {
  if (notify == nullptr || fileManager == nullptr) {
    WBLog("WBContainer::Init Fail, NULL == pMultiWhiteBoardNotify || NULL == pFileManager.\n");
    return false;
  }
  if (m_open_mode == WB_OPENMODE_NETSHARE && processor == nullptr) {
    WBLog("WBContainer::Init Fail, m_open_mode == WB_OPENMODE_NETSHARE && NULL == pDocProcessor.\n");
    return false;
  }
  m_processor = processor;
  m_files = fileManager;
  m_notify = notify;
  m_access_mode = accessMode;
  // White, whichever order the colour bytes are read in.
  m_data.m_bkcolor = 0xFFFFFF;
  return true;
}

void WBContainer::SetName(const std::string& name) { m_data.m_name = name.empty() ? "NULL NAME" : name; }

void WBContainer::SetAccessMode(uint32_t mode) {
  WBLog("WBContainer::SetAccessMode %u.\n", mode);
  m_access_mode = mode;
}

// One of the two rights is enough, but the board must also be shared. A true answer guarantees a
// processor, so callers use m_processor without testing it again.
bool WBContainer::EditsAllowed() const {
  return (m_access_mode & (WB_ACCESS_MARK | WB_ACCESS_DOC)) != 0 && m_open_mode == WB_OPENMODE_NETSHARE &&
         m_processor != nullptr;
}

// Common to both local opens. The file's base name wins over the given name, which must not be
// null when the path cannot be split. A missing path or an extension that is no picture still
// succeeds, as a board with one blank page.
bool WBContainer::OpenLocalPicture(const char* name, const char* path, int32_t docType, int32_t width,
                                   int32_t height, uint32_t length) {
  std::string folder, base, ext;
  const bool split = path != nullptr && GetFilePathInfo(path, &folder, &base, &ext);
  SetName(split ? base : name);
  const std::string fileName = base + "." + ext;
  m_data.m_page_size = {width, height};
  m_data.m_doc_type = docType;
  m_data.m_page_count = 1;
  m_data.m_page_vector.clear();
  m_data.AppendPages(1);
  m_data.Page(1);  // a board opened here has its one page at once
  if (!split || ext.empty() || !IsWBPictureFile(ext)) return true;
  if (WBASELIB::CreateGuid(&m_data.m_file_guid) != S_OK) WBLog("CoCreateGuid Fail.\n");
  PublishFileGuid();
  // OnGetSubFile refuses page files while this is nonzero.
  m_data.m_is_save_stream_in_page = 0;
  // Outside a shared session the document keeps its new GUID but gets no background picture here
  // and no registration with the file manager.
  if (m_open_mode != WB_OPENMODE_NETSHARE || m_processor == nullptr) return true;
  m_data.m_file_path = folder;
  m_data.m_file_name = fileName;
  m_data.m_filext_name = ext;
  WB_PAGE* page = m_data.Page(1);
  // The picture is the page's background and also the document's main file, so both carry the same
  // GUID and it covers the whole page.
  page->m_bg = std::make_unique<WBPictureGraphics>();
  page->m_bg->m_file_guid = m_data.m_file_guid;
  page->m_bg->m_file_name = fileName;
  page->m_bg->m_file_stream_pos = 0;
  page->m_bg->m_file_stream_length = length;
  page->m_bg->SetRect(0, 0, width, height);
  page->m_is_save_bgstream = m_data.m_is_save_stream_in_page;
  // Without the registration the picture could never be uploaded, and every other
  // board would wait for it.
  if (!m_files->AddLocalMainFile(m_id, m_data.m_file_guid, 0, 1, m_data.m_name.c_str(), folder.c_str(),
                                 fileName.c_str(), ext.c_str(), static_cast<uint32_t>(width),
                                 static_cast<uint32_t>(height))) {
    WBLog("WBContainer::OpenLocalPicture Fail, AddLocalMainFile.\n");
    return false;
  }
  return true;
}

bool WBContainer::OnLocalOpenWithName(const char* name) {
  if (name == nullptr) {
    WBLog("WBContainer::OnLocalOpenWithName Fail,szDocName == NULL .\n");
    return false;
  }
  // Whoever opens a board here gets all sixteen low access bits, replacing the mode given to Init;
  // SetAccessMode can change it later.
  m_access_mode = 0xFFFF;
  if (!OpenLocalPicture(name, nullptr, 1, 800, 1024, 0)) return false;
  m_open = true;
  m_pending = PendingAction::None;
  return true;
}

// size points to two values, width and then height. They are stored signed, so anything above
// INT32_MAX is refused: 2147483648 would otherwise turn negative.
bool WBContainer::OnLocalOpenWithPicture(const char* name, const char* path, const uint32_t* size, uint32_t length) {
  if (name == nullptr || path == nullptr || size == nullptr || size[0] == 0 || size[1] == 0 || length == 0 ||
      size[0] > INT32_MAX || size[1] > INT32_MAX) {
    WBLog("WBContainer::OnLocalOpenWithPicture Fail.\n");
    return false;
  }
  m_access_mode = 0xFFFF;
  if (!OpenLocalPicture(name, path, 1, static_cast<int32_t>(size[0]), static_cast<int32_t>(size[1]), length)) {
    return false;
  }
  m_open = true;
  m_pending = PendingAction::Upload;
  return true;
}

bool WBContainer::OnLocalOpenWithRemoteFile(const WFILELISTITEM& item) {
  m_access_mode = 0xFFFF;
  const std::string display = Utf8Of(item.szFileDisplayName, WFILELISTITEM::kNameChars);
  const std::string file = Utf8Of(item.szFileName, WFILELISTITEM::kNameChars);
  // The display name is used only when it is present and differs from the file name; when both are
  // empty the board is called "NULL".
  std::string name = !display.empty() && display != file ? display : file;
  SetName(name.empty() ? "NULL" : WBBoundedName(name));
  if (!OpenRemoteDoc(item)) return false;
  // Filled in only after OpenRemoteDoc succeeded. DownLoadDocument does nothing without m_remote,
  // and OnLocalOpen reads the check code, server id and link from it to announce the file.
  RemoteFile remote;
  remote.appId = item.wFileServerAppID;
  remote.checkCode = item.dwCheckCode;
  remote.link.assign(item.szFileServerAddrLink, strnlen(item.szFileServerAddrLink, WFILELISTITEM::kAddrLinkBytes));
  m_remote = std::move(remote);
  m_open = true;
  m_pending = PendingAction::Download;
  return true;
}

bool WBContainer::OpenRemoteDoc(const WFILELISTITEM& item) {
  // More pages than any board accepts from the document would leave the others without it.
  if (item.wSubFileCount == 0 || item.wSubFileCount > kWBMaxPages) {
    WBLog("WBContainer::OpenRemoteDoc Fail.\n");
    return false;
  }
  m_data.m_page_count = item.wSubFileCount;
  m_data.m_page_size = {item.wFileWidth, item.wFileHeight};
  m_data.m_file_guid = item.guidFile;
  PublishFileGuid();
  // The size matters for a single page only. One page of 100000000 bytes becomes type 2, while two
  // pages of that total size stay type 1 as long as width and height are nonzero.
  const bool large = item.wSubFileCount == 1 && item.dwFileSize > kWBLargeFileBytes;
  m_data.m_doc_type = item.wFileWidth == 0 || item.wFileHeight == 0 || large ? 2 : 1;
  // The file's own name and extension (the display name is the board's), kept as names
  // inside the document's folder whatever the file list holds.
  const std::string guidText = WBGuidText(m_data.m_file_guid);
  std::string base = WBFileLeafName(Utf8Of(item.szFileName, WFILELISTITEM::kNameChars));
  const std::string ext = WBFileLeafName(Utf8Of(item.szFileExName, WFILELISTITEM::kExtensionChars));
  if (base.empty()) base = guidText;
  // Cut before the extension, which must survive the name limit.
  base.resize(WBASELIB::Utf8CutLength(base.data(), base.size(), kWBNameLimit - ext.size() - 1));
  m_data.m_file_name = ext.empty() ? base : base + "." + ext;
  m_data.m_filext_name = ext;
  // Built from the file GUID, so it has to follow the assignment above. OnGetSubFile later accepts
  // page files only from within this folder.
  m_data.m_file_path = DocumentFolder();
  m_data.m_page_vector.clear();
  m_data.AppendPages(m_data.m_page_count);
  if (m_data.m_page_vector.empty()) {
    WBLog("WBContainer::OpenRemoteDoc Fail,m_page_vector.size() == 0.\n");
    return false;
  }
  const std::string link(item.szFileServerAddrLink, strnlen(item.szFileServerAddrLink, WFILELISTITEM::kAddrLinkBytes));
  if (!m_files->AddRemoteFile(m_id, m_data.m_file_guid, true, m_data.m_doc_type != 2, link.c_str(),
                              item.wFileServerAppID, item.dwCheckCode)) {
    WBLog("WBContainer::OpenRemoteDoc Fail£¬AddRemoteFile.\n");
    return false;
  }
  return true;
}

bool WBContainer::OnLocalOpenWithConvert(const char* path) {
  std::string folder, base, ext;
  if (path != nullptr && GetFilePathInfo(path, &folder, &base, &ext)) {
    SetName(base);
    m_data.m_file_name = base + "." + ext;
    m_data.m_filext_name = ext;
  }
  m_data.m_doc_type = 1;
  WBASELIB::CreateGuid(&m_data.m_file_guid);
  PublishFileGuid();
  WBLog("WBContainer::OpenLocalFileWithConvert Fail2.\n");
  return false;
}

// A GUID is sixteen bytes, so a reader on another thread could otherwise see half of the old value
// and half of the new. It gets the published copy, not m_data.
GUID WBContainer::FileGuid() const {
  std::lock_guard<std::mutex> lock(m_guid_lock);
  return m_published_guid;
}

// Must follow every change of m_data.m_file_guid, or FileGuid keeps answering with the former
// document. The lock covers the copy only, not m_data.
void WBContainer::PublishFileGuid() {
  std::lock_guard<std::mutex> lock(m_guid_lock);
  m_published_guid = m_data.m_file_guid;
}

// Empty without a base folder. A slash is added only where it is missing, so "/wb" and "/wb/" give
// the same folder, and the result itself ends in a slash.
std::string WBContainer::DocumentFolder() const {
  if (m_wb_folder.empty()) return {};
  return m_wb_folder + (m_wb_folder.back() == '/' ? "" : "/") + WBGuidText(m_data.m_file_guid) + "/";
}

// The index counts from zero, while pages count from one. It is 64 bits wide so that callers can
// subtract one from any 32-bit page without overflow; page 0 gives -1 and is refused here. A
// document without remote details has nothing to fetch.
void WBContainer::DownLoadDocument(int64_t index) {
  if (!m_remote || m_files == nullptr || index < 0 || index >= m_data.m_page_count) return;
  m_files->TransferSubFile(m_data.m_file_guid, static_cast<uint32_t>(index));
}

void WBContainer::RemoveFiles() {
  if (m_files != nullptr) m_files->RemoveWBFiles(m_id);
}

// The user interface learns of the board before any transfer starts, and the other boards get the
// document before the file that belongs to it. For a local picture nothing is sent yet: the notify
// is told that it can be, and OnLocalUploadDocument does the sending.
void WBContainer::OnLocalOpen() {
  if (!m_open) return;
  m_notify->OnInitWB(m_id, &m_data);
  m_notify->OnWBReady(m_id);
  if (EditsAllowed()) m_processor->OnDocOpened(m_id, m_data);
  if (m_pending == PendingAction::Download) {
    DownLoadDocument(0);
    if (EditsAllowed() && m_remote) {
      m_processor->AddFile(m_id, m_data.m_file_guid, m_remote->checkCode, m_remote->appId, m_remote->link.c_str());
    }
  } else if (m_pending == PendingAction::Upload) {
    m_notify->OnCanSendFile(m_id, &m_data.m_file_guid);
  }
}

// The notify is not called, unlike in OnNetClose, because the close came from this side.
void WBContainer::OnLocalClose() {
  RemoveFiles();
  m_open = false;
  if (EditsAllowed()) m_processor->DeleteWB(m_id);
}

bool WBContainer::OnLocalUploadDocument(bool saveInServer) {
  return m_files != nullptr && m_files->SendFile(m_data.m_file_guid, saveInServer);
}

void WBContainer::SetBkColorIndex(int32_t index) {
  // An index without a colour changes nothing and is not sent.
  if (!GetBkColorByIndex(index, &m_data.m_bkcolor)) return;
  // Kept as every receiving board keeps it, so that the boards agree.
  m_data.m_bkcolor_index = index;
  if (EditsAllowed()) m_processor->SetBkColor(m_id, index);
}

void WBContainer::SetCurPage(int32_t page) {
  // A page the document does not have is neither shown to the others nor fetched.
  if (page < 1 || page > m_data.m_page_count) {
    WBLog("WBContainer::SetCurPage Fail, page %d.\n", static_cast<int>(page));
    return;
  }
  // Only the own right moves the shared page. Without it m_data.m_page stays where it is, and the
  // call merely fetches the file of the page being looked at.
  if ((m_access_mode & WB_ACCESS_OWN) != 0 && m_open_mode == WB_OPENMODE_NETSHARE && m_processor != nullptr) {
    m_data.m_page = page;
    m_processor->SetTool(m_id, m_data.m_zoom, page);
  }
  DownLoadDocument(int64_t{page} - 1);
}

void WBContainer::SetCurZoom(int32_t zoom) {
  // Without the right to edit, the zoom is not even stored.
  if (!EditsAllowed()) return;
  m_data.m_zoom = zoom;
  // Zoom and page travel in one message, so the current page goes along unchanged; SetCurPage does
  // the same with the zoom.
  m_processor->SetTool(m_id, zoom, m_data.m_page);
}

// The angle is kept even when edits are not allowed; the turn then stays on this board.
void WBContainer::Rotate(int32_t direction) {
  m_data.m_rotationangle = TurnWBAngle(m_data.m_rotationangle, direction);
  if (EditsAllowed()) m_processor->SetRotate(m_id, m_data.m_rotationangle);
}

void WBContainer::SetScroll(const WBPoint& point) {
  // A position that has not changed causes no message to the other boards.
  if (point == m_data.m_lefttop_position) return;
  m_data.m_lefttop_position = point;
  if (EditsAllowed()) m_processor->SetScroll(m_id, m_data.m_page, point);
}

// The file manager is told which board is shown whatever the access rights are; only the message
// to the others depends on them. Deactivating does nothing.
void WBContainer::SetActive(bool active) {
  if (active) m_files->SetShownBoard(m_id);
  if (active && EditsAllowed()) m_processor->ModifyWBSel(m_id);
}

void WBContainer::SetIndicator(const WBPoint& point) {
  // Kept as every receiving board keeps it, so that the boards agree.
  m_data.m_indicator_point = point;
  if (EditsAllowed()) m_processor->SetIndicator(m_id, point.x, point.y);
}

// Takes ownership, so a refused object is destroyed on return. A picture arrives with its full
// local path as its name; the path is split first, because the name is then replaced by the one
// the others see.
bool WBContainer::OnLocalAddObject(int32_t page, std::unique_ptr<WBGraphicsObj> obj) {
  WB_PAGE* p = m_data.Page(page);
  if (p == nullptr || obj == nullptr) {
    WBLog("WBContainer::OnLocalAddObject Fail.\n");
    return false;
  }
  auto* picture = obj->m_obj_type == WB_OBJ_PICTURE ? dynamic_cast<WBPictureGraphics*>(obj.get()) : nullptr;
  std::string folder, base, ext;
  if (picture != nullptr) {
    if (!GetFilePathInfo(picture->m_file_name, &folder, &base, &ext) || !IsWBPictureFile(ext)) {
      WBLog("WBContainer::OnLocalAddObject: %s is no picture.\n", picture->m_file_name.c_str());
      return false;
    }
    picture->m_file_name = base + "." + ext;
    NamePictureAsSent(picture);
  }
  std::vector<std::unique_ptr<WBGraphicsObj>> sections;
  // The frame limit matters only for what is sent: a board that may not edit keeps the object
  // whole, however large it is.
  if (XMLDocMsgProcessor::ObjectFits(m_id, page, obj.get()) || !EditsAllowed()) {
    sections.push_back(std::move(obj));
  } else {
    // A stroke too large for one frame becomes several objects, each stored and sent on its own
    // below. An empty result means it could not be divided, and nothing is kept.
    sections = SplitWBStroke(*obj, XMLDocMsgProcessor::ObjectBudget(m_id, page));
    if (sections.empty()) {
      WBLog("WBContainer::OnLocalAddObject: object %u does not fit in a frame.\n", obj->m_id);
      return false;
    }
  }
  // Registered once it is certain to be kept: a refused picture starts no upload.
  if (picture != nullptr &&
      m_files->AddLocalFile(m_id, picture->m_file_guid, 1, folder.c_str(), (base + "." + ext).c_str())) {
    // The file manager was given the real folder and name to read from, while the object carries
    // only the shared name. The picture pointer is still valid, since moving a unique_ptr does not
    // move the object it owns.
    m_files->SendFile(picture->m_file_guid, false);
  }
  for (auto& section : sections) {
    // Taken before the move, which leaves section empty.
    WBGraphicsObj* kept = section.get();
    p->m_graphicsobj_list.push_back(std::move(section));
    if (EditsAllowed()) m_processor->AddObject(m_id, page, kept);
  }
  return true;
}

bool WBContainer::OnLocalModifyObject(int32_t page, const WBGraphicsObj* obj) {
  WB_PAGE* p = m_data.Page(page);
  if (p == nullptr || obj == nullptr) {
    WBLog("WBContainer::OnLocalModifyObject Fail.\n");
    return false;
  }
  WBGraphicsObj* stored = p->Find(obj->m_id);
  if (stored == nullptr) {
    WBLog("WBContainer::OnLocalModifyObject Fail, nPage %d,{%d,%d}.\n", page, static_cast<int>(obj->m_id), static_cast<int>(obj->m_obj_type));
    return false;
  }
  // Tested before the copy, so a refused change leaves the stored object as it was. A change is
  // not split into sections as a new stroke is.
  if (EditsAllowed() && !XMLDocMsgProcessor::ObjectFits(m_id, page, obj)) {
    WBLog("WBContainer::OnLocalModifyObject: object %u does not fit in a frame.\n", obj->m_id);
    return false;
  }
  CopyWBGraphicsObj(stored, obj);
  // The copy may have brought a local path back into the name, so it is shortened again. The
  // stored object is sent, not the caller's, for the same reason.
  NamePictureAsSent(stored);
  if (EditsAllowed()) m_processor->ModifyObject(m_id, page, stored);
  return true;
}

bool WBContainer::OnLocalDelObject(int32_t page, uint32_t objectId) {
  WB_PAGE* p = m_data.Page(page);
  // The processor is handed this pointer, so the message has to go out before Remove ends the
  // object's life.
  WBGraphicsObj* stored = p != nullptr ? p->Find(objectId) : nullptr;
  if (stored == nullptr) {
    WBLog("WBContainer::OnLocalDelObject Fail.\n");
    return false;
  }
  // The path names the page the object is on.
  if (EditsAllowed()) m_processor->DelObject(m_id, page, stored);
  p->Remove(objectId);
  return true;
}

void WBContainer::OnNetOpen() {
  // The board is announced under its id first, since the two calls after it refer to that id.
  m_notify->OnAddWB(m_id, m_data.m_userId, static_cast<uint32_t>(m_data.m_rightsIndex), m_data.m_name.c_str(), m_data.m_doc_type);
  m_notify->OnInitWB(m_id, &m_data);
  m_notify->OnWBReady(m_id);
  m_open = true;
  m_net = true;
}

void WBContainer::OnNetClose() {
  m_notify->OnCloseWB(m_id);
  RemoveFiles();
  m_open = false;
}

void WBContainer::OnNetSetBkColorIndex(int32_t index) {
  m_data.m_bkcolor_index = index;
  GetBkColorByIndex(index, &m_data.m_bkcolor);
  m_notify->OnSetWBBkColor(m_id, index, m_data.m_bkcolor);
}

void WBContainer::OnSetCurPage(int32_t page) {
  // A peer's page outside the document never reaches the user interface.
  if (page == m_data.m_page || page < 1 || page > m_data.m_page_count) return;
  m_data.m_page = page;
  m_notify->OnSetCurPage(m_id, page);
  DownLoadDocument(int64_t{page} - 1);
}

void WBContainer::OnNetSetCurZoom(int32_t zoom) {
  if (zoom == m_data.m_zoom) return;
  m_data.m_zoom = zoom;
  m_notify->OnSetCurZoom(m_id, zoom);
}

void WBContainer::OnNetSetRotateAngle(int32_t angle) {
  if (angle == m_data.m_rotationangle) return;
  m_data.m_rotationangle = angle;
  m_notify->OnSetRotateAngle(m_id, angle);
}

// Unlike in SetScroll, a position equal to the stored one is passed on as well.
void WBContainer::OnNetSetScroll(const WBPoint& point) {
  m_data.m_lefttop_position = point;
  m_notify->OnSetScrollPosition(m_id, point);
}

void WBContainer::OnNetSetIndicator(const WBPoint& point) {
  m_data.m_indicator_point = point;
  m_notify->OnSetIndicator(m_id, point);
}

void WBContainer::OnNetActive() {
  m_files->SetShownBoard(m_id);
  m_notify->OnActiveWB(m_id);
}

void WBContainer::OnNetAction(const char* text) {
  if (text == nullptr || *text == '\0') return;
  m_notify->OnAction(m_id, text);
}

void WBContainer::OnNetAddObject(int32_t page, std::unique_ptr<WBGraphicsObj> obj) {
  WB_PAGE* p = m_data.Page(page);
  if (p == nullptr || obj == nullptr) return;
  // Tested before the push, so at the limit the new object is dropped and destroyed. The logged
  // count is read after the increment, so the logged refusals show 1, 10001, 20001 and so on.
  if (p->m_graphicsobj_list.size() >= kWBMaxPageObjects) {
    // Logged for the first refusal and then every 10,000th: a flood must not flood the log.
    if (m_refusedObjects++ % 10000 == 0)
      WBLog("WBContainer::OnNetAddObject refused: page %d of board %u holds %zu objects (%u refused).\n", page, m_id,
            p->m_graphicsobj_list.size(), unsigned(m_refusedObjects));
    return;
  }
  // The notify gets a borrowed pointer; the page stays the owner.
  WBGraphicsObj* kept = obj.get();
  p->m_graphicsobj_list.push_back(std::move(obj));
  m_notify->OnAddWBObject(m_id, page, kept);
}

void WBContainer::OnNetModifyObject(int32_t page, const WBGraphicsObj* obj) {
  WB_PAGE* p = m_data.Page(page);
  WBGraphicsObj* stored = p != nullptr && obj != nullptr ? p->Find(obj->m_id) : nullptr;
  // A change for an object this board does not hold, such as one already deleted, is ignored.
  if (stored == nullptr) return;
  CopyWBGraphicsObj(stored, obj);
  // This is the message's object, not the pointer that OnAddWBObject handed out.
  m_notify->OnModifyWBObject(m_id, page, obj);
}

void WBContainer::OnNetDelObject(int32_t page, uint32_t objectId) {
  WB_PAGE* p = m_data.Page(page);
  if (p == nullptr || p->Find(objectId) == nullptr) return;
  // Notified before the removal, so the object behind the pointer from OnAddWBObject is still
  // alive during the call.
  m_notify->OnRemoveWBObject(m_id, page, objectId);
  p->Remove(objectId);
}

void WBContainer::OnNetRecvWBFile(const GUID& guid, const char* link, uint16_t appId, uint32_t checkCode) {
  m_notify->OnWillRecvFile(m_id, &guid);
  // A board without a document (all-zero GUID) has no main file to receive.
  const bool mainFile = guid == m_data.m_file_guid && guid != GUID{};
  bool multiPage = false;
  if (mainFile) {
    // From here on DownLoadDocument can fetch pages of the main file. Other files, such as
    // pictures placed on a page, leave m_remote alone.
    RemoteFile remote;
    remote.appId = appId;
    remote.checkCode = checkCode;
    remote.link = link != nullptr ? link : "";
    m_remote = std::move(remote);
    // Five pages of type 1 give true; a single page, or any document of type 2, gives false.
    multiPage = m_data.m_page_count >= 2 && m_data.m_doc_type != 2;
    m_data.m_file_path = DocumentFolder();
  }
  // A refusal alone is no failure: when the file manager already has a record of this file, the
  // method carries on. Only a file it neither accepts nor knows is reported with -1.
  WBFileRecord known;
  if (!m_files->AddRemoteFile(m_id, guid, mainFile, multiPage, link != nullptr ? link : "", appId, checkCode) &&
      !m_files->GetFileInfo(guid, &known)) {
    // Refused (past the board's bound, or it cannot start): the file announced will not come.
    m_notify->OnRecvFileProgress(m_id, &guid, -1);
    return;
  }
  // Fetches the page the board is on, which may have been chosen before the file was announced.
  DownLoadDocument(int64_t{m_data.m_page} - 1);
}

void WBContainer::OnNetRemoveWBFile(const GUID& guid) {
  m_notify->OnStopRecvFile(m_id, &guid);
  m_files->RemoveFile(guid);
}

void WBContainer::OnGetSubFile(const GUID& guid, int32_t index, const wchar_t* path) {
  if (guid != m_data.m_file_guid || path == nullptr || m_data.m_is_save_stream_in_page != 0 || index < 0 ||
      index >= m_data.m_page_count) {
    return;
  }
  // One character more than the limit is read on purpose. A path of 5000 characters yields at
  // least 4097 bytes and is refused below; reading only 4096 could cut it to a length that passes.
  const std::string utf8 = Utf8Of(path, kWBPathLimit + 1);
  std::string folder, base, ext;
  if (utf8.empty() || utf8.size() > kWBPathLimit || !GetFilePathInfo(utf8, &folder, &base, &ext)) return;
  // The page file must lie in the document's own folder: its name came from the server.
  if (ext.find('/') != std::string::npos || !IsWBPathWithin(utf8, m_data.m_file_path)) {
    WBLog("WBContainer::OnGetSubFile: %s is outside the document's folder.\n", utf8.c_str());
    return;
  }
  // The index counts from zero and Page from one, so index 0 is page 1.
  WB_PAGE* page = m_data.Page(index + 1);
  if (page == nullptr) return;
  // An existing background is updated in place, so pointers to it handed out earlier stay valid.
  if (page->m_bg == nullptr) page->m_bg = std::make_unique<WBPictureGraphics>();
  WBPictureGraphics* bg = page->m_bg.get();
  bg->m_file_guid = m_data.m_file_guid;
  bg->m_file_name = base + "." + ext;
  bg->m_file_stream_pos = 0;
  bg->m_file_stream_length = 0;
  bg->SetRect(0, 0, m_data.m_page_size.cx, m_data.m_page_size.cy);
  page->m_is_save_bgstream = m_data.m_is_save_stream_in_page;
  m_notify->OnRecvSubFileComplete(m_id, &guid, index, bg);
}

// Failure has no call of its own: it is reported as a progress of -1 in the direction concerned.
void WBContainer::OnFileError(const GUID& guid, bool upload) {
  if (upload) {
    m_notify->OnSendFileProgress(m_id, &guid, -1);
  } else {
    m_notify->OnRecvFileProgress(m_id, &guid, -1);
  }
  m_percent = 0;
}

void WBContainer::OnFileFinished(const GUID& guid, bool upload) {
  if (upload) {
    m_notify->OnSendFileComplete(m_id, &guid);
  } else {
    m_notify->OnRecvFileComplete(m_id, &guid);
  }
  m_percent = 0;
}

void WBContainer::OnFileProgress(const GUID& guid, bool upload, uint32_t total, uint32_t done) {
  // At most 100: a transfer may report more bytes done than its total.
  const double ratio = total != 0 ? static_cast<double>(done) / static_cast<double>(total) : 0.0;
  // The fraction is cut off, so 1 of 3 bytes is 33, and 150 of 100 is held at 100. A total of zero
  // counts as 0 percent. The division in double avoids the overflow that multiplying a large
  // 32-bit byte count by 100 would cause.
  const int32_t percent = static_cast<int32_t>(std::min(ratio, 1.0) * 100);
  if (upload) {
    m_notify->OnSendFileProgress(m_id, &guid, percent);
  } else if (!(guid == m_data.m_file_guid && m_data.m_page_count > 1)) {
    // Downloads of a main document with several pages are left out here; OnGetSubFile reports its
    // pages one by one. The percentage is still stored below.
    m_notify->OnRecvFileProgress(m_id, &guid, percent);
  }
  m_percent = percent;
}

void WBContainer::Release() {
  // Has to come first, because it needs both m_files and m_id, which are cleared below.
  RemoveFiles();
  m_open = false;
  m_percent = 0;
  m_notify = nullptr;
  m_processor = nullptr;
  m_files = nullptr;
  m_id = 0;
  m_remote.reset();
}

}  // namespace multiwhiteboard
