#pragma once
// The transfer server of the room file transfer, on the fake server's sessions, written
// from the file-channel message tables with encoding and decoding of its own. It logs
// transfers in (5120/5121 → 5136/5137 with a URL), grants send and receive channels
// (5124/5125 → 5140/5141 with a channel id and key; results from the script, 8199 "not
// ready" included), and carries the bytes on data sessions: uploads (5152, its seek,
// 5157, 5155 → 5156) are stored in a folder, downloads (5153, the client's seek → 5157
// chunks of 48 KiB, 5155) are served from files it was given. Faults on a script: drop
// a data session in the middle of a chunk, stall reading so that send windows fill,
// send data at a wrong offset, send a goodbye after a log-in.
//
// Threads: every message is handled on the fake server's event thread; m_mutex guards
// the script, the channels and the records, which tests read from any thread.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "tests/support/FakeServer.h"

namespace testsupport {

struct TransferFile {
  std::string name;  // relative path with '/'
  std::string path;  // where the bytes are
  bool compressed = false;
  bool mainFile = false;
};

struct TransferScript {
  uint16_t sendLoginResult = 0;
  uint16_t recvLoginResult = 0;
  std::string url = "corva-file://transfer/1";
  // One result per grant request, in order; requests past the list are granted (0).
  std::vector<uint16_t> sendGrantResults;
  std::vector<uint16_t> recvGrantResults;
  // Close a data session once the data bytes it carried would pass this count: the
  // chunk that crosses it is not taken (uploads) or not sent (downloads). 0: never.
  uint64_t dropDataAtByte = 0;
  // Hold the server's reading for stallMs when an upload's chunk number stallAtChunk
  // (from 1) arrives. 0: never.
  uint32_t stallAtChunk = 0;
  uint32_t stallMs = 0;
  // Downloads: the first serving leaves out its chunk number skipChunk (from 1), so the
  // next one arrives at an offset the client does not expect. 0: never.
  uint32_t skipChunk = 0;
  // Send a goodbye (5122) right after each log-in reply.
  bool byeAfterLogin = false;
};

struct TransferLogin {
  uint16_t session;
  bool send;  // 5120, else 5121
  uint32_t userId;
  uint32_t checkCode;
  std::vector<uint8_t> guid;  // 16 bytes as received
  uint32_t totalSize;
  uint16_t count;
  std::string mainName;
};

struct TransferRequest {
  uint16_t session;
  bool send;
  uint16_t index;
  uint32_t size;        // 5124
  bool compressed;      // 5124
  bool mainFile;        // 5124
  std::string name;     // 5124
  uint16_t result;      // what the grant answered
  uint32_t channelId;   // 0 when refused
  uint32_t channelKey;
};

// One data message the server received or sent, in order. A message the server sends
// is recorded before it leaves, so a client that acts on it finds it in the records.
struct TransferDataRecord {
  uint16_t session;
  std::string what;  // "send-start", "recv-start", "seek", "data", "send-ok", "recv-ok",
                     // "sent-seek", "sent-data", "sent-send-ok", "sent-recv-ok", "drop", "bad-key"
  uint32_t channelId;
  uint32_t offset;
  uint32_t length;
};

class FakeTransferServer {
 public:
  FakeTransferServer(IUnknown* framework, uint16_t appId, uint8_t securityType);
  ~FakeTransferServer();
  FakeTransferServer(const FakeTransferServer&) = delete;
  FakeTransferServer& operator=(const FakeTransferServer&) = delete;

  // Listens on 127.0.0.1 (0: a free port); the port, 0 on failure.
  uint16_t Listen(uint16_t port = 0);
  std::string AddrLink() const { return m_server.AddrLink(); }
  // Uploads go to <folder>/<sub-file name>; a name with an empty, "." or ".." part,
  // or starting with '/', is refused (result 1).
  void SetUploadFolder(const std::string& folder);
  void AddDownload(const TransferFile& file);
  // Every regular file under the folder, sorted by name; "x.gz" is served as x,
  // compressed.
  void ServeFolder(const std::string& folder);
  // From now on a download of a GUID something was uploaded under is served what was
  // uploaded under it (in the order it arrived) instead of the common downloads, as a
  // room's server keeps each file apart; a download that logs in before its upload is
  // complete is answered once it is.
  void ServeUploadsByGuid();
  void SetScript(const TransferScript& script);
  // Called with a line for each message handled ("login send user 5 ..."), on the event
  // thread (the tool prints them).
  void SetPrinter(std::function<void(const std::string&)> printer);

