/*
 * Plays the room's file-list peer: XML commands come in through the fake server's responder, are
 * unpacked, parsed and recorded, then answered from a script and a small in-memory list of
 * entries. OnMessage changes the list under m_mutex and collects the texts to send, which mostly
 * go out after the lock is released, because Announce takes the same mutex. The convert and paging
 * methods run on the caller's thread, use command-line tools to make page images, hand them to a
 * transfer server and then announce the result. Sessions hear announcements only between an
 * accepted log-in and a log-out, so a test has to log in first. The waiting methods poll the
 * recorded requests.
 */
#include "tests/support/FakeFileListServer.h"

#include <tinyxml.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "gantrel/sessionmanager/SessionSecurity.h"
#include "tests/support/FakeTransferServer.h"

namespace testsupport {

namespace {

// Upper bound of an inflated body. A zlib stream that unpacks to more makes uncompress fail, and
// the message is dropped; plain text (flag 0) is not held to it.
constexpr uint32_t kMaxText = 0xFFFF;

// The packed body: flag 0 and the text, or flag 1 and a zlib stream.
bool UnpackBody(const std::vector<uint8_t>& body, std::string* text) {
  // A flag byte alone is no message; at least one byte of content must follow it.
  if (body.size() < 2) return false;
  if (body[0] == 0) {
    text->assign(reinterpret_cast<const char*>(body.data() + 1), body.size() - 1);
    return true;
  }
  if (body[0] != 1) return false;
  std::string out(kMaxText, '\0');
  // In: the room in the buffer. Out: the bytes really written, which the resize below uses to cut
  // off the zero padding.
  uLongf length = kMaxText;
  if (uncompress(reinterpret_cast<Bytef*>(out.data()), &length, body.data() + 1, uLong(body.size() - 1)) != Z_OK)
    return false;
  out.resize(length);
  *text = out;
  return true;
}

// Values such as file names may hold quotes, ampersands or angle brackets, which would otherwise
// break the attribute they are put in.
std::string Escaped(const std::string& value) {
  std::string out;
  TiXmlBase::EncodeString(value, &out);
  return out;
}

// Only the value is escaped; the name goes in as given, so it must be a valid XML element name.
std::string Child(const std::string& name, const std::string& value) {
  return "<" + name + " val=\"" + Escaped(value) + "\" />";
}

// A missing child and one with an empty value look the same to the caller.
std::string Get(const std::map<std::string, std::string>& values, const std::string& name) {
  auto it = values.find(name);
  return it == values.end() ? std::string() : it->second;
}

// The item children of an 8804 File or 8808 FileDir.
std::string ItemChildren(const std::map<std::string, std::string>& values) {
  // Works as a filter with a fixed order: children a client sent beyond these names are stored in
  // the entry but not passed on, and names the entry lacks are left out rather than sent empty.
  std::string out;
  for (const char* name : {"Guid", "GuidParent", "FileDisplayName", "FileName", "FileExName", "FileSize", "CreatorID",
                           "FileType", "FileWidth", "FileHeight", "SubFileCount", "CheckCode", "FileUrl",
                           "ServerAppID", "ServerAddrLink"}) {
    auto it = values.find(name);
    if (it != values.end()) out += Child(name, it->second);
  }
  return out;
}

}  // namespace

FakeFileListServer::FakeFileListServer(IUnknown* framework, uint16_t appId) : m_server(framework), m_appId(appId) {
  m_server.AddApplication(appId, SESSION_SECURITY_NONE);
  // The responder keeps a pointer to this object, which is one reason the class can't be copied.
  m_server.SetResponder([this](const FakeServerReceived& message) { return OnMessage(message); });
}

// m_server is the first member and so the last destroyed. Its events are stopped here, before the
// mutex and the records that OnMessage uses go away.
FakeFileListServer::~FakeFileListServer() { m_server.StopEvents(); }

uint16_t FakeFileListServer::Listen() { return m_server.ListenTcp(0); }

void FakeFileListServer::SetScript(const FileListScript& script) {
  std::lock_guard<std::mutex> hold(m_mutex);
  m_script = script;
  // Each id starts again at the first result of the new script. Recorded requests, logged-in
  // sessions and listed entries stay as they are.
  m_used.clear();
  const std::string& folder = script.documentsFolder;
  // A folder that is already listed keeps its entry and its place, so setting a script again does
  // not undo a rename.
  if (folder.empty() || m_entries.count(folder)) return;
  // At the front, so that a refresh names it before folders that were added earlier.
  m_order.insert(m_order.begin(), folder);
  m_entries[folder] = Entry{{{"Guid", folder},
                             {"GuidParent", "{00000000-0000-0000-0000-000000000000}"},
                             {"FileDisplayName", "wbDoc"},
                             {"FileName", "wbDoc"},
                             {"FileType", "4"}},
                            true};
}

std::vector<FileListRequest> FakeFileListServer::Requests() {
  std::lock_guard<std::mutex> hold(m_mutex);
  return m_requests;
}

// Goes through Requests(), which locks, so it must not be called with m_mutex held.
std::vector<FileListRequest> FakeFileListServer::RequestsWithId(uint16_t id) {
  std::vector<FileListRequest> out;
  for (const FileListRequest& r : Requests())
    if (r.id == id) out.push_back(r);
  return out;
}

// Evaluates pred without holding m_mutex, since a pred will usually call Requests(), and the mutex
// is not recursive. A notification can therefore slip by between the check and the wait; the 20 ms
// limit on each wait bounds that delay. The check comes before the deadline test, so a pred that
// already holds succeeds even with a timeout of 0.
bool FakeFileListServer::WaitFor(const std::function<bool()>& pred, uint32_t timeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::unique_lock<std::mutex> hold(m_mutex);
    m_changed.wait_for(hold, std::chrono::milliseconds(20));
  }
  return true;
}

