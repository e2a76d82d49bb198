/*
 * Turns delegate callbacks into text that a test can compare. An override formats its arguments
 * with N, Text, Colour or Point and passes the finished line to Add in the shared base, and the
 * test reads the result through Lines and Count. The board delegate also keeps some of the shared
 * pointers it receives, under a second lock, m_keptLock. Where both locks are needed, m_keptLock
 * is taken first and m_lock inside Add, so new code must keep that order.
 */
#pragma once
// Delegates of the whiteboard adaptors that write each message, with its values, as one
// line ("OnSetCurPage(3,2)"), and keep the objects and records they were given. Any
// thread may call them.
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ui/whiteboard/bridge/MultiWBOperateDelegate.h"
#include "ui/whiteboard/bridge/RemoteFileConvertDelegate.h"

namespace wbtest {

class RecordingLines {
 public:
  // Returns a copy made under the lock, so a test can walk it while other threads go on adding.
  std::vector<std::string> Lines() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_lines;
  }
  // Counts lines past the cap too: after 70 calls this is 70 while Lines() holds 64. It takes no
  // lock, so it is cheap to poll.
  size_t Count() const { return m_count.load(); }

 protected:
  void Add(std::string line) {
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_lines.size() < 64) m_lines.push_back(std::move(line));
    // Raised after the push and still under the lock, so a reader that sees a count of n, up to
    // 64, finds at least n entries in Lines().
    ++m_count;
  }

 private:
  mutable std::mutex m_lock;
  std::vector<std::string> m_lines;  // guarded by m_lock; the first 64
  std::atomic<size_t> m_count{0};
};

// A null reference is written as nil, the same as a text that reads "nil".
inline std::string Text(const NSStringRef& text) { return text ? text->utf8() : "nil"; }
// Scales each component from 0..1 to 0..255 and rounds to nearest: 0.5 gives 127.5 + 0.5, written
// as 128. Alpha is not written.
inline std::string Colour(const NSColorRef& c) {
  return c ? std::to_string(int(c->red * 255 + 0.5)) + "/" + std::to_string(int(c->green * 255 + 0.5)) + "/" +
                 std::to_string(int(c->blue * 255 + 0.5))
           : "nil";
}
// The casts cut toward zero, so (3.9, -0.5) is written as 3:0.
inline std::string Point(NSPoint p) { return std::to_string(int(p.x)) + ":" + std::to_string(int(p.y)); }