  std::vector<TransferLogin> Logins();
  std::vector<TransferRequest> Requests();
  std::vector<TransferDataRecord> DataRecords();
  // The names of uploads confirmed with 5156, in order.
  std::vector<std::string> Uploaded();
  // Downloads the client confirmed with 5156, by channel id.
  std::vector<uint32_t> Downloaded();
  uint32_t ByesReceived();
  // Waits until pred() holds (checked whenever the server recorded something).
  bool WaitUntil(const std::function<bool()>& pred, uint32_t timeoutMs);
  FakeServer& Server() { return m_server; }

 private:
  struct Channel {
    uint32_t id = 0;
    uint32_t key = 0;
    bool upload = true;
    uint16_t index = 0;
    uint32_t size = 0;
    std::string name;
    std::string path;       // upload target or download source
    std::vector<uint8_t> guid;  // uploads: the GUID of the log-in that asked for it
    bool mainFile = false;
    uint16_t session = 0;   // the data session bound to it
    uint32_t expected = 0;  // uploads: the next offset wanted
    uint64_t carried = 0;   // data bytes this channel's session carried
    bool skipped = false;
  };

  std::vector<FakeServerAction> OnMessage(const FakeServerReceived& message);
  void OnEvent(const FakeServerEvent& event);
  void Print(const std::string& line);
  void Record(TransferDataRecord record);
  void Changed();
  void HandleControl(uint16_t session, const uint8_t* m, uint32_t n);
  void HandleData(uint16_t session, const uint8_t* m, uint32_t n);
  void ServeDownload(uint16_t session, uint32_t channelId, uint32_t from);
  uint16_t NextResult(std::vector<uint16_t>* results, size_t* used);
  void SendMsg(uint16_t session, const std::vector<uint8_t>& bytes);
  // Closes a data session in the middle of its data. A reliable session with messages
  // its peer has not acknowledged yet closes at its next keep-alive tick (5 s on the
  // session clock; tests move the clock).
  void Drop(uint16_t session);

  FakeServer m_server;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  uint64_t m_changes = 0;
  TransferScript m_script;
  size_t m_sendGrantsUsed = 0;
  size_t m_recvGrantsUsed = 0;
  std::string m_uploadFolder;
  std::vector<TransferFile> m_downloads;
  bool m_serveUploads = false;
  // Uploads kept by their log-in's GUID, and the GUID each session logged in with.
  std::map<std::vector<uint8_t>, std::vector<TransferFile>> m_uploadsByGuid;
  std::map<uint16_t, std::vector<uint8_t>> m_sessionGuid;
  // Files each upload log-in announced, and download log-ins waiting for them.
  std::map<std::vector<uint8_t>, uint32_t> m_uploadCount;
  std::map<std::vector<uint8_t>, std::vector<uint16_t>> m_waitingRecv;
  // What a session's downloads are, and its log-in answer (under m_mutex).
  const std::vector<TransferFile>& DownloadsOf(uint16_t session) const;
  std::vector<uint8_t> RecvLoginReply(uint16_t session) const;
  std::map<uint32_t, Channel> m_channels;
  uint32_t m_nextChannel = 1;
  uint32_t m_chunksReceived = 0;
  std::function<void(const std::string&)> m_printer;
  std::vector<TransferLogin> m_logins;
  std::vector<TransferRequest> m_requests;
  std::vector<TransferDataRecord> m_data;
  std::vector<std::string> m_uploaded;
  std::vector<uint32_t> m_downloaded;
  uint32_t m_byes = 0;
};

}  // namespace testsupport
