#pragma once
// One board: pages of graphics objects with a status (page, zoom, rotation, background,
// pointer, scroll) and, for a document, its file. Local operations change the board
// and, when its rights allow, send the matching edit; network operations apply received
// edits and report them to the user interface; file events of the board file manager
// fill in page pictures and report transfers.
//
// Threads: created and opened on the caller's thread before it is published; from then
// on only the whiteboard's dispatcher thread uses it.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "multiwhiteboard/IWBMsgDispatcher.h"
#include "multiwhiteboard/WBData.h"

struct WFILELISTITEM;

namespace multiwhiteboard {

class IMultiWBFileManager;
class IMultiWhiteBoardNotify;
class IXMLDocMsgProcessor;

inline constexpr int32_t WB_OPENMODE_LOCAL = 1;
inline constexpr int32_t WB_OPENMODE_NETSHARE = 2;
inline constexpr uint32_t WB_ACCESS_MARK = 0x1;
inline constexpr uint32_t WB_ACCESS_DOC = 0x2;
inline constexpr uint32_t WB_ACCESS_OWN = 0x8;

// A fresh board id: (tick << 16) + counter + 65,536,000 in u32 arithmetic, with a
// counter that starts at a random value per process and is atomic.
uint32_t NextWBBoardId();

class WBContainer final : public ILocalConvertMsgHander {
 public:
  // Id 0 draws a fresh id.
  explicit WBContainer(uint32_t id);
  ~WBContainer();
  WBContainer(const WBContainer&) = delete;
  WBContainer& operator=(const WBContainer&) = delete;

  // Fails without the file manager or the notify, or for a network-shared board without
  // the processor. All are borrowed.
  bool Init(IXMLDocMsgProcessor* processor, IMultiWBFileManager* fileManager, uint32_t accessMode,
            IMultiWhiteBoardNotify* notify);
  void SetName(const std::string& name);
  // The whiteboard folder, under which downloaded documents get a folder of their own.
  void SetWBFolder(const std::string& folder) { m_wb_folder = folder; }
  void SetDocType(int32_t type) { m_data.m_doc_type = type; }
  void SetAccessMode(uint32_t mode);
  uint32_t AccessMode() const { return m_access_mode; }
  void SetOpenMode(int32_t mode) { m_open_mode = mode; }
  void SetOwner(uint32_t userId) { m_data.m_userId = userId; }
  void SetRightsIndex(int32_t index) { m_data.m_rightsIndex = index; }

  uint32_t Id() const { return m_id; }
  // Read by the core's count on the user interface's thread.
  bool IsOpen() const { return m_open.load(std::memory_order_relaxed); }
  const WB_DATA& Data() const { return m_data; }
  WB_DATA& MutableData() { return m_data; }
  // The file's GUID as last published by the board's own thread: the core's same-file
  // check reads it on the opening thread while the worker rewrites the data.
  GUID FileGuid() const;
  // Called after every change of m_data.m_file_guid.
  void PublishFileGuid();

  // Local opens.
  bool OnLocalOpenWithName(const char* name);
  // A picture board: size is width and height; none of them, nor the length, may be 0.
  bool OnLocalOpenWithPicture(const char* name, const char* path, const uint32_t* size, uint32_t length);
  // A document of the room's file list, downloaded page by page.
  bool OnLocalOpenWithRemoteFile(const WFILELISTITEM& item);
  // Conversion on open is not offered: always fails.
  bool OnLocalOpenWithConvert(const char* path);

  // Local operations.
  void OnLocalOpen();
  void OnLocalClose();
  bool OnLocalUploadDocument(bool saveInServer);
  void SetBkColorIndex(int32_t index);
  void SetCurPage(int32_t page);
  void SetCurZoom(int32_t zoom);
  void Rotate(int32_t direction);
  void SetScroll(const WBPoint& point);
  void SetActive(bool active);
  void SetIndicator(const WBPoint& point);
  // The board keeps the object (or the sections of a stroke too long for one frame). An
  // object that cannot be sent within a frame is refused before the board changes.
  bool OnLocalAddObject(int32_t page, std::unique_ptr<WBGraphicsObj> obj);
  bool OnLocalModifyObject(int32_t page, const WBGraphicsObj* obj);
  bool OnLocalDelObject(int32_t page, uint32_t objectId);

  // Network operations.
  void OnNetOpen();
  void OnNetClose();
  void OnNetSetBkColorIndex(int32_t index);
  void OnSetCurPage(int32_t page);
  void OnNetSetCurZoom(int32_t zoom);
  void OnNetSetRotateAngle(int32_t angle);
  void OnNetSetScroll(const WBPoint& point);
  void OnNetSetIndicator(const WBPoint& point);
  void OnNetActive();
  void OnNetAction(const char* text);
  void OnNetAddObject(int32_t page, std::unique_ptr<WBGraphicsObj> obj);
  void OnNetModifyObject(int32_t page, const WBGraphicsObj* obj);
  void OnNetDelObject(int32_t page, uint32_t objectId);
  void OnNetRecvWBFile(const GUID& guid, const char* link, uint16_t appId, uint32_t checkCode);
  void OnNetRemoveWBFile(const GUID& guid);

  // File events of the board file manager. Page indexes count from 0 here.
  void OnGetSubFile(const GUID& guid, int32_t index, const wchar_t* path);
  void OnFileError(const GUID& guid, bool upload);
  void OnFileFinished(const GUID& guid, bool upload);
  void OnFileProgress(const GUID& guid, bool upload, uint32_t total, uint32_t done);

  // Local conversions are not offered: nothing to do.
  void OnLocalConvertMsg(const WBDispatchMsg&) override {}

  // Before the board is deleted: forgets its files, its borrowed peers and its id.
  void Release();

  // What a document of the room's file list is fetched with.
  struct RemoteFile {
    uint16_t appId = 0;
    uint32_t checkCode = 0;
    std::string link;
  };
  const std::optional<RemoteFile>& RemoteFileRecord() const { return m_remote; }
  int32_t Percent() const { return m_percent; }

 private:
  enum class PendingAction { None = 0, Upload = 1, Download = 2 };

  bool EditsAllowed() const;
  // The blank and picture opens: path may be null.
  bool OpenLocalPicture(const char* name, const char* path, int32_t docType, int32_t width, int32_t height,
                        uint32_t length);
  bool OpenRemoteDoc(const WFILELISTITEM& item);
  // Asks for the document's pages from this 0-based index, when it is a remote file; in
  // 64 bits, as a page from a peer may be any 32-bit number.
  void DownLoadDocument(int64_t index);
  void RemoveFiles();
  // Where the file manager puts a downloaded document: its own folder, named by its GUID,
  // in the whiteboard folder; empty while the whiteboard folder is not set.
  std::string DocumentFolder() const;

  uint32_t m_id;
  int32_t m_open_mode = WB_OPENMODE_NETSHARE;
  uint32_t m_access_mode = 0;
  std::atomic<bool> m_open{false};
  mutable std::mutex m_guid_lock;
  GUID m_published_guid{};  // under m_guid_lock
  bool m_net = false;
  PendingAction m_pending = PendingAction::None;
  std::string m_wb_folder;
  std::optional<RemoteFile> m_remote;
  int32_t m_percent = 0;
  WB_DATA m_data;
  uint32_t m_refusedObjects = 0;  // a peer's objects past a page's bound
  IXMLDocMsgProcessor* m_processor = nullptr;  // borrowed
  IMultiWBFileManager* m_files = nullptr;  // borrowed
  IMultiWhiteBoardNotify* m_notify = nullptr;  // borrowed
};

}  // namespace multiwhiteboard
