/*
 * Plays a file transfer server with two groups of messages: control messages log a session in and
 * ask for files, data messages move the file bytes. A granted request creates a channel with an id
 * and a key, and a session has to present both before bytes flow on it. Uploads are written
 * strictly in order, and a chunk at the wrong place is answered with a seek; downloads are read
 * from disk and sent from the offset the client asks for. The handlers change shared state under
 * m_mutex and release it before they print, record or send, because Print, Record and Changed lock
 * it themselves.
 */
#include "tests/support/FakeTransferServer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

namespace testsupport {

namespace {

// The most file bytes one data message carries. A file of 100000 bytes goes out as 49152, 49152
// and 1696.
constexpr uint32_t kChunk = 49152;

// Numbers are little-endian here: bytes 00 14 (hex) read as 5120. The length is not checked, so
// callers test the message size first.
uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t Get32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// Builds one message: the constructor puts in the id, and each call appends a field and returns
// the writer, so a chain lists the fields in the order they are sent.
class Writer {
 public:
  explicit Writer(uint16_t id) { U16(id); }
  Writer& U8(uint32_t v) {
    // Keeps the low 8 bits, which U16 and U32 rely on: U16(5154) appends 34, then 20.
    bytes.push_back(uint8_t(v));
    return *this;
  }
  Writer& U16(uint32_t v) { return U8(v).U8(v >> 8); }
  Writer& U32(uint32_t v) { return U16(v).U16(v >> 16); }
  // The text with its zero, after its u16 length.
  Writer& Text(const std::string& text) {
    // The length counts the closing zero: "ab" is sent with length 3, an empty text with length 1.
    U16(uint32_t(text.size() + 1));
    bytes.insert(bytes.end(), text.begin(), text.end());
    return U8(0);
  }
  std::vector<uint8_t> bytes;
};

// The text of n bytes ending in a zero (cut at an earlier zero).
std::string TextAt(const uint8_t* p, uint32_t n) {
  // Without this test, n - 1 would wrap round to a huge length.
  if (n == 0) return {};
  const char* c = reinterpret_cast<const char*>(p);
  // The last byte is taken as the terminator without being looked at, so the scan stays inside the
  // field even if no zero is there.
  return std::string(c, strnlen(c, n - 1));
}

// Accepts a name only if no part between slashes is empty, "." or "..". "a/b.txt" passes; "/x",
// "a//b" and "../x" do not.
bool SafeRelativeName(const std::string& name) {
  if (name.empty() || name[0] == '/') return false;
  size_t start = 0;
  // With <=, a name that ends in a slash gets one more round: for "a/" the start reaches 2, the
  // size, and the empty part found there refuses the name.
  while (start <= name.size()) {
    const size_t end = std::min(name.find('/', start), name.size());
    const std::string part = name.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    start = end + 1;
  }
  return true;
}

uint64_t FileSize(const std::string& path) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  // A file that is missing or cannot be read counts as 0 bytes instead of throwing.
  return ec ? 0 : uint64_t(size);
}

}  // namespace

FakeTransferServer::FakeTransferServer(IUnknown* framework, uint16_t appId, uint8_t securityType)
    : m_server(framework) {
  // The fake server's records would hold the bytes of each message; this class keeps its own, with
  // just offsets and lengths.
  m_server.KeepRecords(false);
  m_server.AddApplication(appId, securityType);
  m_server.SetResponder([this](const FakeServerReceived& message) { return OnMessage(message); });
  m_server.SetEventObserver([this](const FakeServerEvent& event) { OnEvent(event); });
}

// Ends the callbacks first, as they use members that are about to go.
FakeTransferServer::~FakeTransferServer() { m_server.StopEvents(); }

uint16_t FakeTransferServer::Listen(uint16_t port) { return m_server.ListenTcp(port); }

void FakeTransferServer::SetUploadFolder(const std::string& folder) {
  std::lock_guard<std::mutex> hold(m_mutex);
  m_uploadFolder = folder;
}

void FakeTransferServer::AddDownload(const TransferFile& file) {
  std::lock_guard<std::mutex> hold(m_mutex);
  m_downloads.push_back(file);
}

void FakeTransferServer::ServeUploadsByGuid() {
  std::lock_guard<std::mutex> hold(m_mutex);
  m_serveUploads = true;
}

