/*
 * Joins a room, applies text edits to its whiteboard and prints what comes back. WhiteboardCommand
 * parses the options and gives JoinRoom a callback, OnBoards, which builds the two adaptors, waits
 * for the room's document, opens the optional file, then feeds the script and after it standard
 * input to Apply, line by line. Apply works on a Session holding the user id, the current board
 * and the objects sent so far. Answers come through the two printing delegates on other threads
 * while the main thread pumps its loop, so output goes through one lock and the readiness state is
 * guarded.
 */
#include "tools/uibridge/WhiteboardCommand.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Sonvix/WAVDevice/WAVDeviceModule.h"
#include "Sonvix/WRecordFile/RecordModule.h"
#include "Sonvix/WVncMP/component/VncMPModule.h"
#include "Sonvix/wmultiavmp/avmp_module.h"
#include "clientcommon/WebRequest/WebRequestModule.h"
#include "clientcommon/meetingcore/CConfDataContainer.h"
#include "clientcommon/meetingcore/IUserManager.h"
#include "clientcommon/onlinemanager/OnlineManagerModule.h"
#include "filetransfer/FileMPModule.h"
#include "filetransfer/manager/FileManagerModule.h"
#include "multiwhiteboard/WBGraphicsObj.h"
#include "multiwhiteboard/WBModule.h"
#include "platform/main_loop.h"
#include "tests/support/FakeComponents.h"
#include "tools/common/PngSize.h"
#include "tools/corecli/InputLines.h"
#include "tools/uibridge/MeetingCommand.h"
#include "ui/whiteboard/bridge/MultiWBOperateAdaptor.h"
#include "ui/whiteboard/bridge/RemoteFileConvertAdaptor.h"
#include "ui/whiteboard/objects/WBColorCoding.h"

