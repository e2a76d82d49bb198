/*
 * Runs a whiteboard client in memory, so that tests can see what it sends and what it reports. An
 * edit on a board passes through the processor and the writer and ends as a frame in the recording
 * sessions. Deliver takes those frames, packs them and feeds them to another client's handler,
 * which calls back into that client's container methods. They change its board map and write to
 * its notify. Nothing moves between clients until Deliver is called, so a test decides the order
 * in which edits arrive.
 */
#pragma once
// One whiteboard client without the component: its boards in a small test container, a
// notify that writes down every call, and its session halves over a recording session
// manager. Frames a client sends can be handed to another client's handler.
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "multiwhiteboard/IMultiWBContainer.h"
#include "multiwhiteboard/IMultiWhiteBoardNotify.h"
#include "multiwhiteboard/WBContainer.h"
#include "multiwhiteboard/WBDocXml.h"
#include "multiwhiteboard/XMLDocMsgHandler.h"
#include "multiwhiteboard/XMLDocMsgProcessor.h"
#include "tests/multiwhiteboard/WBRecordingFileManager.h"
#include "tests/multiwhiteboard/WBRecordingSessions.h"

namespace wbtest {

using namespace multiwhiteboard;

class WBRecordingNotify final : public IMultiWhiteBoardNotify {
 public:
  std::vector<std::string> calls;
  void Note(const std::string& s) { calls.push_back(s); }
  // Appends each argument after a space, with none at the end: Join("OnSetCurPage", 3, 2) gives
  // "OnSetCurPage 3 2". Tests compare these strings exactly. A char pointer passed here must not
  // be null, since streaming one is undefined.
  template <class... T>
  static std::string Join(const char* name, T... v) {
    std::ostringstream os;
    os << name;
    ((os << ' ' << v), ...);
    return os.str();
  }
  void OnConnectFail() override { Note("OnConnectFail"); }
  void OnLoginRep(uint16_t r) override { Note(Join("OnLoginRep", r)); }
  void OnLogout(int32_t r) override { Note(Join("OnLogout", r)); }
  void OnGetDocRep() override { Note("OnGetDocRep"); }
  void OnCloseAllWB() override { Note("OnCloseAllWB"); }
  void OnAddWB(uint32_t id, uint32_t owner, uint32_t rights, const char* name, int32_t type) override {
    Note(Join("OnAddWB", id, owner, rights, name, type));
  }
  void OnInitWB(uint32_t id, const WB_DATA*) override { Note(Join("OnInitWB", id)); }
  void OnWBReady(uint32_t id) override { Note(Join("OnWBReady", id)); }
  void OnActiveWB(uint32_t id) override { Note(Join("OnActiveWB", id)); }
  void OnCloseWB(uint32_t id) override { Note(Join("OnCloseWB", id)); }
  void OnSetTotalPage(uint32_t id, int32_t n) override { Note(Join("OnSetTotalPage", id, n)); }
  void OnSetScrollPosition(uint32_t id, const WBPoint& p) override { Note(Join("OnSetScrollPosition", id, p.x, p.y)); }
  void OnSetWBBkColor(uint32_t id, int32_t i, uint32_t c) override { Note(Join("OnSetWBBkColor", id, i, c)); }
  void OnSetCurZoom(uint32_t id, int32_t z) override { Note(Join("OnSetCurZoom", id, z)); }
  void OnSetRotateAngle(uint32_t id, int32_t a) override { Note(Join("OnSetRotateAngle", id, a)); }
  void OnSetCurPage(uint32_t id, int32_t p) override { Note(Join("OnSetCurPage", id, p)); }
  // The text is left out of the note, so a test can tell only the board and the page from it.
  void OnMessage(uint32_t id, int32_t p, const char*) override { Note(Join("OnMessage", id, p)); }
  void OnAction(uint32_t id, const char* a) override { Note(Join("OnAction", id, a)); }
  void OnSetIndicator(uint32_t id, const WBPoint& p) override { Note(Join("OnSetIndicator", id, p.x, p.y)); }
  // The file notes carry no GUID: two files on one board leave the same strings.
  void OnWillRecvFile(uint32_t id, const GUID*) override { Note(Join("OnWillRecvFile", id)); }
  void OnRecvFileProgress(uint32_t id, const GUID*, int32_t p) override { Note(Join("OnRecvFileProgress", id, p)); }
  void OnRecvSubFileComplete(uint32_t id, const GUID*, int32_t i, const WBPictureGraphics*) override {
    Note(Join("OnRecvSubFileComplete", id, i));
  }
  void OnRecvFileComplete(uint32_t id, const GUID*) override { Note(Join("OnRecvFileComplete", id)); }
  void OnStopRecvFile(uint32_t id, const GUID*) override { Note(Join("OnStopRecvFile", id)); }
  void OnCanSendFile(uint32_t id, const GUID*) override { Note(Join("OnCanSendFile", id)); }
  void OnSendFileProgress(uint32_t id, const GUID*, int32_t p) override { Note(Join("OnSendFileProgress", id, p)); }
  void OnSendFileComplete(uint32_t id, const GUID*) override { Note(Join("OnSendFileComplete", id)); }
  void OnWBFileConvertProgress(uint32_t id, int32_t p) override { Note(Join("OnWBFileConvertProgress", id, p)); }
  void OnWBFileConvertComplete(uint32_t id) override { Note(Join("OnWBFileConvertComplete", id)); }
  // Reads the id through the pointer, so the object must not be null. Its content is not written
  // down; to compare shapes, use Text().
  void OnAddWBObject(uint32_t id, int32_t p, const WBGraphicsObj* o) override { Note(Join("OnAddWBObject", id, p, o->m_id)); }
  void OnModifyWBObject(uint32_t id, int32_t p, const WBGraphicsObj* o) override { Note(Join("OnModifyWBObject", id, p, o->m_id)); }
  void OnRemoveWBObject(uint32_t id, int32_t p, uint32_t o) override { Note(Join("OnRemoveWBObject", id, p, o)); }
};

// The boards of one client in a small test container, with a notify and a board file
// manager that write down every call; its edits go through the builder and writer it is
// given.
class WBBoardSet : public IMultiWBContainer {
 public:
  // Only stores the pointers. WBTestClient passes the addresses of members that are constructed
  // after this base, so nothing may be called through them here.
  WBBoardSet(XMLDocMsgWriter* writer, XMLDocMsgProcessor* processor) : m_writer(writer), m_processor(processor) {}
  virtual ~WBBoardSet() = default;