// Called with m_mutex held, by both the log-in and the end of an upload; it reads shared state and
// must not lock again.
std::vector<uint8_t> FakeTransferServer::RecvLoginReply(uint16_t session) const {
  uint64_t total = 0;
  const std::vector<TransferFile>& downloads = DownloadsOf(session);
  for (const TransferFile& f : downloads) total += FileSize(f.path);
  return Writer(5137).U16(m_script.recvLoginResult).U32(uint32_t(total)).U16(uint32_t(downloads.size()))
      .Text(m_script.url).bytes;
}

// Answers a reference into shared state, so the caller holds m_mutex for as long as it uses the
// list. A session whose guid has an upload entry gets those files, another one the fixed list.
const std::vector<TransferFile>& FakeTransferServer::DownloadsOf(uint16_t session) const {
  if (m_serveUploads) {
    auto guid = m_sessionGuid.find(session);
    if (guid != m_sessionGuid.end()) {
      auto files = m_uploadsByGuid.find(guid->second);
      if (files != m_uploadsByGuid.end()) return files->second;
    }
  }
  return m_downloads;
}

void FakeTransferServer::ServeFolder(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  // The walk reports through ec instead of throwing, so a folder that cannot be opened adds no
  // files.
  for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_regular_file()) names.push_back(std::filesystem::relative(it->path(), folder).string());
  }
  // Directory order is unspecified and clients ask for files by index; sorting gives a file the
  // same index on each run.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    TransferFile file{name, folder + "/" + name, false, false};
    // "a.txt.gz" is offered as "a.txt" and marked compressed, while the path still names the file
    // on disk. A file called just ".gz" keeps its name.
    if (name.size() > 3 && name.compare(name.size() - 3, 3, ".gz") == 0) {
      file.name = name.substr(0, name.size() - 3);
      file.compressed = true;
    }
    AddDownload(file);
  }
}

void FakeTransferServer::SetScript(const TransferScript& script) {
  std::lock_guard<std::mutex> hold(m_mutex);
  m_script = script;
  // The counters are positions in the script's result lists, so a new script starts from the
  // beginning of its own.
  m_sendGrantsUsed = 0;
  m_recvGrantsUsed = 0;
}

void FakeTransferServer::SetPrinter(std::function<void(const std::string&)> printer) {
  std::lock_guard<std::mutex> hold(m_mutex);
  m_printer = std::move(printer);
}

std::vector<TransferLogin> FakeTransferServer::Logins() {
  std::lock_guard<std::mutex> hold(m_mutex);
  return m_logins;
}
std::vector<TransferRequest> FakeTransferServer::Requests() {
  std::lock_guard<std::mutex> hold(m_mutex);
  return m_requests;
}
std::vector<TransferDataRecord> FakeTransferServer::DataRecords() {
  std::lock_guard<std::mutex> hold(m_mutex);
  return m_data;
}
std::vector<std::string> FakeTransferServer::Uploaded() {
  std::lock_guard<std::mutex> hold(m_mutex);
  return m_uploaded;
}
std::vector<uint32_t> FakeTransferServer::Downloaded() {
  std::lock_guard<std::mutex> hold(m_mutex);
  return m_downloaded;
}
uint32_t FakeTransferServer::ByesReceived() {
  std::lock_guard<std::mutex> hold(m_mutex);
  return m_byes;
}

bool FakeTransferServer::WaitUntil(const std::function<bool()>& pred, uint32_t timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  std::unique_lock<std::mutex> hold(m_mutex);
  while (true) {
    // The count is noted before pred runs: a change that comes while pred is being evaluated makes
    // the wait below return at once instead of being missed.
    const uint64_t seen = m_changes;
    // pred runs unlocked because it may call Logins(), Uploaded() and the like, which lock
    // m_mutex.
    hold.unlock();
    if (pred()) return true;
    hold.lock();
    if (!m_changed.wait_until(hold, deadline, [&] { return m_changes != seen; })) {
      hold.unlock();
      // One last look after the deadline, so a condition that came true late still counts.
      return pred();
    }
  }
}

void FakeTransferServer::Changed() {
  {
    std::lock_guard<std::mutex> hold(m_mutex);
    ++m_changes;
  }
  m_changed.notify_all();
}

void FakeTransferServer::Print(const std::string& line) {
  std::function<void(const std::string&)> printer;
  {
    std::lock_guard<std::mutex> hold(m_mutex);
    // Copied so that the printer runs without the lock and may call back into this object.
    printer = m_printer;
  }
  if (printer) printer(line);
}

