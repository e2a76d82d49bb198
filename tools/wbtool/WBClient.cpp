// wbtool client: joins the room's whiteboard ("MultiWhiteBoard" over the document server
// at --doc) with the room's file list ("FileManager2" logged in at --files), opens a
// picture or a document of the list, applies an edit script and, once the room falls
// quiet and no file is in transit, writes its boards to the dump file and prints every
// notify it got ("notify OnAddWB ...") and the pictures it received ("picture INDEX
// PATH"). Both managers report on their own threads or the process's main loop, which
// the main thread pumps while it waits.
#include "tools/wbtool/WBClient.h"

#include <tinyxml.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <vector>

#include "base/charset.h"
#include "base/guid_text.h"
#include "filetransfer/FileMPModule.h"
#include "filetransfer/IFileManager.h"
#include "filetransfer/WFileListItem.h"
#include "filetransfer/manager/FileManagerModule.h"
#include "gantrel/framework/framemodules.h"
#include "gantrel/framework/frameworkapp.h"
#include "gantrel/sessionmanager/isessionmanager.h"
#include "multiwhiteboard/IWMultiWhiteBoard.h"
#include "multiwhiteboard/MultiWBContainer.h"
#include "multiwhiteboard/MultiWhiteBoardImp.h"
#include "multiwhiteboard/WBContainer.h"
#include "multiwhiteboard/WBDocXml.h"
#include "multiwhiteboard/WBModule.h"
#include "platform/main_loop.h"
#include "platform/paths.h"
#include "tests/support/WBNotifyRecorder.h"
#include "tools/common/FrameworkHost.h"
#include "tools/common/PngSize.h"

namespace wbtool {

namespace {

using namespace multiwhiteboard;

constexpr ModuleFillEntry kClientModules[] = {&filetransfer::FileMPFillModuleTable,
                                              &filemanager::FileManagerFillModuleTable,
                                              &multiwhiteboard::MultiWhiteBoardFillModuleTable};
// kWaitMs bounds one single wait, such as a login, a notify or a visit to the whiteboard's thread.
// kQuietMs is the length of one pump round at the end of the run, and kRunLimitMs bounds all those
// rounds together.
constexpr uint32_t kWaitMs = 20000;
constexpr uint32_t kQuietMs = 1000;
constexpr uint32_t kRunLimitMs = 60000;
// An operation code the whiteboard does not know: its thread only hands back what it
// carries, which gives the tool a turn on that thread.
constexpr uint32_t kVisitCode = 0xBA;

std::wstring Wide(const std::string& text) { return WBASELIB::Utf8ToWideString(text); }

std::string GuidText(const GUID& guid) {
  char text[40] = {};
  WBASELIB::GuidToString(&guid, text, sizeof text);
  return text;
}

// Puts a bare address into the link form: "HOST:PORT" becomes "TCP:HOST:PORT;". Text that already
// starts with "TCP:" or "UDP:" passes through untouched, so the caller must then supply the
// closing semicolon itself if one is wanted.
std::string Link(std::string link) {
  if (link.rfind("TCP:", 0) != 0 && link.rfind("UDP:", 0) != 0) link = "TCP:" + link + ";";
  return link;
}

// Accepts a whole decimal number within low and high; "12x" fails because strtol stops at the x.
// Empty text needs its own test, since strtol reads it as 0 with nothing left over. A number too
// big for long comes back clamped, which leaves the range test to judge it. On failure *out keeps
// its old value.
bool Number(const std::string& text, long low, long high, long* out) {
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || v < low || v > high) return false;
  *out = v;
  return true;
}

// The file list as it arrives, on the main loop.
class ListNotify final : public IFileListNotify {
 public:
  // 0xFFFFFFFF stands for "no answer yet": RunClient pumps the main loop until this changes and
  // then accepts only 0 as a successful login.
  uint32_t loginError = 0xFFFFFFFF;
  // Keyed by the text GuidText makes, so the value of --open-remote must be spelled exactly that
  // way to be found. A second add with the same GUID replaces the entry.
  std::map<std::string, WFILELISTITEM> files;