  WBContainer* AllocWBContainer(uint32_t id) override {
    auto board = std::make_unique<WBContainer>(id);
    // The board is given pointers to members of this set, so the set must stay at its address
    // while it has boards.
    board->Init(m_processor, &files, 0xFFFF, &notify);
    board->SetWBFolder(folder);
    WBContainer* raw = board.get();
    // The key is the id the container reports, not the argument. If that id is taken, the earlier
    // board stays in the map and the new one is kept in `spare`: the returned pointer stays valid,
    // but GetWBContainer and Text do not see that board.
    if (boards.count(raw->Id()) != 0) {
      spare.push_back(std::move(board));
      return raw;
    }
    boards[raw->Id()] = std::move(board);
    return raw;
  }
  // The erase destroys the board, so the caller's pointer is dead afterwards. That is why the id
  // is read first and Release runs before the erase.
  void FreeWBContainer(WBContainer* board) override {
    const uint32_t id = board->Id();
    board->Release();
    boards.erase(id);
  }
  WBContainer* GetWBContainer(uint32_t id) override {
    auto it = boards.find(id);
    return it == boards.end() ? nullptr : it->second.get();
  }
  void OnLoginRep(uint16_t result) override {
    // Result 0 means logged in, any other value logged out. The flag has to be set before GetDoc
    // below, because the writer refuses that request while logged out.
    m_writer->SetLoggedIn(result == 0);
    notify.OnLoginRep(result);
    if (result == 0) m_writer->GetDoc();
  }
  void OnBye() override { notify.OnLogout(1); }
  void OnClearDoc() override {
    notify.OnCloseAllWB();
    // Releases every board while all of them are still in the map, and only then destroys them.
    for (auto& [id, board] : boards) board->Release();
    boards.clear();
  }
  void OnGetDocRep() override {
    // Sends a frame of its own: a client whose document has arrived has a selection insert among
    // its sent frames before the notify is written down.
    m_processor->InsertWBSel(0);
    notify.OnGetDocRep();
  }
  void OnDocumentIncomplete() override { notify.Note("OnDocumentIncomplete"); }