void FakeTransferServer::Record(TransferDataRecord record) {
  Print(record.what + " session " + std::to_string(record.session) + " channel " + std::to_string(record.channelId) +
        " offset " + std::to_string(record.offset) + " length " + std::to_string(record.length));
  {
    std::lock_guard<std::mutex> hold(m_mutex);
    // The record is moved from here, which is why its line is printed before.
    m_data.push_back(std::move(record));
  }
  Changed();
}

void FakeTransferServer::SendMsg(uint16_t session, const std::vector<uint8_t>& bytes) { m_server.Send(session, bytes); }

void FakeTransferServer::Drop(uint16_t session) { m_server.Close(session); }

// Uses up one scripted result per request and grants (0) once the list is at its end: with {0, 5}
// the requests get 0, 5, 0, 0. The caller holds m_mutex, which guards the list and the position.
uint16_t FakeTransferServer::NextResult(std::vector<uint16_t>* results, size_t* used) {
  if (*used >= results->size()) return 0;
  return (*results)[(*used)++];
}

void FakeTransferServer::OnEvent(const FakeServerEvent& event) {
  if (event.code != SESSION_EVENT_CLOSED) return;
  {
    std::lock_guard<std::mutex> hold(m_mutex);
    // The channel is unbound but kept, so a client can present the same id and key again on a new
    // session.
    for (auto& [id, channel] : m_channels)
      if (channel.session == event.sessionId) channel.session = 0;
  }
  Print("closed session " + std::to_string(event.sessionId));
  Changed();
}

std::vector<FakeServerAction> FakeTransferServer::OnMessage(const FakeServerReceived& message) {
  const uint8_t* m = message.data.data();
  const uint32_t n = uint32_t(message.data.size());
  if (n < 2) return {};
  const uint16_t id = Get16(m);
  // 5123 lies in this range but has no case in HandleControl, so it ends as a bad control message.
  if (id >= 5120 && id <= 5125)
    HandleControl(message.sessionId, m, n);
  else if (id >= 5152 && id <= 5157)
    HandleData(message.sessionId, m, n);
  else
    Print("unknown message " + std::to_string(id));
  // The handlers send their replies themselves, since one message may need several, or one for
  // another session.
  return {};
}

