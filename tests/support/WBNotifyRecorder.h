/*
 * Turns every whiteboard callback into one line of text, the method's name and its arguments
 * separated by spaces, and keeps the lines in order of arrival. The callbacks go through Note,
 * which stores the line and the calling thread under the mutex and wakes the waiting test. A
 * second recorder does the same for file conversion, with its own mutex and lists. The readers
 * return copies, so a test can look through them while further calls come in.
 */
#pragma once
// The user interface's side of the whiteboard as a test sees it: an
// IMultiWhiteBoardNotify and an IRemoteFileConvertNotify that write down every call
// (with the thread it came on) and let the test wait for one. Calls come on the
// components' own threads; the records are guarded.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "multiwhiteboard/IMultiWhiteBoardNotify.h"
#include "multiwhiteboard/IRemoteFileConvertNotify.h"
#include "multiwhiteboard/WBData.h"
#include "multiwhiteboard/WBGraphicsObjXml.h"

namespace testsupport {

class WBNotifyRecorder final : public multiwhiteboard::IMultiWhiteBoardNotify {
 public:
  using WBPoint = multiwhiteboard::WBPoint;

  std::vector<std::string> Calls() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_calls;
  }
  // Compares the whole line, arguments included: "OnWBReady 7" is found only if the call came with
  // id 7.
  bool Has(const std::string& call) {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const std::string& c : m_calls)
      if (c == call) return true;
    return false;
  }
  // Waits until a call starting with `prefix` arrived; the first such call, or empty.
  std::string WaitFor(const std::string& prefix, int timeoutMs = 10000) {
    // Calls that came before the wait count too, since the predicate runs once before sleeping.
    // Nothing is consumed: a second wait for the same prefix returns the same first call at once.
    // A prefix also matches longer names and numbers, so "OnAddWB 1" is met by "OnAddWB 12 ..."; a
    // space at its end pins the number down.
    std::unique_lock<std::mutex> lock(m_mutex);
    std::string found;
    m_cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
      for (const std::string& c : m_calls)
        if (c.rfind(prefix, 0) == 0) {
          found = c;
          return true;
        }
      return false;
    });
    return found;
  }
  // The threads the calls came on.
  std::set<std::thread::id> Threads() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_threads;
  }
  // Pictures of OnRecvSubFileComplete, as "<page index> <GUID text>/<file name>": where
  // the file is under the whiteboard folder.
  std::vector<std::string> Pictures() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pictures;
  }

  void OnConnectFail() override { Note("OnConnectFail"); }
  void OnLoginRep(uint16_t r) override { Note("OnLoginRep", r); }
  void OnLogout(int32_t r) override { Note("OnLogout", r); }
  void OnGetDocRep() override { Note("OnGetDocRep"); }
  void OnCloseAllWB() override { Note("OnCloseAllWB"); }
  // OnAddWB(7, 12, 3, "Board", 1) is kept as "OnAddWB 7 12 3 Board 1". A null name is replaced
  // because a null char pointer must not be streamed.
  void OnAddWB(uint32_t id, uint32_t owner, uint32_t rights, const char* name, int32_t type) override {
    Note("OnAddWB", id, owner, rights, name != nullptr ? name : "(null)", type);
  }
  void OnInitWB(uint32_t id, const multiwhiteboard::WB_DATA* data) override {
    Note("OnInitWB", id, data != nullptr ? data->m_name : std::string("(null)"));
  }
  void OnWBReady(uint32_t id) override { Note("OnWBReady", id); }
  void OnActiveWB(uint32_t id) override { Note("OnActiveWB", id); }
  void OnCloseWB(uint32_t id) override { Note("OnCloseWB", id); }
  void OnSetTotalPage(uint32_t id, int32_t n) override { Note("OnSetTotalPage", id, n); }
  void OnSetScrollPosition(uint32_t id, const WBPoint& p) override { Note("OnSetScrollPosition", id, p.x, p.y); }
  void OnSetWBBkColor(uint32_t id, int32_t i, uint32_t c) override { Note("OnSetWBBkColor", id, i, c); }
  void OnSetCurZoom(uint32_t id, int32_t z) override { Note("OnSetCurZoom", id, z); }
  void OnSetRotateAngle(uint32_t id, int32_t a) override { Note("OnSetRotateAngle", id, a); }
  void OnSetCurPage(uint32_t id, int32_t p) override { Note("OnSetCurPage", id, p); }
  // The text is left out of the record; only the id and the number after it can be waited for.
  void OnMessage(uint32_t id, int32_t p, const char*) override { Note("OnMessage", id, p); }
  void OnAction(uint32_t id, const char* a) override { Note("OnAction", id, a != nullptr ? a : "(null)"); }
  void OnSetIndicator(uint32_t id, const WBPoint& p) override { Note("OnSetIndicator", id, p.x, p.y); }
  // The GUIDs of the file callbacks are not recorded, so transfers on the same whiteboard read
  // alike.
  void OnWillRecvFile(uint32_t id, const GUID*) override { Note("OnWillRecvFile", id); }
  void OnRecvFileProgress(uint32_t id, const GUID*, int32_t p) override { Note("OnRecvFileProgress", id, p); }
  void OnRecvSubFileComplete(uint32_t id, const GUID*, int32_t i, const multiwhiteboard::WBPictureGraphics* pic) override {
    {
      // The picture is stored before Note announces the call, so a test woken by
      // WaitFor("OnRecvSubFileComplete") already finds it in Pictures(). The inner block gives the
      // lock back first, because Note takes the same mutex, which is not recursive.
      std::lock_guard<std::mutex> lock(m_mutex);
      m_pictures.push_back(std::to_string(i) + " " +
                           (pic != nullptr ? multiwhiteboard::WBGuidText(pic->m_file_guid) + "/" + pic->m_file_name
                                           : std::string("(null)")));
    }
    Note("OnRecvSubFileComplete", id, i);
  }
  void OnRecvFileComplete(uint32_t id, const GUID*) override { Note("OnRecvFileComplete", id); }
  void OnStopRecvFile(uint32_t id, const GUID*) override { Note("OnStopRecvFile", id); }
  void OnCanSendFile(uint32_t id, const GUID*) override { Note("OnCanSendFile", id); }
  void OnSendFileProgress(uint32_t id, const GUID*, int32_t p) override { Note("OnSendFileProgress", id, p); }
  void OnSendFileComplete(uint32_t id, const GUID*) override { Note("OnSendFileComplete", id); }
  void OnWBFileConvertProgress(uint32_t id, int32_t p) override { Note("OnWBFileConvertProgress", id, p); }
  void OnWBFileConvertComplete(uint32_t id) override { Note("OnWBFileConvertComplete", id); }
  void OnAddWBObject(uint32_t id, int32_t p, const multiwhiteboard::WBGraphicsObj* o) override {
    // An object is recorded by its id alone, with 0 standing for a null pointer.
    Note("OnAddWBObject", id, p, o != nullptr ? o->m_id : 0);
  }
  void OnModifyWBObject(uint32_t id, int32_t p, const multiwhiteboard::WBGraphicsObj* o) override {
    Note("OnModifyWBObject", id, p, o != nullptr ? o->m_id : 0);
  }
  void OnRemoveWBObject(uint32_t id, int32_t p, uint32_t o) override { Note("OnRemoveWBObject", id, p, o); }

 private:
  template <class... T>
  void Note(const char* name, T... v) {
    // The line is built before the lock is taken, so the mutex is held only for storing it.
    // Arguments are written as a stream writes them: an 8-bit integer would come out as a
    // character, not as a number.
    std::ostringstream os;
    os << name;
    ((os << ' ' << v), ...);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.push_back(os.str());
    m_threads.insert(std::this_thread::get_id());
    // Wakes every waiter, as several threads may be waiting for different prefixes; each checks
    // the list again for its own.
    m_cv.notify_all();
  }

  std::mutex m_mutex;
  std::condition_variable m_cv;
  std::vector<std::string> m_calls;
  std::vector<std::string> m_pictures;
  std::set<std::thread::id> m_threads;
};