class RecordingBoardDelegate final : public MultiWBOperateDelegate, public RecordingLines {
 public:
  using S = std::string;
  // The 64-bit parameter holds both int32_t and uint32_t values unchanged, so -1 and 4294967295
  // stay distinct in a line.
  static S N(int64_t v) { return std::to_string(v); }
  void OnConnectFail() override { Add("OnConnectFail()"); }
  void OnLoginRep(uint16_t r) override { Add("OnLoginRep(" + N(r) + ")"); }
  void OnLogout(uint8_t r) override { Add("OnLogout(" + N(r) + ")"); }
  void OnGetDocRep() override { Add("OnGetDocRep()"); }
  void OnCloseAllWB() override { Add("OnCloseAllWB()"); }
  bool OnAddWB(uint32_t b, uint32_t u, uint32_t r, const NSStringRef& name, int32_t t) override {
    Add("OnAddWB(" + N(b) + "," + N(u) + "," + N(r) + "," + Text(name) + "," + N(t) + ")");
    return true;
  }
  void OnInitWB(uint32_t b, const std::shared_ptr<WBData>& d) override {
    // Held until the line is added, so concurrent calls store their board and write their line in
    // the same order. Each call replaces the earlier board, even with null.
    std::lock_guard<std::mutex> hold(m_keptLock);
    board = d;
    Add("OnInitWB(" + N(b) + "," + (d ? d->m_status->m_name : S("nil")) + ")");
  }
  void OnWBReady(uint32_t b) override { Add("OnWBReady(" + N(b) + ")"); }
  void OnActiveWB(uint32_t b) override { Add("OnActiveWB(" + N(b) + ")"); }
  void OnCloseWB(uint32_t b) override { Add("OnCloseWB(" + N(b) + ")"); }
  void OnSetTotalPage(uint32_t b, int32_t p) override { Add("OnSetTotalPage(" + N(b) + "," + N(p) + ")"); }
  void OnSetScrollPosition(uint32_t b, NSPoint p) override { Add("OnSetScrollPosition(" + N(b) + "," + Point(p) + ")"); }
  void OnSetWBBkColor(uint32_t b, const NSColorRef& i, const NSColorRef& c) override {
    Add("OnSetWBBkColor(" + N(b) + "," + Colour(i) + "," + Colour(c) + ")");
  }
  void OnSetCurZoom(uint32_t b, int32_t z) override { Add("OnSetCurZoom(" + N(b) + "," + N(z) + ")"); }
  void OnSetRotateAngle(uint32_t b, int32_t a) override { Add("OnSetRotateAngle(" + N(b) + "," + N(a) + ")"); }
  void OnSetCurPage(uint32_t b, int32_t p) override { Add("OnSetCurPage(" + N(b) + "," + N(p) + ")"); }
  void OnMessage(uint32_t b, int32_t p, const NSStringRef& m) override {
    Add("OnMessage(" + N(b) + "," + N(p) + "," + Text(m) + ")");
  }
  void OnAction(uint32_t b, const NSStringRef& a) override { Add("OnAction(" + N(b) + "," + Text(a) + ")"); }
  void OnSetIndicator(uint32_t b, NSPoint p) override { Add("OnSetIndicator(" + N(b) + "," + Point(p) + ")"); }
  void OnWillRecvFile(uint32_t b, const NSStringRef& f) override { Add("OnWillRecvFile(" + N(b) + "," + Text(f) + ")"); }
  void OnRecvFileProgress(uint32_t b, const NSStringRef& f, int32_t p) override {
    Add("OnRecvFileProgress(" + N(b) + "," + Text(f) + "," + N(p) + ")");
  }
  void OnRecvSubFileComplete(uint32_t b, const NSStringRef& f, int32_t i,
                             const std::shared_ptr<WBPictureGraphics>& pic) override {
    std::lock_guard<std::mutex> hold(m_keptLock);
    picture = pic;
    // A null picture and a picture with a null file name both end in nil; the picture field tells
    // them apart.
    Add("OnRecvSubFileComplete(" + N(b) + "," + Text(f) + "," + N(i) + "," + (pic ? Text(pic->m_file_name) : S("nil")) +
        ")");
  }
  void OnRecvFileComplete(uint32_t b, const NSStringRef& f) override {
    Add("OnRecvFileComplete(" + N(b) + "," + Text(f) + ")");
  }
  void OnStopRecvFile(uint32_t b, const NSStringRef& f) override { Add("OnStopRecvFile(" + N(b) + "," + Text(f) + ")"); }
  void OnCanSendFile(uint32_t b, const NSStringRef& f) override { Add("OnCanSendFile(" + N(b) + "," + Text(f) + ")"); }
  void OnSendFileProgress(uint32_t b, const NSStringRef& f, int32_t p) override {
    Add("OnSendFileProgress(" + N(b) + "," + Text(f) + "," + N(p) + ")");
  }
  void OnSendFileComplete(uint32_t b, const NSStringRef& f) override {
    Add("OnSendFileComplete(" + N(b) + "," + Text(f) + ")");
  }
  void OnWBFileConvertProgress(uint32_t b, int32_t p) override {
    Add("OnWBFileConvertProgress(" + N(b) + "," + N(p) + ")");
  }
  void OnWBFileConvertComplete(uint32_t b) override { Add("OnWBFileConvertComplete(" + N(b) + ")"); }
  void OnAddWBObject(uint32_t b, int32_t p, const std::shared_ptr<WBGraphicsObj>& o) override {
    std::lock_guard<std::mutex> hold(m_keptLock);
    // Keeps the first 64 pointers, shared rather than copied, so later changes to an object show
    // here. The line below reads through o, which must not be null.
    if (objects.size() < 64) objects.push_back(o);
    Add("OnAddWBObject(" + N(b) + "," + N(p) + "," + N(o->m_obj_type) + ":" + N(o->m_id) + ")");
  }
  void OnModifyWBObject(uint32_t b, int32_t p, const std::shared_ptr<WBGraphicsObj>& o) override {
    Add("OnModifyWBObject(" + N(b) + "," + N(p) + "," + N(o->m_obj_type) + ":" + N(o->m_id) + ")");
  }
  // Writes the line only: a removed object stays in objects, which records what was added and not
  // what the board now holds.
  void OnRemoveWBObject(uint32_t b, int32_t p, uint32_t id) override {
    Add("OnRemoveWBObject(" + N(b) + "," + N(p) + "," + N(id) + ")");
  }

  // A test holds this while reading the three fields below. It is not recursive, so the holder
  // must not call a callback that locks it, such as OnInitWB.
  std::mutex m_keptLock;
  std::shared_ptr<WBData> board;                        // guarded by m_keptLock
  std::shared_ptr<WBPictureGraphics> picture;           // guarded by m_keptLock
  std::vector<std::shared_ptr<WBGraphicsObj>> objects;  // guarded by m_keptLock
};

class RecordingConvertDelegate final : public RemoteFileConvertDelegate, public RecordingLines {
 public:
  static std::string N(int64_t v) { return std::to_string(v); }
  void OnFileUploadState(uint32_t id, uint32_t total, uint32_t sent, int32_t state) override {
    Add("OnFileUploadState(" + N(id) + "," + N(total) + "," + N(sent) + "," + N(state) + ")");
  }
  void OnFileConvertState(uint32_t id, const std::shared_ptr<FileConvertInfoObj>& info) override {
    // Null info gives nil and state -1, as in "OnFileConvertState(7,nil,-1)"; info with a null
    // guid gives nil with its own state.
    Add("OnFileConvertState(" + N(id) + "," + (info && info->guid ? info->guid->utf8() : "nil") + "," +
        N(info ? info->state : -1) + ")");
  }
  void OnFileSaveState(uint32_t id, const NSStringRef& guid, int32_t result) override {
    Add("OnFileSaveState(" + N(id) + "," + Text(guid) + "," + N(result) + ")");
  }
};

}  // namespace wbtest