namespace {

// Handed to JoinRoom. The file manager and whiteboard entries go with the two kit flags set in
// WhiteboardCommand, which select the real components.
constexpr ModuleFillEntry kWhiteboardModules[] = {
    &webrequest::WebRequestFillModuleTable, &onlinemanager::OnlineManagerFillModuleTable,
    &av_device::AVDeviceFillModuleTable,    &wrecordfile::RecordFillModuleTable,
    &wmultiavmp::MultiAVFillModuleTable,    &vnchost::VncMPFillModuleTable,
    &filetransfer::FileMPFillModuleTable,   &filemanager::FileManagerFillModuleTable,
    &multiwhiteboard::MultiWhiteBoardFillModuleTable,
};

// A signal handler may do very little, so it only sets this flag; the input loop in OnBoards reads
// it between turns and does the actual leaving.
volatile std::sig_atomic_t g_whiteboardStop = 0;
void WhiteboardStop(int) { g_whiteboardStop = 1; }

// Whole lines, one writer at a time: the messages come on the core's threads.
std::mutex g_printLock;
// A caller with several lines to keep together has to build them into one string first: the lock
// covers a single call, and another thread's message may land between two calls. The flush lets a
// reader on a pipe see each message at once.
void Print(const std::string& text) {
  std::lock_guard<std::mutex> hold(g_printLock);
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

// %g keeps six significant digits and drops trailing zeros: 12.50 prints as 12.5, 1234567 as
// 1.23457e+06.
std::string Num(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%g", v);
  return b;
}
// A null string prints as nil without quotes, which keeps it apart from an empty one, printed as
// "".
std::string Text(const NSStringRef& t) { return t ? "\"" + t->utf8() + "\"" : "nil"; }
std::string Colour(const NSColorRef& c) {
  if (!c) return "nil";
  char b[16];
  std::snprintf(b, sizeof b, "%06X", WBColorToCore(*c));
  return std::string("0x") + b;
}
std::string Pt(NSPoint p) { return "(" + Num(p.x) + "," + Num(p.y) + ")"; }

// Every field the object's class has, one "  name value" line each.
std::string Fields(const WBGraphicsObj& o, const std::string& indent) {
  std::string s = indent + "class " + std::string(typeid(o).name()) + "\n";
  s += indent + "m_id " + std::to_string(o.m_id) + "\n" + indent + "m_obj_type " + std::to_string(o.m_obj_type) + "\n";
  // The casts are separate tests, not an else chain, because the classes build on each other: a
  // rectangle prints the point section and then the plane section.
  if (auto* p = dynamic_cast<const WBPointGraphics*>(&o)) {
    s += indent + "m_point";
    for (const NSPoint& q : p->m_point) s += " " + Pt(q);
    s += "\n" + indent + "m_point_width " + std::to_string(p->m_point_width) + "\n";
    s += indent + "m_point_color " + Colour(p->m_point_color) + "\n";
  }
  if (auto* l = dynamic_cast<const WBLineGraphics*>(&o)) s += indent + "m_line_style " + std::to_string(l->m_line_style) + "\n";
  if (auto* p = dynamic_cast<const WBPlaneGraphics*>(&o)) {
    s += indent + "m_fill_mode " + std::to_string(p->m_fill_mode) + "\n";
    s += indent + "m_brush_color " + Colour(p->m_brush_color) + "\n";
    s += indent + "m_brush_style " + std::to_string(p->m_brush_style) + "\n";
  }
  if (auto* t = dynamic_cast<const WBTextGraphics*>(&o)) {
    s += indent + "m_text " + Text(t->m_text) + "\n" + indent + "m_text_color " + Colour(t->m_text_color) + "\n";
    s += indent + "m_text_font " + (t->m_text_font ? "\"" + t->m_text_font->fontName() + "\" " + Num(t->m_text_font->pointSize()) : "nil") + "\n";
    s += indent + "m_fontSize " + Num(t->m_fontSize) + "\n";
  }
  if (auto* p = dynamic_cast<const WBPictureGraphics*>(&o)) {
    s += indent + "m_file_guid " + Text(p->m_file_guid) + "\n" + indent + "m_file_name " + Text(p->m_file_name) + "\n";
    s += indent + "m_file_stream_pos " + std::to_string(p->m_file_stream_pos) + "\n";
    s += indent + "m_file_stream_length " + std::to_string(p->m_file_stream_length) + "\n";
  }
  return s;
}

// Called on the core's threads while the main thread polls Ready and Joined, hence the lock around
// the set and the atomic flag. Everything else is formatted from the arguments and kept nowhere.
class PrintingBoardDelegate final : public MultiWBOperateDelegate {
 public:
  using S = std::string;
  static S N(int64_t v) { return std::to_string(v); }
  void Line(const S& s) { Print(s + "\n"); }
  // Ids are added by OnWBReady and not taken out by OnCloseWB, so this answers whether the board
  // has ever become ready, not whether it is still open.
  bool Ready(uint32_t board) {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_ready.count(board) != 0;
  }

  void OnConnectFail() override { Line("OnConnectFail"); }
  void OnLoginRep(uint16_t r) override { Line("OnLoginRep " + N(r)); }
  void OnLogout(uint8_t r) override { Line("OnLogout " + N(r)); }
  void OnGetDocRep() override {
    // Set before the line is printed, so the main thread may go on, and even print, ahead of the
    // "OnGetDocRep" line.
    m_joined = true;
    Line("OnGetDocRep");
  }
  // The room's document has come: edits made now are shared.
  bool Joined() const { return m_joined; }
  void OnCloseAllWB() override { Line("OnCloseAllWB"); }
  bool OnAddWB(uint32_t b, uint32_t u, uint32_t r, const NSStringRef& name, int32_t t) override {
    Line("OnAddWB " + N(b) + " user " + N(u) + " rights " + N(r) + " name " + Text(name) + " type " + N(t));
    return true;
  }
  // Needs a board whose m_status and m_document are both set. The status, the document, its pages
  // and their objects are gathered into one string and printed in one call, so messages from other
  // threads can't split the dump.
  void OnInitWB(uint32_t b, const std::shared_ptr<WBData>& d) override {
    const WBStatusData& st = *d->m_status;
    const WBDocData& doc = *d->m_document;
    S s = "OnInitWB " + N(b) + "\n  m_page " + N(st.m_page) + "\n  m_userId " + N(st.m_userId) + "\n  m_rightsIndex " +
          N(st.m_rightsIndex) + "\n  m_zoom " + N(st.m_zoom) + "\n  m_rotationangle " + N(st.m_rotationangle) +
          "\n  m_bkcolor_index " + N(st.m_bkcolor_index) + "\n  m_bkcolor " + N(st.m_bkcolor) + "\n  m_indicator_point " +
          Pt(st.m_indicator_point) + "\n  m_lefttop_position " + Pt(st.m_lefttop_position) + "\n  m_name \"" + st.m_name +
          "\"\n  m_page_count " + N(doc.m_page_count) + "\n  m_page_size " + Num(doc.m_page_size.width) + "x" +
          Num(doc.m_page_size.height) + "\n  m_doc_type " + N(doc.m_doc_type) + "\n  m_file_guid " + doc.m_file_guid +
          "\n  m_file_name \"" + doc.m_file_name + "\"\n";
    for (const auto& page : doc.m_page_vector) {
      s += "  page " + N(page->m_page_index) + " " + Num(page->m_page_size.width) + "x" + Num(page->m_page_size.height) +
           " objects " + N(int64_t(page->m_graphicsobj_list.size())) + "\n";
      for (const auto& o : page->m_graphicsobj_list) s += Fields(*o, "    ");
    }
    Print(s);
  }
  void OnWBReady(uint32_t b) override {
    {
      // The inner block releases m_lock before printing, so a slow write to the output doesn't
      // hold up Ready on the main thread.
      std::lock_guard<std::mutex> hold(m_lock);
      m_ready.insert(b);
    }
    Line("OnWBReady " + N(b));
  }
  void OnActiveWB(uint32_t b) override { Line("OnActiveWB " + N(b)); }
  void OnCloseWB(uint32_t b) override { Line("OnCloseWB " + N(b)); }
  void OnSetTotalPage(uint32_t b, int32_t p) override { Line("OnSetTotalPage " + N(b) + " " + N(p)); }
  void OnSetScrollPosition(uint32_t b, NSPoint p) override { Line("OnSetScrollPosition " + N(b) + " " + Pt(p)); }
  void OnSetWBBkColor(uint32_t b, const NSColorRef& i, const NSColorRef& c) override {
    Line("OnSetWBBkColor " + N(b) + " " + Colour(i) + " " + Colour(c));
  }
  void OnSetCurZoom(uint32_t b, int32_t z) override { Line("OnSetCurZoom " + N(b) + " " + N(z)); }
  void OnSetRotateAngle(uint32_t b, int32_t a) override { Line("OnSetRotateAngle " + N(b) + " " + N(a)); }
  void OnSetCurPage(uint32_t b, int32_t p) override { Line("OnSetCurPage " + N(b) + " " + N(p)); }
  void OnMessage(uint32_t b, int32_t p, const NSStringRef& m) override {
    Line("OnMessage " + N(b) + " " + N(p) + " " + Text(m));
  }
  void OnAction(uint32_t b, const NSStringRef& a) override { Line("OnAction " + N(b) + " " + Text(a)); }
  void OnSetIndicator(uint32_t b, NSPoint p) override { Line("OnSetIndicator " + N(b) + " " + Pt(p)); }
  void OnWillRecvFile(uint32_t b, const NSStringRef& f) override { Line("OnWillRecvFile " + N(b) + " " + Text(f)); }
  void OnRecvFileProgress(uint32_t b, const NSStringRef& f, int32_t p) override {
    Line("OnRecvFileProgress " + N(b) + " " + Text(f) + " " + N(p));
  }
  void OnRecvSubFileComplete(uint32_t b, const NSStringRef& f, int32_t i,
                             const std::shared_ptr<WBPictureGraphics>& pic) override {
    Print("OnRecvSubFileComplete " + N(b) + " " + Text(f) + " " + N(i) + "\n" + Fields(*pic, "  "));
  }
  void OnRecvFileComplete(uint32_t b, const NSStringRef& f) override { Line("OnRecvFileComplete " + N(b) + " " + Text(f)); }
  void OnStopRecvFile(uint32_t b, const NSStringRef& f) override { Line("OnStopRecvFile " + N(b) + " " + Text(f)); }
  void OnCanSendFile(uint32_t b, const NSStringRef& f) override { Line("OnCanSendFile " + N(b) + " " + Text(f)); }
  void OnSendFileProgress(uint32_t b, const NSStringRef& f, int32_t p) override {
    Line("OnSendFileProgress " + N(b) + " " + Text(f) + " " + N(p));
  }
  void OnSendFileComplete(uint32_t b, const NSStringRef& f) override { Line("OnSendFileComplete " + N(b) + " " + Text(f)); }
  void OnWBFileConvertProgress(uint32_t b, int32_t p) override { Line("OnWBFileConvertProgress " + N(b) + " " + N(p)); }
  void OnWBFileConvertComplete(uint32_t b) override { Line("OnWBFileConvertComplete " + N(b)); }
  void OnAddWBObject(uint32_t b, int32_t p, const std::shared_ptr<WBGraphicsObj>& o) override {
    Print("OnAddWBObject " + N(b) + " " + N(p) + "\n" + Fields(*o, "  "));
  }
  void OnModifyWBObject(uint32_t b, int32_t p, const std::shared_ptr<WBGraphicsObj>& o) override {
    Print("OnModifyWBObject " + N(b) + " " + N(p) + "\n" + Fields(*o, "  "));
  }
  void OnRemoveWBObject(uint32_t b, int32_t p, uint32_t id) override {
    Line("OnRemoveWBObject " + N(b) + " " + N(p) + " " + N(id));
  }

 private:
  std::mutex m_lock;
  std::set<uint32_t> m_ready;  // guarded by m_lock
  std::atomic<bool> m_joined{false};
};

// Keeps no state, so it needs no lock beyond the one in Print; a conversion's many fields still go
// out as one block.
class PrintingConvertDelegate final : public RemoteFileConvertDelegate {
 public:
  static std::string N(int64_t v) { return std::to_string(v); }
  void OnFileUploadState(uint32_t id, uint32_t total, uint32_t sent, int32_t state) override {
    Print("OnFileUploadState " + N(id) + " " + N(total) + " " + N(sent) + " " + N(state) + "\n");
  }
  void OnFileConvertState(uint32_t id, const std::shared_ptr<FileConvertInfoObj>& i) override {
    Print("OnFileConvertState " + N(id) + "\n  guid " + Text(i->guid) + "\n  state " + N(i->state) + "\n  remainTime " +
          N(i->remainTime) + "\n  fileSize " + N(i->fileSize) + "\n  subFileCount " + N(i->subFileCount) + "\n  width " +
          N(i->width) + "\n  height " + N(i->height) + "\n  fileExtension " + Text(i->fileExtension) + "\n  checkCode " +
          N(i->checkCode) + "\n  queueFiles " + N(i->queueFiles) + "\n  fileServerAppid " + N(i->fileServerAppid) +
          "\n  fileUrl " + Text(i->fileUrl) + "\n  serverAddr " + Text(i->serverAddr) + "\n");
  }
  void OnFileSaveState(uint32_t id, const NSStringRef& guid, int32_t result) override {
    Print("OnFileSaveState " + N(id) + " " + Text(guid) + " " + N(result) + "\n");
  }
};

// Pumps the main loop in short turns until done: the core's notices come on its own
// threads and wake no main-loop wait.
bool WaitFor(const std::function<bool()>& done, int timeoutMs) {
  // The condition is tested before the time limit, so one already true returns without pumping,
  // and one that turns true in the last turn still counts. Time is counted in turns of 20 rather
  // than read from a clock: a limit of 10000 allows 500 turns.
  for (int waited = 0; !done(); waited += 20) {
    if (waited >= timeoutMs) return false;
    platform::ProcessMainLoop().PumpFor(20);
  }
  return true;
}

// Gives a new, empty object for each call, or null for an unknown verb, which Apply reports as an
// unreadable line. A new kind has to derive from WBPointGraphics, because Apply writes the
// coordinates through that class.
std::shared_ptr<WBGraphicsObj> Make(const std::string& verb) {
  static const std::map<std::string, std::function<std::shared_ptr<WBGraphicsObj>()>> kinds = {
      {"line", [] { return std::make_shared<WBBeeLineGraphics>(); }},
      {"arrow", [] { return std::make_shared<WBArrowGraphics>(); }},
      {"pencil", [] { return std::make_shared<WBPencilGraphics>(); }},
      {"mask", [] { return std::make_shared<WBMaskPencilGraphics>(); }},
      {"rect", [] { return std::make_shared<WBRectGraphics>(); }},
      {"roundrect", [] { return std::make_shared<WBRoundRectGraphics>(); }},
      {"ellipse", [] { return std::make_shared<WBEllipseGraphics>(); }},
      {"text", [] { return std::make_shared<WBTextGraphics>(); }},
      {"hand", [] { return std::make_shared<WBHandGraphics>(); }},
      {"picture", [] { return std::make_shared<WBPictureGraphics>(); }},
  };
  auto it = kinds.find(verb);
  return it == kinds.end() ? nullptr : it->second();
}

// The core makes the handle points from two opposite corners in its own types; they are copied
// into the NSPoint form that m_point takes.
std::vector<NSPoint> Handles(int x1, int y1, int x2, int y2) {
  std::vector<NSPoint> points;
  for (const auto& p : multiwhiteboard::MakePlaneHandles(x1, y1, x2, y2)) points.push_back({double(p.x), double(p.y)});
  return points;
}

// Borrows the adaptors and the delegate from OnBoards, so it must not outlive them. A current of 0
// means that no board is open for edits yet. The added list is in sending order, newest last,
// which is what delete and modify search by.
struct Session {
  MultiWBOperateAdaptor& board;
  RemoteFileConvertAdaptor& converter;
  PrintingBoardDelegate& delegate;
  uint32_t self = 0;
  uint32_t current = 0;
  std::vector<std::shared_ptr<WBGraphicsObj>> added;
};

// One edit; false for a line it cannot read.
bool Apply(Session& s, const std::string& line) {
  std::istringstream in(line);
  std::string verb;
  in >> verb;
  if (verb.empty() || verb[0] == '#') return true;
  if (verb == "blank") {
    std::string name;
    // Takes the whole rest of the line, so names may hold spaces: "blank Plan A" opens "Plan A".
    // With nothing after the verb the name stays empty and the line is refused.
    std::getline(in >> std::ws, name);
    if (name.empty()) return false;
    const uint32_t id = s.board.openWithUserID(int32_t(s.self), 0, NSString::from(name).get(), NSSize{}, 0);
    Print("open " + std::to_string(id) + "\n");
    // Ids 0 and 1 count as a failed open, as they do for the --open file in OnBoards.
    if (id <= 1) return false;
    s.current = id;
    return WaitFor([&] { return s.delegate.Ready(id); }, 10000);
  }
  // Stands before the check for a current board because a conversion needs none. It doesn't wait:
  // progress shows up later through PrintingConvertDelegate.
  if (verb == "convert") {
    std::string path;
    std::getline(in >> std::ws, path);
    Print("convert " + std::to_string(s.converter.convertWithParentGuid(nullptr, NSString::from(path).get())) + "\n");
    return true;
  }
  if (s.current == 0) return false;
  if (verb == "close") {
    s.board.close(s.current);
    return true;
  }
  int32_t page = 0;
  // Every edit from here on starts with a page number, so it is read once for all of them; for
  // "page" it is itself the argument.
  if (!(in >> page)) return false;
  if (verb == "page") {
    s.board.setCurPage(s.current, page);
    return true;
  }
  if (verb == "delete") {
    // The list doesn't record pages, so the page on the line is the one sent with the object's id.
    // Dropping the entry makes the object before it the target of the next delete.
    if (s.added.empty()) return false;
    s.board.delObject(s.current, page, s.added.back()->m_id);
    s.added.pop_back();
    return true;
  }
  if (verb == "modify") {
    int x1, y1, x2, y2;
    if (!(in >> x1 >> y1 >> x2 >> y2)) return false;
    std::string kind;
    in >> kind;
    // Turns the optional kind into its m_obj_type, with 0 for "any of the three". A word that is
    // given but unknown also yields 0, so the next line refuses it.
    const int64_t only = kind == "rect" ? 5 : kind == "roundrect" ? 6 : kind == "ellipse" ? 7 : 0;
    if (!kind.empty() && only == 0) return false;
    // Searches from the newest object back. After a rect, an ellipse and a line, a plain "modify"
    // skips the line and changes the ellipse, while "modify ... rect" goes on to the rectangle.
    // Other plane objects fall outside types 5 to 7 and are passed over.
    for (auto it = s.added.rbegin(); it != s.added.rend(); ++it) {
      auto* plane = dynamic_cast<WBPlaneGraphics*>(it->get());
      if (plane && plane->m_obj_type >= 5 && plane->m_obj_type <= 7 && (only == 0 || plane->m_obj_type == only)) {
        plane->m_point = Handles(x1, y1, x2, y2);
        s.board.modifyObject(s.current, page, plane);
        Print("modified " + std::to_string(plane->m_id) + "\n");
        return true;
      }
    }
    return false;
  }
  auto object = Make(verb);
  if (!object) return false;
  auto* points = dynamic_cast<WBPointGraphics*>(object.get());
  // Plane objects, lines and arrows take exactly two corners. Planes expand them to handles, while
  // a line keeps its two end points. The other kinds take as many points as the line holds.
  if (dynamic_cast<WBPlaneGraphics*>(object.get()) || verb == "line" || verb == "arrow") {
    int x1, y1, x2, y2;
    if (!(in >> x1 >> y1 >> x2 >> y2)) return false;
    points->m_point = dynamic_cast<WBPlaneGraphics*>(object.get())
                          ? Handles(x1, y1, x2, y2)
                          : std::vector<NSPoint>{{double(x1), double(y1)}, {double(x2), double(y2)}};
    // The remainder, spaces included, is the text or the picture's name; for the other shapes it
    // is ignored.
    std::string rest;
    std::getline(in >> std::ws, rest);
    if (auto* text = dynamic_cast<WBTextGraphics*>(object.get())) text->m_text = NSString::from(rest);
    if (auto* picture = dynamic_cast<WBPictureGraphics*>(object.get())) picture->m_file_name = NSString::from(rest);
  } else {
    double x, y;
    while (in >> x >> y) points->m_point.push_back({x, y});
    if (points->m_point.empty()) return false;
  }
  s.board.addObject(s.current, page, object.get());
  Print("sent " + verb + " " + std::to_string(object->m_id) + "\n");
  // Kept so that later edits can reach the object's id and, for modify, change its points and send
  // it again.
  s.added.push_back(object);
  return true;
}

int OnBoards(CConfDataContainer& container, const std::map<std::string, std::string>& options) {
  // The script is read whole before the adaptors exist, so a file that can't be opened ends the
  // command before any whiteboard work starts.
  std::vector<std::string> script;
  if (auto it = options.find("script"); it != options.end()) {
    std::ifstream in(it->second);
    if (!in) {
      Print("FAIL script " + it->second + "\n");
      return 1;
    }
    for (std::string line; std::getline(in, line);) script.push_back(line);
  }
  auto delegate = std::make_shared<PrintingBoardDelegate>();
  auto converts = std::make_shared<PrintingConvertDelegate>();
  int result = 0;
  {
    MultiWBOperateAdaptor board(delegate);
    RemoteFileConvertAdaptor converter(converts);
    IUserManager* users = container.GetUserManager();
    Session session{board, converter, *delegate, 0, 0, {}};
    // The whiteboard may know the user by another id than the container does, so the user
    // manager's is preferred, and both are printed for comparison.
    session.self = users ? users->GetLocalUserID() : container.GetLocalUserID();
    // Every right, as a participant holding the data role has.
    board.setAccessMode(0xFFFF);
    Print("in the meeting as user " + std::to_string(container.GetLocalUserID()) + "\n");
    Print("whiteboard as user " + std::to_string(session.self) + "\n");
    if (!WaitFor([&] { return delegate->Joined(); }, 15000)) {
      Print("FAIL the room's document did not come\n");
      // A missing document marks the run as failed but doesn't end it; the file, the script and
      // the input are still tried.
      result = 1;
    }
    if (auto it = options.find("open"); it != options.end()) {
      // A PNG opens as a picture board of its size; any other path by the core's rule.
      uint32_t size[2] = {};
      uint32_t length = 0;
      const bool picture = tools::PngSize(it->second, size, &length);
      // For a PNG of 800 by 600 this passes that size and the length PngSize filled in; for other
      // files the length is 0.
      const uint32_t id = board.openWithUserID(int32_t(session.self), 0, NSString::from(it->second).get(),
                                               NSSize{double(size[0]), double(size[1])}, picture ? length : 0);
      Print("open " + std::to_string(id) + "\n");
      if (id > 1 && WaitFor([&] { return delegate->Ready(id); }, 10000)) {
        // The board becomes the target of edits only once its ready notice has come. After a
        // failure current stays 0, so page edits are refused until a "blank" line opens a board.
        session.current = id;
      } else {
        Print("FAIL open " + it->second + "\n");
        result = 1;
      }
    }
    for (const std::string& line : script) {
      if (Apply(session, line)) continue;
      Print("FAIL edit " + line + "\n");
      result = 1;
    }
    // Installed before the input loop, so that either signal ends the loop and the closing calls
    // below it still run.
    std::signal(SIGTERM, WhiteboardStop);
    std::signal(SIGINT, WhiteboardStop);
    InputLines input;
    platform::MainLoop& loop = platform::ProcessMainLoop();
    bool leaving = false;
    while (!g_whiteboardStop && !leaving) {
      loop.PumpFor(50);
      std::string line;
      bool ended = false;
      // Takes all waiting lines in one turn. "leave" stops at once, without applying the lines
      // behind it, and an unreadable line is reported but doesn't end the session.
      while (!leaving && input.Take(&line, &ended)) {
        if (line == "leave") {
          leaving = true;
        } else if (!Apply(session, line)) {
          Print("FAIL edit " + line + "\n");
          result = 1;
        }
      }
      // Looked at after the inner loop, so lines that came together with the end of the input are
      // applied first.
      if (ended) leaving = true;
    }
    board.Destroy();
    converter.destory();
  }
  // Runs what is still queued on the main loop after the adaptors are gone. The delegates are
  // declared outside the inner block and so are still alive here.
  platform::ProcessMainLoop().RunUntilIdle();
  Print("left the whiteboard\n");
  return result;
}

}  // namespace

int WhiteboardCommand(int argc, char** argv) {
  std::map<std::string, std::string> options;
  if (!ReadRoomOptions(argc, argv, &options)) {
    std::fprintf(stderr, "usage: uibridge whiteboard --link L --room R --user U [--script edits.txt] [--open FILE]\n");
    return 2;
  }
  // The last lambda holds options by reference, so OnBoards has to run before JoinRoom returns.
  return JoinRoom(
      options, kWhiteboardModules,
      [](testsupport::FakeComponents& kit) {
        kit.realWhiteBoard = true;
        kit.realFileManager = true;
      },
      [&options](CConfDataContainer& container) { return OnBoards(container, options); });
}