bool FakeFileListServer::WaitForRequests(uint16_t id, size_t count, uint32_t timeoutMs) {
  return WaitFor([&] { return RequestsWithId(id).size() >= count; }, timeoutMs);
}

// Writes the flag 0 form that UnpackBody reads; nothing this server sends is compressed.
std::vector<uint8_t> FakeFileListServer::Pack(const std::string& text) {
  std::vector<uint8_t> body;
  body.reserve(text.size() + 1);
  body.push_back(0);
  body.insert(body.end(), text.begin(), text.end());
  return body;
}

// Call with m_mutex held. The counter moves on with each request: with results[8702] = {8200,
// 8201}, three requests get 8200, 8201 and 0.
uint16_t FakeFileListServer::NextResult(uint16_t id) {
  const std::vector<uint16_t>& results = m_script.results[id];
  const size_t used = m_used[id]++;
  return used < results.size() ? results[used] : 0;
}

// Takes m_mutex to copy the session list and sends after letting it go, so callers must not hold
// the mutex.
void FakeFileListServer::Announce(const std::string& text) {
  std::vector<uint16_t> sessions;
  {
    std::lock_guard<std::mutex> hold(m_mutex);
    sessions = m_loggedIn;
  }
  for (uint16_t session : sessions) m_server.Send(session, Pack(text));
}

void FakeFileListServer::SendConvertState(const std::string& guid, uint32_t status, uint32_t pages, uint32_t width,
                                          uint32_t height, const std::string& url, const std::string& addrLink) {
  uint32_t checkCode = 0;
  {
    std::lock_guard<std::mutex> hold(m_mutex);
    checkCode = m_script.checkCode;
  }
  Announce("<cmd id=\"8815\">" + Child("Guid", guid) + Child("ConvertStatus", std::to_string(status)) +
           Child("RemainTime", "0") + Child("SubFileCount", std::to_string(pages)) +
           Child("FileWidth", std::to_string(width)) + Child("FileHeight", std::to_string(height)) +
           Child("CheckCode", std::to_string(checkCode)) + Child("QueueFiles", "0") +
           Child("ServerAppID", std::to_string(m_script.transferAppId)) + Child("ServerAddrLink", addrLink) +
           Child("FileUrl", url) + Child("FileExName", "PNG") + "</cmd>");
}

