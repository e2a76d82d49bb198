#pragma once
// The board files: each board registers the files it shows or draws (its document, the
// pictures of its pages) here, which hands uploads and downloads to the room file
// manager and reports their events back to the boards through the core. Slot order is
// the declaration order.
//
// Threads: registration runs on the thread that opens a board and on the whiteboard's
// dispatcher thread; events, sends and removals on the dispatcher thread. An
// implementation guards its records.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/wtypes.h"

namespace multiwhiteboard {

// One registered file.
struct WBFileRecord {
  uint32_t boardId = 0;
  GUID guid{};
  std::string folder;  // ends in "/"
  std::string fileName;  // empty for downloads
  std::string extension;  // a board's main local file only
  std::string displayName;  // a board's main local file only
  uint8_t mainFile = 0;  // the board's document
  uint8_t removeFolder = 0;  // the folder may go when the record is forgotten
  uint8_t saveInServer = 0;
  uint16_t convertParams[3] = {};  // 1, page width and height for a main local file
  uint8_t multiPage = 0;
  uint8_t upload = 0;
  uint32_t transferId = 0;  // 0: no transfer running
  // A download waiting for its turn, and where it comes from.
  uint8_t queued = 0;
  std::string link;
  uint16_t appId = 0;
  uint32_t checkCode = 0;
  uint32_t pendingPage = 0;  // 1 + the first page asked for while queued; 0: none
};

class IMultiWBFileManager {
 public:
  // The board's document, to be uploaded.
  virtual bool AddLocalMainFile(uint32_t boardId, const GUID& guid, uint8_t removeFolder, uint16_t convertParam,
                                const char* displayName, const char* folder, const char* fileName,
                                const char* extension, uint32_t width, uint32_t height) = 0;
  // A picture of a page, to be uploaded.
  virtual bool AddLocalFile(uint32_t boardId, const GUID& guid, uint8_t removeFolder, const char* folder,
                            const char* fileName) = 0;
  // Registers the file and starts its download.
  virtual bool AddRemoteFile(uint32_t boardId, const GUID& guid, bool mainFile, bool multiPage, const char* link,
                             uint16_t appId, uint32_t checkCode) = 0;
  // The board the user sees: its document is the first download to start.
  virtual void SetShownBoard(uint32_t boardId) = 0;
  // Asks for the download's pages from this 0-based index.
  virtual bool TransferSubFile(const GUID& guid, uint32_t firstIndex) = 0;
  virtual bool SendFile(const GUID& guid, bool saveInServer) = 0;
  // Forgets the file and stops its transfer.
  virtual void RemoveFile(const GUID& guid) = 0;
  virtual void RemoveWBFiles(uint32_t boardId) = 0;
  virtual void GetWBFiles(uint32_t boardId, std::vector<WBFileRecord>* out) = 0;
  // Bytes [position, position + length) of the named file of the record (length 0: the
  // whole file); null on failure.
  virtual std::unique_ptr<uint8_t[]> LoadStream(const GUID& guid, const char* name, uint32_t position,
                                                uint32_t length, uint32_t* size) = 0;
  virtual bool GetFileInfo(const GUID& guid, WBFileRecord* out) = 0;
  // The record's folder followed by the name, when it fits the buffer.
  virtual bool GetFilePath(const GUID& guid, const char* name, char* buffer, uint32_t bufferSize) = 0;

 protected:
  ~IMultiWBFileManager() = default;
};

}  // namespace multiwhiteboard