// The user interface's conversion adaptor as a test sees it: every state written down
// with the thread it came on.
class RemoteFileConvertRecorder final : public IRemoteFileConvertNotify {
 public:
  void OnFileUploadState(uint32_t id, uint32_t total, uint32_t sent, int32_t state) override {
    // With id 5, total 1000, sent 250 and state 1 the line is "upload 5 1000 250 1".
    Note("upload " + std::to_string(id) + " " + std::to_string(total) + " " + std::to_string(sent) + " " +
         std::to_string(state));
  }
  void OnFileConvertState(uint32_t id, const FileConvertInfo* info) override {
    // Only the status is taken from info, which is read at once and must not be null.
    Note("convert " + std::to_string(id) + " " + std::to_string(info->dwConvertStatus));
  }
  void OnFileSaveState(uint32_t id, const GUID*, int32_t result) override {
    Note("save " + std::to_string(id) + " " + std::to_string(result));
  }
  bool WaitCount(size_t n) {
    // Counts upload, convert and save lines together since the recorder was made, so n is a total
    // and not a number of new calls. False after ten seconds with fewer.
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_cv.wait_for(lock, std::chrono::seconds(10), [&] { return m_calls.size() >= n; });
  }
  std::vector<std::string> Calls() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_calls;
  }
  std::set<std::thread::id> Threads() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_threads;
  }

 private:
  void Note(const std::string& call) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.push_back(call);
    m_threads.insert(std::this_thread::get_id());
    m_cv.notify_all();
  }
  std::mutex m_mutex;
  std::condition_variable m_cv;
  std::vector<std::string> m_calls;
  std::set<std::thread::id> m_threads;
};

}  // namespace testsupport