// Blocks the caller until the external tools are done. Pages are found by listing pagesFolder
// afterwards, not by parsing tool output, and the return value is their count.
uint32_t FakeFileListServer::ConvertUpload(const std::string& guid, const std::string& uploaded,
                                           const std::string& format, const std::string& pagesFolder,
                                           FakeTransferServer* transfer) {
  namespace fs = std::filesystem;
  std::string link;
  {
    std::lock_guard<std::mutex> hold(m_mutex);
    link = m_script.transferLink;
  }
  SendConvertState(guid, 0, 0, 0, 0, "", "");
  fs::create_directories(pagesFolder);
  // A PDF is paged by pdftoppm (ImageMagick's reader of PDFs needs Ghostscript, which
  // its policy may refuse); anything else by ImageMagick.
  char magic[5] = {};
  // The choice of tool rests on the first five bytes, not on the file's extension. A file that
  // can't be opened or is shorter than five bytes counts as no PDF and goes to ImageMagick.
  if (std::FILE* in = std::fopen(uploaded.c_str(), "rb")) {
    if (std::fread(magic, 1, sizeof magic, in) != sizeof magic) magic[0] = 0;
    std::fclose(in);
  }
  std::string command;
  if (std::string(magic, sizeof magic) == "%PDF-") {
    // For a PDF any format other than "png" gives JPEG pages; in the ImageMagick branch the format
    // is used directly as the file extension.
    const char* kind = format == "png" ? "-png" : "-jpeg";
    command = std::string("pdftoppm -r 72 ") + kind + " '" + uploaded + "' '" + pagesFolder + "/page'";
  } else {
    command = "convert '" + uploaded + "' '" + pagesFolder + "/page-%d." + format + "'";
  }
  if (std::system((command + " >/dev/null 2>&1").c_str()) != 0) return 0;
  // Sent once the tool has succeeded, so clients of a failed conversion stay at state 0.
  SendConvertState(guid, 1, 0, 0, 0, "", "");
  std::vector<std::string> pages;
  // Each entry of the folder counts as a page here, so pagesFolder must hold nothing else
  // beforehand.
  for (const auto& entry : fs::directory_iterator(pagesFolder)) pages.push_back(entry.path().filename().string());
  std::sort(pages.begin(), pages.end());
  if (pages.empty()) return 0;
  // identify prints something like "595 842". If it can't be run or its output doesn't parse, both
  // stay 0 and the conversion still completes.
  uint32_t width = 0, height = 0;
  const std::string first = pagesFolder + "/" + pages[0];
  if (std::FILE* size = popen(("identify -format '%w %h' '" + first + "'").c_str(), "r")) {
    if (std::fscanf(size, "%u %u", &width, &height) != 2) width = height = 0;
    pclose(size);
  }
  // The downloads are registered before state 2 goes out, since a client may ask for the pages as
  // soon as it hears of them.
  for (size_t i = 0; i < pages.size(); ++i)
    transfer->AddDownload({pages[i], pagesFolder + "/" + pages[i], false, i == 0});
  SendConvertState(guid, 2, uint32_t(pages.size()), width, height, "corva-file://pages/" + guid, link);
  return uint32_t(pages.size());
}

// Unlike ConvertUpload it sends no conversion states: the document shows up in the list already
// paged.
uint32_t FakeFileListServer::AddPagedPdf(const std::string& guid, const std::string& name, const std::string& pdf,
                                         const std::string& pagesFolder, FakeTransferServer* transfer) {
  namespace fs = std::filesystem;
  fs::create_directories(pagesFolder);
  // pdftoppm pads the page numbers to one width, so the names sort in page order.
  if (std::system(("pdftoppm -png -r 72 '" + pdf + "' '" + pagesFolder + "/page' >/dev/null 2>&1").c_str()) != 0)
    return 0;
  std::vector<std::string> pages;
  for (const auto& entry : fs::directory_iterator(pagesFolder)) {
    const std::string leaf = entry.path().filename().string();
    // Other files in the folder are ignored, so here pagesFolder may hold more than pages, though
    // "page-*.png" files left from an earlier run would be counted too.
    if (leaf.rfind("page-", 0) == 0 && entry.path().extension() == ".png") pages.push_back(leaf);
  }
  std::sort(pages.begin(), pages.end());
  if (pages.empty()) return 0;
  // At 72 dots per inch one pixel is one PDF point, so a first page of 612 x 792 points is listed
  // as 612 by 792. A failed identify gives 0 by 0.
  uint32_t width = 0, height = 0;
  if (std::FILE* size = popen(("identify -format '%w %h' '" + pagesFolder + "/" + pages[0] + "'").c_str(), "r")) {
    if (std::fscanf(size, "%u %u", &width, &height) != 2) width = height = 0;
    pclose(size);
  }
  // Offered for download before the file is listed, so nobody learns of pages that can't be
  // fetched yet.
  for (const std::string& page : pages) transfer->AddDownload({page, pagesFolder + "/" + page, false, false});
  std::error_code error;
  // The overload with an error code doesn't throw; a size that can't be read is listed as 0.
  const uintmax_t bytes = fs::file_size(pdf, error);
  std::map<std::string, std::string> values;
  std::string announce;
  {
    std::lock_guard<std::mutex> hold(m_mutex);
    values = {{"Guid", guid},
              {"GuidParent", m_script.documentsFolder.empty() ? "{00000000-0000-0000-0000-000000000000}"
                                                              : m_script.documentsFolder},
              {"FileDisplayName", name},
              {"FileName", name},
              {"FileExName", "pdf"},
              {"FileSize", std::to_string(error ? 0 : bytes)},
              {"CreatorID", "0"},
              {"FileType", "2"},
              {"FileWidth", std::to_string(width)},
              {"FileHeight", std::to_string(height)},
              {"SubFileCount", std::to_string(pages.size())},
              {"CheckCode", std::to_string(m_script.checkCode)}};
    // A GUID already in the list gets new values but keeps its place, so m_order holds it once and
    // a refresh doesn't repeat it.
    if (!m_entries.count(guid)) m_order.push_back(guid);
    m_entries[guid] = Entry{values, false};
    announce = "<cmd id=\"8804\"><File>" + ItemChildren(values) + "</File></cmd>";
  }
  // The lock is released by now, as Announce needs it. The text was built under it from the same
  // values that were stored.
  m_changed.notify_all();
  Announce(announce);
  return uint32_t(pages.size());
}