// A case tests the id and the length before it reads further fields. A message that fits none
// falls through to the last line, which prints it and sends no answer.
void FakeTransferServer::HandleControl(uint16_t session, const uint8_t* m, uint32_t n) {
  const uint16_t id = Get16(m);
  if (id == 5122 && n == 4) {
    {
      std::lock_guard<std::mutex> hold(m_mutex);
      ++m_byes;
    }
    Print("bye session " + std::to_string(session));
    Changed();
    return;
  }
  // A send log-in has 36 fixed bytes and then a text whose length stands at byte 34, so a text of
  // 5 makes 41 bytes. n >= 36 is tested first, so that the length itself can be read.
  if ((id == 5120 && n >= 36 && 36u + Get16(m + 34) == n) || (id == 5121 && n == 28)) {
    TransferLogin login{session, id == 5120, Get32(m + 4), Get32(m + 8), std::vector<uint8_t>(m + 12, m + 28), 0, 0, {}};
    if (login.send) {
      login.totalSize = Get32(m + 28);
      login.count = Get16(m + 32);
      login.mainName = TextAt(m + 36, Get16(m + 34));
    }
    std::vector<uint8_t> reply;
    bool bye = false;
    {
      std::lock_guard<std::mutex> hold(m_mutex);
      m_logins.push_back(login);
      // Requests carry no guid, so it is remembered by session for upload channels and for
      // DownloadsOf.
      m_sessionGuid[session] = login.guid;
      bye = m_script.byeAfterLogin;
      if (login.send) {
        reply = Writer(5136).U16(m_script.sendLoginResult).Text(m_script.url).bytes;
      } else if (m_serveUploads && (m_uploadCount.count(login.guid) == 0 ||
                                    m_uploadsByGuid[login.guid].size() < m_uploadCount[login.guid])) {
        // Not up yet (the uploader may not even have logged in): answered once the
        // last file of the upload is in.
        m_waitingRecv[login.guid].push_back(session);
      } else {
        reply = RecvLoginReply(session);
      }
      if (login.send) m_uploadCount[login.guid] = login.count;
    }
    Print(std::string("login ") + (login.send ? "send" : "recv") + " user " + std::to_string(login.userId) +
          " session " + std::to_string(session));
    // An empty reply marks a receiver that has to wait; HandleData sends its answer later.
    if (!reply.empty()) SendMsg(session, reply);
    if (bye) SendMsg(session, Writer(5122).U16(0).bytes);
    Changed();
    return;
  }
  if (id == 5124 && n >= 12 && 12u + Get16(m + 10) == n) {
    TransferRequest request{session, true, Get16(m + 2), Get32(m + 4), m[8] != 0, m[9] != 0,
                            TextAt(m + 12, Get16(m + 10)), 0, 0, 0};
    std::vector<uint8_t> reply;
    {
      std::lock_guard<std::mutex> hold(m_mutex);
      request.result = NextResult(&m_script.sendGrantResults, &m_sendGrantsUsed);
      // A scripted refusal stands as it is. A grant still turns into 1 when there is no upload
      // folder or the name is not accepted.
      if (request.result == 0 && (m_uploadFolder.empty() || !SafeRelativeName(request.name))) request.result = 1;
      if (request.result == 0) {
        Channel channel;
        channel.id = m_nextChannel++;
        // Computed from the id alone, so a run can be repeated. The client gets it in the reply
        // and has to send it back to start the channel.
        channel.key = channel.id * 2654435761u ^ 0x5A5A5A5Au;
        channel.upload = true;
        channel.index = request.index;
        channel.size = request.size;
        channel.name = request.name;
        channel.path = m_uploadFolder + "/" + request.name;
        channel.mainFile = request.mainFile;
        auto guid = m_sessionGuid.find(session);
        // The file's bytes may come on a session that never logged in, so the channel carries the
        // guid itself.
        if (guid != m_sessionGuid.end()) channel.guid = guid->second;
        request.channelId = channel.id;
        request.channelKey = channel.key;
        m_channels[channel.id] = channel;
      }
      m_requests.push_back(request);
      // A refused request is answered too, with channel id and key left at 0.
      reply = Writer(5140).U16(request.result).U16(request.index).U32(request.channelId).U32(request.channelKey).bytes;
    }
    Print("send request " + request.name + " index " + std::to_string(request.index) + " result " +
          std::to_string(request.result));
    SendMsg(session, reply);
    Changed();
    return;
  }
  if (id == 5125 && n == 4) {
    TransferRequest request{session, false, Get16(m + 2), 0, false, false, {}, 0, 0, 0};
    std::vector<uint8_t> reply;
    {
      std::lock_guard<std::mutex> hold(m_mutex);
      request.result = NextResult(&m_script.recvGrantResults, &m_recvGrantsUsed);
      const std::vector<TransferFile>& downloads = DownloadsOf(session);
      if (request.result == 0 && request.index >= downloads.size()) request.result = 1;
      uint32_t size = 0;
      TransferFile file;
      // Filled in even when the script refuses, so the reply still names the file; its size is
      // then 0.
      if (request.index < downloads.size()) file = downloads[request.index];
      if (request.result == 0) {
        // The size is fixed at the grant, and ServeDownload sends up to this size.
        size = uint32_t(FileSize(file.path));
        Channel channel;
        channel.id = m_nextChannel++;
        channel.key = channel.id * 2654435761u ^ 0xA5A5A5A5u;
        channel.upload = false;
        channel.index = request.index;
        channel.size = size;
        channel.name = file.name;
        channel.path = file.path;
        request.channelId = channel.id;
        request.channelKey = channel.key;
        m_channels[channel.id] = channel;
      }
      request.size = size;
      request.compressed = file.compressed;
      request.mainFile = file.mainFile;
      request.name = file.name;
      m_requests.push_back(request);
      reply = Writer(5141).U16(request.result).U16(request.index).U32(request.channelId).U32(request.channelKey)
                  .U32(size).U8(file.compressed).U8(file.mainFile).Text(file.name).bytes;
    }
    Print("recv request index " + std::to_string(request.index) + " result " + std::to_string(request.result));
    SendMsg(session, reply);
    Changed();
    return;
  }
  Print("bad control message " + std::to_string(id) + " length " + std::to_string(n));
}

