#pragma once
// The room's file-list server for tests, on the fake server's sessions, with XML code of
// its own over TinyXML (it shares nothing with the client's command code). It answers
// the log-in (8700 -> 8800 with user id, right and the save-in-server permission),
// gives upload and download targets that point at a transfer server (8702 -> 8802,
// 8713 -> 8813), keeps a room list of files and folders whose adds, deletes, renames and
// moves (8703, 8705, 8707, 8709, 8711, 8712) are answered to the asker and announced to
// every logged-in session, answers a refresh (8704) with the whole list, and can play a
// document conversion's states (8815), from pages ImageMagick made, and list a room PDF
// paged by pdftoppm. A script refuses chosen requests with a result
// code (8200, 8201, 8202, 8468, ...).
//
// Threads: messages are handled on the fake server's event thread; m_mutex guards the
// script and the records, which tests read from any thread.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "tests/support/FakeServer.h"

namespace testsupport {

class FakeTransferServer;

struct FileListScript {
  uint16_t loginResult = 0;
  uint32_t userId = 7;
  uint32_t right = 1;
  bool enableSaveFile = true;
  // Result of the next requests of an id (8702, 8703, 8713, ...), one per request, in
  // order; requests past the list get 0.
  std::map<uint16_t, std::vector<uint16_t>> results;
  // Where uploads and downloads go (8802 and 8813); an empty link leaves SrvAddrLink out.
  uint16_t transferAppId = 0;
  std::string transferLink;
  uint32_t checkCode = 0x5151;
  // Answer every 8702 twice, as a confused or hostile server might.
  bool repeatSendReply = false;
  // The GUID text ("{...}") of the room's whiteboard-documents folder (kind 4, at the
  // top), listed first and sent to each session after its log-in; the paged PDFs go in
  // it. Empty: no such folder.
  std::string documentsFolder;
};

// One received command: its session, id and children ("name" -> "val").
struct FileListRequest {
  uint16_t session = 0;
  uint16_t id = 0;
  std::string text;  // as printed by the client
  std::map<std::string, std::string> values;
};

class FakeFileListServer {
 public:
  FakeFileListServer(IUnknown* framework, uint16_t appId);
  ~FakeFileListServer();
  FakeFileListServer(const FakeFileListServer&) = delete;
  FakeFileListServer& operator=(const FakeFileListServer&) = delete;

  uint16_t Listen();
  std::string AddrLink() const { return m_server.AddrLink(); }
  void SetScript(const FileListScript& script);

  std::vector<FileListRequest> Requests();
  std::vector<FileListRequest> RequestsWithId(uint16_t id);
  bool WaitFor(const std::function<bool()>& pred, uint32_t timeoutMs);
  // Waits until `count` requests of that id arrived.
  bool WaitForRequests(uint16_t id, size_t count, uint32_t timeoutMs);

  // Sends one conversion state (8815) of the file to every logged-in session.
  void SendConvertState(const std::string& guid, uint32_t status, uint32_t pages, uint32_t width, uint32_t height,
                        const std::string& url, const std::string& addrLink);
  // A document conversion as the server would run it: pdftoppm (a PDF) or ImageMagick
  // (anything else) turns the uploaded file into pages of `format` in pagesFolder, the transfer server offers them for
  // download, and the states 0 (queued), 1 (converting) and 2 (done, with the page
  // count and size of the first page) go to every logged-in session. The page count, 0
  // when the conversion failed (then state 2 is not sent).
  uint32_t ConvertUpload(const std::string& guid, const std::string& uploaded, const std::string& format,
                         const std::string& pagesFolder, FakeTransferServer* transfer);
  // A room PDF as the list holds a paged document: pdftoppm turns its pages into PNGs in
  // pagesFolder, the transfer server offers them as the document's sub files in page
  // order, and the list gains the file (the GUID text, `name`.pdf, the page count and
  // the first page's size), announced to every logged-in session. The page count, 0
  // when pdftoppm made no pages (then nothing is listed).
  uint32_t AddPagedPdf(const std::string& guid, const std::string& name, const std::string& pdf,
                       const std::string& pagesFolder, FakeTransferServer* transfer);
  // Closes every session it holds.
  void CloseAll();
  FakeServer& Server() { return m_server; }

 private:
  struct Entry {
    std::map<std::string, std::string> values;  // the children of 8703 or 8707
    bool dir = false;
  };

  std::vector<FakeServerAction> OnMessage(const FakeServerReceived& message);
  uint16_t NextResult(uint16_t id);
  void Announce(const std::string& text);
  static std::vector<uint8_t> Pack(const std::string& text);

  FakeServer m_server;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  FileListScript m_script;
  std::map<uint16_t, size_t> m_used;
  std::vector<FileListRequest> m_requests;
  std::vector<uint16_t> m_loggedIn;
  std::vector<std::string> m_order;  // GUIDs in the order they were added
  std::map<std::string, Entry> m_entries;
  uint16_t m_appId;
};

}  // namespace testsupport