  // A board opened here by name with `pages` pages, and published.
  WBContainer* OpenBoard(const std::string& name, int32_t pages = 1) {
    WBContainer* board = AllocWBContainer(0);
    board->OnLocalOpenWithName(name.c_str());
    // Starts at 2, counting page 1 as there already: with `pages` 3 this appends indexes 2 and 3,
    // with 1 nothing.
    for (int32_t p = 2; p <= pages; ++p) {
      auto page = std::make_unique<WB_PAGE>();
      page->m_page_index = p;
      board->MutableData().m_page_vector.push_back(std::move(page));
    }
    board->MutableData().m_page_count = pages;
    // Comes last so that the board is published with its pages and page count in place.
    board->OnLocalOpen();
    return board;
  }

  // Every board as the document holds it, by id.
  std::string Text() const {
    std::string out;
    // The map runs in ascending id order, so two clients with the same boards give the same text
    // whatever order the boards arrived in.
    for (const auto& [id, board] : boards) {
      std::ostringstream os;
      os << *BuildWBItemXml(id, board->Data(), true);
      out += os.str() + "\n";
    }
    return out;
  }

  // Declared before the boards, which point to `notify` and `files`, and so destroyed after them.
  WBRecordingNotify notify;
  WBRecordingFileManager files;
  std::string folder;  // every new board's whiteboard folder
  std::map<uint32_t, std::unique_ptr<WBContainer>> boards;
  std::vector<std::unique_ptr<WBContainer>> spare;

 private:
  XMLDocMsgWriter* m_writer;        // borrowed
  XMLDocMsgProcessor* m_processor;  // borrowed
};

// One client over a recording session manager: frames it sends can be handed to another
// client's handler.
class WBTestClient final : public WBBoardSet {
 public:
  // Sets the login flag directly, so edits can be sent at once with no login frame among those
  // recorded. The handler reports to this object as its container.
  WBTestClient() : WBBoardSet(&writer, &processor) {
    writer.Init(&sessions, 1);
    writer.SetLoggedIn(true);
    handler.Init(this);
  }

  // Takes the frames sent so far, packed again as on the wire.
  std::vector<std::vector<uint8_t>> TakeBodies() {
    std::vector<std::vector<uint8_t>> out;
    XmlMsgPacker packer;
    packer.Init(&sessions, 1);
    for (const auto& f : sessions.frames) {
      const uint8_t* body = nullptr;
      uint32_t length = 0;
      packer.Pack(f.data(), static_cast<uint32_t>(f.size()), &body, &length);
      // Copied out at once, since the pointer comes from a packer that ends with this function.
      out.emplace_back(body, body + length);
    }
    // A frame is taken once; a second call with no edits between returns nothing.
    sessions.frames.clear();
    return out;
  }

  // Members stand in order of use: the processor is built with the writer's address.
  WBRecordingSessions sessions;
  XMLDocMsgWriter writer;
  XMLDocMsgProcessor processor{&writer};
  XMLDocMsgHandler handler;
};

// Hands what `from` sent to `to` as the server would forward it.
inline void Deliver(WBTestClient& from, WBTestClient& to) {
  // Delivers one way, in the order sent, and uses the frames up: a third client would not get
  // them. Whatever `to` sends meanwhile waits in its own sessions for a Deliver the other way.
  for (const auto& body : from.TakeBodies()) to.handler.OnData(body.data(), static_cast<uint32_t>(body.size()));
}

}  // namespace wbtest