void FakeTransferServer::HandleData(uint16_t session, const uint8_t* m, uint32_t n) {
  const uint16_t id = Get16(m);
  if ((id == 5152 || id == 5153) && n == 12) {
    const uint32_t channelId = Get32(m + 4);
    const uint32_t key = Get32(m + 8);
    bool ok = false;
    uint32_t seekTo = 0;
    {
      std::lock_guard<std::mutex> hold(m_mutex);
      auto it = m_channels.find(channelId);
      // An unknown id, a wrong key and the wrong direction are treated alike: 5152 opens only
      // upload channels, 5153 only download channels, and a mismatch closes the session.
      ok = it != m_channels.end() && it->second.key == key && it->second.upload == (id == 5152);
      if (ok) {
        // Binds the channel to this session; chunks and seeks for it are then accepted from here
        // alone, until another session starts it or this one closes.
        it->second.session = session;
        // Counts the bytes since this start, for the scripted drop.
        it->second.carried = 0;
        if (id == 5152) {
          // A fresh upload starts from an empty file.
          std::error_code ec;
          std::filesystem::create_directories(std::filesystem::path(it->second.path).parent_path(), ec);
          // The temporary creates or empties the file and closes it at once. The chunks are
          // written in a mode that needs the file to exist.
          std::ofstream(it->second.path, std::ios::binary | std::ios::trunc);
          it->second.expected = 0;
          seekTo = 0;
        }
      }
    }
    Record({session, ok ? (id == 5152 ? "send-start" : "recv-start") : "bad-key", channelId, 0, 0});
    if (!ok) {
      m_server.Close(session);
      return;
    }
    if (id == 5152) {
      Record({session, "sent-seek", channelId, seekTo, 0});
      SendMsg(session, Writer(5154).U32(channelId).U32(seekTo).bytes);
    }
    return;
  }
  // The sum is made in 64 bits: in 32 bits a length of 4294967295 plus 14 would wrap to 13 and
  // could match a short message.
  if (id == 5157 && n >= 14 && 14ull + Get32(m + 10) == n) {
    const uint32_t channelId = Get32(m + 2);
    const uint32_t offset = Get32(m + 6);
    const uint32_t length = Get32(m + 10);
    bool drop = false;
    bool seek = false;
    bool known = false;
    uint32_t stall = 0;
    uint32_t expected = 0;
    std::string path;
    {
      std::lock_guard<std::mutex> hold(m_mutex);
      auto it = m_channels.find(channelId);
      known = it != m_channels.end() && it->second.session == session && it->second.upload;
      if (known) {
        Channel& c = it->second;
        // Counted over the whole server and not per channel, so the scripted stall falls on one
        // chunk.
        ++m_chunksReceived;
        if (m_script.stallAtChunk != 0 && m_chunksReceived == m_script.stallAtChunk) stall = m_script.stallMs;
        // Decided before the chunk is accepted. With a limit of 100000, two chunks of 49152 pass;
        // the third would make 147456, so the session is closed and expected stays at 98304.
        if (m_script.dropDataAtByte != 0 && c.carried + length > m_script.dropDataAtByte) {
          drop = true;
        } else if (offset != c.expected || uint64_t(offset) + length > c.size) {
          seek = true;
        } else {
          c.carried += length;
          path = c.path;
          c.expected += length;
        }
        expected = c.expected;
      }
    }
    Record({session, known ? "data" : "stray-data", channelId, offset, length});
    if (!known) return;
    if (drop) {
      Drop(session);
      Record({session, "drop", channelId, offset, length});
      return;
    }
    if (seek) {
      Record({session, "sent-seek", channelId, expected, 0});
      SendMsg(session, Writer(5154).U32(channelId).U32(expected).bytes);
    } else if (length > 0) {
      // Opened for reading and writing so that the earlier chunks are kept; opening for writing
      // alone would empty the file.
      std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
      out.seekp(offset);
      out.write(reinterpret_cast<const char*>(m + 14), length);
    }
    // Sleeps after the chunk is written and without m_mutex. The responder runs on the event
    // pump's thread, so the other sessions' messages wait as well.
    if (stall) std::this_thread::sleep_for(std::chrono::milliseconds(stall));
    return;
  }
  // The seek is 10 bytes because it carries an offset; the two confirmations are 6, with the
  // channel id alone.
  if ((id == 5155 || id == 5156 || id == 5154) && n == (id == 5154 ? 10u : 6u)) {
    const uint32_t channelId = Get32(m + 2);
    std::string what = id == 5155 ? "send-ok" : id == 5156 ? "recv-ok" : "seek";
    const uint32_t offset = id == 5154 ? Get32(m + 6) : 0;
    Record({session, what, channelId, offset, 0});
    bool known = false;
    bool complete = false;
    uint32_t expected = 0;
    std::string name;
    std::vector<std::pair<uint16_t, std::vector<uint8_t>>> released;  // log-ins that waited for this upload
    {
      std::lock_guard<std::mutex> hold(m_mutex);
      auto it = m_channels.find(channelId);
      known = it != m_channels.end() && it->second.session == session;
      if (known) {
        expected = it->second.expected;
        // Complete means that the bytes accepted in order reach the announced size; a file of size
        // 0 is complete as soon as it is started.
        complete = it->second.upload && expected == it->second.size;
        name = it->second.name;
        if (id == 5156 && !it->second.upload) m_downloaded.push_back(channelId);
        if (id == 5155 && complete) {
          m_uploaded.push_back(name);
          auto& kept = m_uploadsByGuid[it->second.guid];
          bool again = false;
          // A file confirmed twice is kept once, so the repeat does not count towards the number
          // the waiting receivers need.
          for (const TransferFile& f : kept) again = again || f.name == name;
          if (!it->second.guid.empty() && !again) kept.push_back({name, it->second.path, false, it->second.mainFile});
          auto waiting = m_waitingRecv.find(it->second.guid);
          if (waiting != m_waitingRecv.end() && kept.size() >= m_uploadCount[it->second.guid]) {
            // The replies are built under the lock, which RecvLoginReply needs, and sent after it
            // is released.
            for (uint16_t receiver : waiting->second) released.emplace_back(receiver, RecvLoginReply(receiver));
            m_waitingRecv.erase(waiting);
          }
        }
      }
    }
    for (const auto& [receiver, reply] : released) SendMsg(receiver, reply);
    if (!known) return;
    if (id == 5155) {
      if (complete) {
        Record({session, "sent-recv-ok", channelId, 0, 0});
        SendMsg(session, Writer(5156).U32(channelId).bytes);
      } else {
        // The uploader says it is done but bytes are missing, so it is sent back to the first one
        // not yet accepted.
        Record({session, "sent-seek", channelId, expected, 0});
        SendMsg(session, Writer(5154).U32(channelId).U32(expected).bytes);
      }
    } else if (id == 5154) {
      ServeDownload(session, channelId, offset);
    } else {
      // Record woke the waiters before m_downloaded was updated; this second wake lets them see
      // the new entry.
      Changed();
    }
    return;
  }
  Print("bad data message " + std::to_string(id) + " length " + std::to_string(n));
}