  void OnAddFile(const WFILELISTITEM* f) override { files[GuidText(f->guidFile)] = *f; }
  void OnDelFile(const GUID& guid) override { files.erase(GuidText(guid)); }
  void OnAddDir(const WFILELISTITEM*) override {}
  void OnDelDir(const GUID&) override {}
  void OnRenameRep(const GUID&, const wchar_t*, int32_t) override {}
  void OnMoveFileRep(const GUID&, const GUID&, int32_t) override {}
  void OnLoginResult(uint32_t userId, uint8_t right, uint8_t save, uint32_t error) override {
    std::printf("files login user %u right %u save %u error %u\n", unsigned(userId), unsigned(right), unsigned(save),
                unsigned(error));
    loginError = error;
  }
};

// Runs fn on the whiteboard's thread and waits for it; false when that thread is gone or
// does not answer in time. A visit given up on is skipped when its turn comes: fn reads
// the caller's locals, gone by then.
bool OnWhiteboardThread(MultiWBContainer* core, const std::function<void()>& fn) {
  // Shared by the waiting caller and the posted callback. Each holds its own reference, so the
  // lock and the condition stay valid for whichever of them finishes last, even after the caller
  // gave up.
  struct Visit {
    std::function<void()> fn;
    std::mutex lock;
    std::condition_variable done;
    bool ran = false;
    bool abandoned = false;
  };
  auto visit = std::make_shared<Visit>();
  visit->fn = fn;
  // Post carries a plain integer, so the reference travels as a pointer to a heap copy of the
  // shared_ptr. The callback takes that copy into a unique_ptr and thereby frees it, also when the
  // visit was abandoned.
  auto* handed = new std::shared_ptr<Visit>(visit);
  const bool posted = core->Post(kVisitCode, 0, reinterpret_cast<uintptr_t>(handed), [](uint64_t v) {
    std::unique_ptr<std::shared_ptr<Visit>> mine(reinterpret_cast<std::shared_ptr<Visit>*>(static_cast<uintptr_t>(v)));
    Visit& turn = **mine;
    // The lock stays held while fn runs. A caller whose wait times out in that moment cannot
    // return before fn is finished, because wait_for must get the lock back first; it then finds
    // ran set and reports success.
    std::lock_guard<std::mutex> hold(turn.lock);
    if (!turn.abandoned) turn.fn();
    turn.ran = true;
    turn.done.notify_all();
  });
  if (!posted) return false;
  std::unique_lock<std::mutex> hold(visit->lock);
  // The predicate also covers a visit that was done before the wait began, when the notification
  // had nobody to wake. Setting abandoned under the same lock ensures that the callback either ran
  // fn completely or will see the flag.
  if (!visit->done.wait_for(hold, std::chrono::milliseconds(kWaitMs), [&] { return visit->ran; })) {
    visit->abandoned = true;
    return false;
  }
  return true;
}

// Counts calls of the recorder starting with the prefix.
size_t Count(const std::vector<std::string>& calls, const std::string& prefix) {
  size_t n = 0;
  for (const std::string& c : calls)
    if (c.rfind(prefix, 0) == 0) ++n;
  return n;
}

// One line of the edit script on the current board; false for a line it cannot read.
bool ApplyEdit(IWMultiWhiteBoard* board, uint32_t userId, const std::string& line, uint32_t* current,
               std::vector<uint32_t>* added, testsupport::WBNotifyRecorder* notify) {
  // The order of the tests below matters: "blank" and "clear" work without a current board,
  // "close" and "pointer" need a board but no page, and the remaining verbs need both a board and
  // a number.
  std::istringstream in(line);
  std::string verb;
  in >> verb;
  if (verb.empty() || verb[0] == '#') return true;
  if (verb == "blank") {
    std::string name;
    // Skipping only the leading blanks keeps the spaces inside the name, so "blank My board" opens
    // "My board".
    std::getline(in >> std::ws, name);
    if (name.empty()) return false;
    const uint32_t id = board->Open(userId, 0, name.c_str(), nullptr, 0);
    // Ids 0 and 1 count as a failed open, here as well as for the picture and the document in
    // RunClient.
    if (id <= 1) return false;
    *current = id;
    // Waiting for the ready notify keeps the next script line from editing a board that is still
    // being set up. The whole text is compared, so an empty result after a time-out fails the
    // line.
    return notify->WaitFor("OnWBReady " + std::to_string(id), kWaitMs) == "OnWBReady " + std::to_string(id);
  }
  if (verb == "clear") return board->Clear() == S_OK;
  // 0 means that no board was opened so far, neither by the options nor by a "blank" line.
  if (*current == 0) return false;
  int32_t page = 0;
  if (verb == "close") return board->Close(*current) == S_OK;
  if (verb == "pointer") {
    int32_t x = 0, y = 0;
    if (!(in >> x >> y)) return false;
    return board->SetIndicator(*current, WBPoint{x, y}) == S_OK;
  }
  // The first number after the verb is read once for all remaining verbs. It is a page for most of
  // them, but "zoom 150" leaves the percentage in page and "color 3" the index.
  if (!(in >> page)) return false;
  if (verb == "page") return board->SetCurPage(*current, page) == S_OK;
  if (verb == "zoom") return board->SetCurZoom(*current, page) == S_OK;
  if (verb == "color") return board->SetBkColorIndex(*current, page) == S_OK;
  // Takes the most recent id from the stack that the drawing verbs fill: after a "rect" and a
  // "text", the first "delete" removes the text and the second the rectangle. The stack does not
  // record pages, so the line has to name the page on which the object was drawn.
  if (verb == "delete") {
    if (added->empty()) return false;
    const uint32_t id = added->back();
    added->pop_back();
    return board->DelObject(*current, page, id) == S_OK;
  }
  WBGraphicsObj* object = nullptr;
  if (verb == "pencil" || verb == "hand") {
    auto* stroke = static_cast<WBPointGraphics*>(CreateWBGraphicsObj(verb == "pencil" ? WB_OBJ_PENCIL : WB_OBJ_HAND));
    // Points are read in pairs until the input ends or something is not a number. "pencil 1 10 10
    // 20 20 30" gives two points, and the single 30 is dropped.
    int32_t x = 0, y = 0;
    while (in >> x >> y) stroke->m_point.push_back({x, y});
    object = stroke;
  } else if (verb == "rect" || verb == "text") {
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    if (!(in >> x1 >> y1 >> x2 >> y2)) return false;
    auto* plane = static_cast<WBPlaneGraphics*>(CreateWBGraphicsObj(verb == "rect" ? WB_OBJ_RECT : WB_OBJ_TEXT));
    plane->SetRect(x1, y1, x2, y2);
    // The text is the rest of the line, inner spaces included, so it has to come after the four
    // coordinates.
    if (verb == "text") std::getline(in >> std::ws, static_cast<WBTextGraphics*>(plane)->m_text);
    object = plane;
  } else {
    return false;
  }
  // Checked before the hand-over, while the object still belongs to this function and has to be
  // freed here. A "pencil" line without coordinates, for example, arrives at this test with no
  // points at all.
  if (!HasValidPointCount(object)) {
    FreeWBGraphicsObj(object);
    return false;
  }
  // The id is copied first so that nothing here touches the object once AddObject has been given
  // it. It goes on the stack for "delete" only after the board accepted the object.
  const uint32_t id = object->m_id;
  if (board->AddObject(*current, page, object) != S_OK) return false;
  added->push_back(id);
  return true;
}

}  // namespace