void FakeFileListServer::CloseAll() {
  for (uint16_t session : m_server.OpenSessions()) m_server.Close(session);
}

// Handles one command from start to end. A body that doesn't unpack or whose root isn't "cmd" is
// dropped without being recorded, so WaitForRequests doesn't count it. Answers go out through
// m_server.Send, which is why the returned action list is empty.
std::vector<FakeServerAction> FakeFileListServer::OnMessage(const FakeServerReceived& message) {
  FileListRequest request;
  request.session = message.sessionId;
  if (!UnpackBody(message.data, &request.text)) return {};
  TiXmlDocument document;
  document.Parse(request.text.c_str());
  const TiXmlElement* cmd = document.RootElement();
  if (!cmd || std::string(cmd->Value()) != "cmd") return {};
  // Stays 0 when the attribute is missing or no number; such a command is still recorded, but gets
  // no answer.
  int id = 0;
  cmd->QueryIntAttribute("id", &id);
  request.id = uint16_t(id);
  for (const TiXmlElement* child = cmd->FirstChildElement(); child; child = child->NextSiblingElement()) {
    const char* value = child->Attribute("val");
    // The first child of a name wins, and children without a val are skipped.
    if (value && !request.values.count(child->Value())) request.values[child->Value()] = value;
  }
  const std::string guid = Get(request.values, "Guid");

  // Filled in under the lock and sent after it: reply and afterReply go to the asker, announce to
  // the logged-in sessions.
  std::string reply;
  std::string announce;
  std::string afterReply;
  bool repeat = false;
  {
    std::lock_guard<std::mutex> hold(m_mutex);
    // Recorded whatever its id, and under the same lock as the change it causes, so a test that
    // sees the request also sees its effect on the records.
    m_requests.push_back(request);
    repeat = m_script.repeatSendReply;
    switch (request.id) {
      case 8700: {
        const uint16_t result = m_script.loginResult;
        // A refused session still gets its 8800 with the result code, but no announcements.
        if (result == 0) m_loggedIn.push_back(message.sessionId);
        reply = "<cmd id=\"8800\">" + Child("Result", std::to_string(result)) +
                Child("UserID", std::to_string(m_script.userId)) + Child("Right", std::to_string(m_script.right)) +
                Child("EnableSaveFile", m_script.enableSaveFile ? "1" : "0") + "</cmd>";
        // A room with a documents folder hands it to each member as it logs in.
        if (result == 0 && m_entries.count(m_script.documentsFolder))
          afterReply = "<cmd id=\"8808\"><FileDir>" + ItemChildren(m_entries[m_script.documentsFolder].values) +
                       "</FileDir></cmd>";
        break;
      }
      case 8701:
        // Gets no reply; the session just stops hearing announcements.
        std::erase(m_loggedIn, message.sessionId);
        break;
      case 8702:
      case 8713: {
        // A refusal still carries the check code and the transfer target; only Result differs.
        // Nothing is listed here, as that takes an 8703.
        const uint16_t result = NextResult(request.id);
        reply = "<cmd id=\"" + std::to_string(request.id == 8702 ? 8802 : 8813) + "\">" + Child("Guid", guid) +
                Child("Result", std::to_string(result)) + Child("CheckCode", std::to_string(m_script.checkCode)) +
                Child("SrvAppID", std::to_string(m_script.transferAppId)) +
                (m_script.transferLink.empty() ? std::string() : Child("SrvAddrLink", m_script.transferLink)) +
                "</cmd>";
        break;
      }
      case 8703:
      case 8707: {
        const bool dir = request.id == 8707;
        const uint16_t result = NextResult(request.id);
        reply = "<cmd id=\"" + std::to_string(dir ? 8807 : 8803) + "\">" + Child("Guid", guid) +
                Child("Result", std::to_string(result)) + "</cmd>";
        // A refused add is told to the asker alone and leaves the list as it was.
        if (result == 0) {
          if (!m_entries.count(guid)) m_order.push_back(guid);
          m_entries[guid] = Entry{request.values, dir};
          announce = dir ? "<cmd id=\"8808\"><FileDir>" + ItemChildren(request.values) + "</FileDir></cmd>"
                         : "<cmd id=\"8804\"><File>" + ItemChildren(request.values) + "</File></cmd>";
        }
        break;
      }
      // Takes no scripted result, so a refresh can't be refused. It yields two messages, both sent
      // even when there is nothing to list.
      case 8704: {
        std::string dirs, files;
        for (const std::string& key : m_order) {
          const Entry& entry = m_entries[key];
          (entry.dir ? dirs : files) += (entry.dir ? "<FileDir>" : "<File>") + ItemChildren(entry.values) +
                                        (entry.dir ? "</FileDir>" : "</File>");
        }
        // Folders first, so that files find their parents.
        reply = "<cmd id=\"8808\">" + dirs + "</cmd>";
        announce.clear();
        // Sent at once because reply has room for one message; the file half then takes the usual
        // way out below.
        m_server.Send(message.sessionId, Pack(reply));
        reply = "<cmd id=\"8804\">" + files + "</cmd>";
        break;
      }
      case 8705:
      case 8709: {
        const bool dir = request.id == 8709;
        const uint16_t result = NextResult(request.id);
        reply = "<cmd id=\"" + std::to_string(dir ? 8809 : 8805) + "\">" + Child("Guid", guid) +
                Child("Result", std::to_string(result)) + "</cmd>";
        // Deleting an unknown GUID is answered with result 0 but not announced, since nothing
        // changed.
        if (result == 0 && m_entries.erase(guid)) {
          std::erase(m_order, guid);
          announce = "<cmd id=\"" + std::to_string(dir ? 8810 : 8806) + "\">" + Child("Guid", guid) + "</cmd>";
        }
        break;
      }
      // There is no separate reply: the outcome, refusals included, is announced, so the asker
      // hears it only while logged in.
      case 8711: {
        const uint16_t result = NextResult(request.id);
        const std::string name = Get(request.values, "FileDisplayName");
        // The count check keeps operator[] from creating an empty entry for an unknown GUID.
        if (result == 0 && m_entries.count(guid)) m_entries[guid].values["FileDisplayName"] = name;
        announce = "<cmd id=\"8811\">" + Child("Guid", guid) + Child("Result", std::to_string(result)) +
                   Child("FileDisplayName", name) + "</cmd>";
        break;
      }
      case 8712: {
        const uint16_t result = NextResult(request.id);
        const std::string parent = Get(request.values, "ParentGuid");
        // The request calls the field ParentGuid, while the list stores it as GuidParent, the name
        // ItemChildren looks for.
        if (result == 0 && m_entries.count(guid)) m_entries[guid].values["GuidParent"] = parent;
        announce = "<cmd id=\"8812\">" + Child("Guid", guid) + Child("ParentGuid", parent) +
                   Child("Result", std::to_string(result)) + "</cmd>";
        break;
      }
      default:
        break;
    }
  }
  m_changed.notify_all();
  // The asker hears its answer before everyone hears the change.
  if (!reply.empty()) m_server.Send(message.sessionId, Pack(reply));
  // The same text twice, so the pair uses up one scripted result, not two.
  if (!reply.empty() && request.id == 8702 && repeat) m_server.Send(message.sessionId, Pack(reply));
  if (!afterReply.empty()) m_server.Send(message.sessionId, Pack(afterReply));
  if (!announce.empty()) Announce(announce);
  return {};
}

}  // namespace testsupport