// Sends the rest of the file within one call, from a copy of the channel, so m_mutex is free while
// it reads and sends.
void FakeTransferServer::ServeDownload(uint16_t session, uint32_t channelId, uint32_t from) {
  Channel channel;
  uint64_t dropAt = 0;
  uint32_t skip = 0;
  {
    std::lock_guard<std::mutex> hold(m_mutex);
    auto it = m_channels.find(channelId);
    if (it == m_channels.end() || it->second.upload) return;
    channel = it->second;
    dropAt = m_script.dropDataAtByte;
    // Applies to the channel's first serving only: the gap makes a client seek back, and then the
    // chunk is sent. Chunks are numbered from 1, so 0 skips none.
    if (!it->second.skipped) skip = m_script.skipChunk;
    it->second.skipped = true;
  }
  std::ifstream in(channel.path, std::ios::binary);
  std::vector<char> chunk(kChunk);
  uint32_t offset = from;
  uint32_t number = 0;
  uint64_t carried = channel.carried;
  // A seek to the end or beyond sends no data, just the closing confirmation.
  while (offset < channel.size) {
    const uint32_t length = std::min(kChunk, channel.size - offset);
    ++number;
    if (number == skip) {
      offset += length;
      continue;
    }
    if (dropAt != 0 && carried + length > dropAt) {
      Drop(session);
      Record({session, "drop", channelId, offset, length});
      return;
    }
    in.seekg(offset);
    in.read(chunk.data(), length);
    std::vector<uint8_t> bytes = Writer(5157).U32(channelId).U32(offset).U32(length).bytes;
    bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + length);
    // Recorded before it is sent, so the record is there by the time the peer can react.
    Record({session, "sent-data", channelId, offset, length});
    SendMsg(session, bytes);
    carried += length;
    offset += length;
  }
  {
    std::lock_guard<std::mutex> hold(m_mutex);
    auto it = m_channels.find(channelId);
    // Written back so that a further seek on the same session goes on counting towards the drop
    // limit. The channel is looked up again because the lock was released meanwhile.
    if (it != m_channels.end()) it->second.carried = carried;
  }
  Record({session, "sent-send-ok", channelId, 0, 0});
  SendMsg(session, Writer(5155).U32(channelId).bytes);
}

}  // namespace testsupport