// Returns 0 when the dump was written, 2 for unusable options, script or picture, and 1 for a
// failure later on. The options and input files are checked before the framework starts, so those
// early returns have nothing to release. From component start-up on, each way out calls release().
int RunClient(const std::map<std::string, std::string>& options) {
  auto get = [&options](const char* name) {
    auto it = options.find(name);
    return it == options.end() ? std::string() : it->second;
  };
  long docApp = 0, filesApp = 0, userId = 0;
  const std::string docLink = get("doc"), filesLink = get("files"), dump = get("dump");
  if (docLink.empty() || filesLink.empty() || dump.empty() || !Number(get("doc-app"), 1, 65535, &docApp) ||
      !Number(get("files-app"), 1, 65535, &filesApp) || !Number(get("user"), 1, 0x7FFFFFFF, &userId)) {
    std::fprintf(stderr, "wbtool client: --doc, --doc-app, --files, --files-app, --user and --dump are needed\n");
    return 2;
  }
  std::vector<std::string> script;
  if (!get("script").empty()) {
    std::ifstream in(get("script"));
    if (!in) {
      std::printf("FAIL script %s\n", get("script").c_str());
      return 2;
    }
    for (std::string line; std::getline(in, line);) script.push_back(line);
  }
  uint32_t pictureSize[2] = {};
  uint32_t pictureLength = 0;
  const std::string picture = get("open");
  // Reads the picture's dimensions and length up front, since Open needs both later and a wrong
  // file should end the run before it joins the room.
  if (!picture.empty() && !tools::PngSize(picture, pictureSize, &pictureLength)) {
    std::printf("FAIL not a PNG picture: %s\n", picture.c_str());
    return 2;
  }
  const std::string folder = get("folder").empty() ? platform::DataDir() + "whiteboard" : get("folder");
  if (!platform::EnsureDir(folder)) {
    std::printf("FAIL folder %s\n", folder.c_str());
    return 1;
  }

  // The table has to be set before the host below is constructed, as the framework starts up with
  // the modules named here.
  FrameSetStartupModules(kClientModules);
  tools::FrameworkHost framework(/*serverMode=*/false);
  if (!framework.get()) {
    std::printf("FAIL framework start-up\n");
    return 1;
  }
  ISessionManager2* sessions = nullptr;
  IFileManager* files = nullptr;
  IWMultiWhiteBoard* board = nullptr;
  // Usable at any stage of start-up, because pointers not yet filled are null and skipped. The
  // board goes before the file manager it was initialized with. The main loop then runs until
  // idle, so calls still queued there are handled while the session manager, the last one
  // released, is still held.
  auto release = [&] {
    if (board) {
      board->Destroy();
      board->Release();
    }
    if (files) {
      files->Logout();
      files->Release();
    }
    platform::ProcessMainLoop().RunUntilIdle();
    if (sessions) sessions->Release();
  };
  const std::wstring temp = Wide(platform::DataDir() + "~kqf.tmp/");
  // The chain stops at the first failure, and the steps build on each other: both managers need
  // the sessions, and the board also needs an initialized file manager.
  if (FAILED(framework.get()->QueryInterface(IID_ISessionManager2, reinterpret_cast<void**>(&sessions))) ||
      FAILED(framework.get()->CreateComponent(CLSID_FileManager2, IID_IFileManager, nullptr,
                                              reinterpret_cast<void**>(&files))) ||
      FAILED(files->Initialize(sessions, temp.c_str(), temp.c_str())) ||
      FAILED(framework.get()->CreateComponent(CLSID_MultiWhiteBoard, IID_IWMultiWhiteBoard, nullptr,
                                              reinterpret_cast<void**>(&board))) ||
      FAILED(board->Initialize(sessions, files))) {
    std::printf("FAIL component start-up\n");
    release();
    return 1;
  }
  auto& loop = platform::ProcessMainLoop();
  ListNotify list;
  const std::wstring userName = Wide("wbtool " + std::to_string(userId));
  // The result is reported to list on the main loop, so this thread has to pump that loop; simply
  // sleeping would let the wait run out. A refused login and a missing answer end the same way.
  if (FAILED(files->Login(uint16_t(filesApp), Link(filesLink).c_str(), "room", 0, 0, 0, "wbtool", userName.c_str(),
                          "", "", "", &list)) ||
      !loop.PumpUntil([&] { return list.loginError != 0xFFFFFFFF; }, kWaitMs) || list.loginError != 0) {
    std::printf("FAIL files login\n");
    release();
    return 1;
  }

  testsupport::WBNotifyRecorder notify;
  const GUID service{};
  const std::wstring wideFolder = Wide(folder);
  if (board->Create(WB_OPENMODE_NETSHARE, service, uint32_t(userId), 0, uint16_t(docApp), Link(docLink).c_str(),
                    wideFolder.c_str(), &notify) != S_OK) {
    std::printf("FAIL whiteboard create\n");
    release();
    return 1;
  }
  // The public interface offers no way onto the whiteboard's thread, so the tool goes through the
  // implementation class to the container that has Post and the board data.
  auto* core = static_cast<multiwhiteboard::IMultiWhiteBoardImp*>(board)->Core();
  // The document server must have answered before the access mode is set. The empty visit then
  // confirms that the whiteboard's thread is taking work before any board is opened.
  if (notify.WaitFor("OnGetDocRep", kWaitMs).empty() || board->SetAccessMode(WB_ACCESS_ALL) != S_OK ||
      !OnWhiteboardThread(core, [] {})) {
    std::printf("FAIL whiteboard login\n");
    release();
    return 1;
  }
  std::printf("joined\n");

  uint32_t current = 0;
  bool uploading = false;
  if (!picture.empty()) {
    current = board->Open(uint32_t(userId), 0, picture.c_str(), pictureSize, pictureLength);
    const std::string can = "OnCanSendFile " + std::to_string(current);
    // The upload may start only after the notify that names this very board. From then on
    // uploading makes settled() insist on an OnSendFileComplete.
    if (current <= 1 || notify.WaitFor(can, kWaitMs) != can || board->UploadDocument(current, false) != S_OK) {
      std::printf("FAIL open %s\n", picture.c_str());
      release();
      return 1;
    }
    uploading = true;
    std::printf("board %u picture %s\n", unsigned(current), picture.c_str());
  }
  const std::string remote = get("open-remote");
  if (!remote.empty()) {
    files->Refresh();
    // The list is filled by callbacks on the main loop, which this thread pumps itself, so the map
    // is read here without a lock.
    if (!loop.PumpUntil([&] { return list.files.count(remote) != 0; }, kWaitMs)) {
      std::printf("FAIL no file %s in the list\n", remote.c_str());
      release();
      return 1;
    }
    // The entry is known to exist, so the index operator does not insert an empty one. With both
    // --open and --open-remote given, this board replaces the picture's as the one the script
    // starts on.
    current = board->Open(uint32_t(userId), 0, &list.files[remote]);
    if (current <= 1) {
      std::printf("FAIL open %s\n", remote.c_str());
      release();
      return 1;
    }
    std::printf("board %u document %s\n", unsigned(current), remote.c_str());
  }
  std::vector<uint32_t> added;
  for (size_t i = 0; i < script.size(); ++i) {
    if (!ApplyEdit(board, uint32_t(userId), script[i], &current, &added, &notify)) {
      std::printf("FAIL script line %zu: %s\n", i + 1, script[i].c_str());
      release();
      return 1;
    }
  }

  // Quiet: nothing new for a second, no upload of ours and no download under way.
  const auto started = std::chrono::steady_clock::now();
  size_t seen = 0;
  // A document of several pages sends the pages of the window around the page shown and
  // never ends as a whole: its download is settled once those pages came.
  std::map<uint32_t, size_t> windows;
  // Returns how many pages must arrive before the board's download counts as settled, or 0 if it
  // has to complete as a whole. The figure is worked out once per board and remembered, so later
  // rounds skip the visit to the whiteboard's thread.
  auto windowOf = [&](uint32_t id) {
    auto it = windows.find(id);
    if (it != windows.end()) return it->second;
    size_t pages = 0;
    OnWhiteboardThread(core, [&] {
      WBContainer* wb = core->GetWBContainer(id);
      if (wb == nullptr) return;
      const WB_DATA& data = wb->Data();
      if (data.m_page_count < 2 || data.m_doc_type == 2) return;
      // m_page counts from 1, the loop from 0. With page 1 of 10 shown and a range of 2, p runs
      // from -2 to 2 and only 0, 1 and 2 exist, so three pages are expected.
      const int64_t shown = int64_t(data.m_page) - 1, range = core->DownloadPageCount();
      for (int64_t p = shown - range; p <= shown + range; ++p) pages += p >= 0 && p < data.m_page_count;
    });
    windows[id] = pages;
    return pages;
  };
  // Replays all recorded notifies from the start on each call instead of keeping running state. A
  // download adds one to its board's balance when announced and takes one off when it completes,
  // stops or fails; a balance above 0 means that it is still open.
  auto settled = [&] {
    const auto calls = notify.Calls();
    if (uploading && Count(calls, "OnSendFileComplete") == 0) return false;
    std::map<uint32_t, int> open;
    std::map<uint32_t, size_t> pagesCame;
    for (const std::string& call : calls) {
      std::istringstream in(call);
      std::string name;
      uint32_t id = 0;
      in >> name >> id;
      if (name == "OnWillRecvFile") ++open[id];
      if (name == "OnRecvFileComplete" || name == "OnStopRecvFile") --open[id];
      // A download that failed is over too (its progress is -1).
      int percent = 0;
      if (name == "OnRecvFileProgress" && (in >> percent) && percent == -1) --open[id];
      if (name == "OnRecvSubFileComplete") ++pagesCame[id];
    }
    for (const auto& entry : open) {
      const auto id = entry.first;  // a plain name: a lambda cannot capture a structured binding
      if (entry.second <= 0) continue;
      // A board closed or cleared here meanwhile stops its download without a word.
      bool held = false;
      OnWhiteboardThread(core, [&] { held = core->GetWBContainer(id) != nullptr; });
      if (!held) continue;
      const size_t window = windowOf(id);
      // With a window of three pages and two received, the run goes on waiting. A window of 0
      // means that only the end of the whole download would have settled it, and the balance shows
      // that this has not come.
      if (window == 0 || pagesCame[id] < window) return false;
    }
    return true;
  };
  for (;;) {
    loop.PumpFor(kQuietMs);
    const size_t now = notify.Calls().size();
    // Two rounds in a row must show the same number of calls. As seen starts at 0, the first round
    // cannot end the loop once notifies have been recorded. settled() comes second because it may
    // have to visit the whiteboard's thread.
    if (now == seen && settled()) break;
    seen = now;
    if (std::chrono::steady_clock::now() - started > std::chrono::milliseconds(kRunLimitMs)) {
      std::printf("FAIL time-out\n");
      for (const std::string& call : notify.Calls()) std::printf("notify %s\n", call.c_str());
      release();
      return 1;
    }
  }

  // The boards as the notify showed them, written on the whiteboard's thread.
  std::set<uint32_t> open;
  // Order matters in this replay: a close takes out only boards added before it, and a board added
  // after OnCloseAllWB stays in. The set keeps the ids ascending, so the dump does not depend on
  // the order of arrival.
  for (const std::string& call : notify.Calls()) {
    std::istringstream in(call);
    std::string name;
    uint32_t id = 0;
    in >> name >> id;
    if (name == "OnAddWB" || name == "OnInitWB") open.insert(id);
    if (name == "OnCloseWB") open.erase(id);
    if (name == "OnCloseAllWB") open.clear();
  }
  std::string text;
  const bool written = OnWhiteboardThread(core, [&] {
    TiXmlElement root("WBDoc");
    for (uint32_t id : open) {
      WBContainer* wb = core->GetWBContainer(id);
      // LinkEndChild takes ownership of the element, which is why the smart pointer has to let go
      // of it. Boards the container no longer holds are left out.
      if (wb != nullptr) root.LinkEndChild(BuildWBItemXml(id, wb->Data(), true).release());
    }
    TiXmlPrinter printer;
    root.Accept(&printer);
    text = printer.CStr();
  });
  for (const std::string& call : notify.Calls()) std::printf("notify %s\n", call.c_str());
  for (const std::string& pic : notify.Pictures()) {
    // Only the first space separates the index from the path, so "2 my page.png" keeps the space
    // in its file name.
    const size_t space = pic.find(' ');
    std::printf("picture %s %s/%s\n", pic.substr(0, space).c_str(), folder.c_str(), pic.substr(space + 1).c_str());
  }
  int rc = 0;
  std::ofstream out(dump, std::ios::binary | std::ios::trunc);
  out << text;
  // If the visit did not run, text is empty and so is the dump file. Testing written keeps this
  // from passing for a room without boards.
  if (!written || !out) {
    std::printf("FAIL dump to %s\n", dump.c_str());
    rc = 1;
  }
  release();
  std::printf(rc == 0 ? "done\n" : "failed\n");
  return rc;
}

}  // namespace wbtool
