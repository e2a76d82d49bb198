#pragma once
// A multi-whiteboard controller for the data area's tests: every call lands in the sink
// as "WB.method(arguments)", in order. The boards it holds (Hold) are closed through
// closeWBBlock on the main queue after closeWB, as the real controller does; AddBoard,
// Activate and the close callback are the three tab callbacks, fired on the main queue.
// Install() makes it the controller every data area gets. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ui/whiteboard/objects/WBGraphics.h"
#include "ui/whiteboard/tabs/MutiWBCtrl.h"

namespace testsupport {

class FakeWhiteBoardController final : public MutiWBCtrl {
 public:
  using Sink = std::function<void(const std::string& line)>;
  explicit FakeWhiteBoardController(Sink sink) : m_sink(std::move(sink)) {}

  // Every data area made from now on gets the controller `*slot` points at, made anew.
  static void Install(Sink sink, std::shared_ptr<FakeWhiteBoardController>* slot);
  static void Uninstall();

  void Hold(uint64_t wbId) { m_boards.insert(wbId); }
  // The tab callbacks, each posted to the main queue.
  void AddBoard(const std::shared_ptr<KQViewWhiteBoardItemCtrl>& tab, uint64_t wbId, const std::string& title,
                int32_t docType, uint64_t creatorId);
  void Activate(uint64_t wbId);

  void init() override { Log("init()"); }
  void destroy() override { Log("destroy()"); }
  void languageChanged() override { Log("languageChanged()"); }
  void cancelFileConvert(uint32_t fileId) override { Log("cancelFileConvert(" + std::to_string(fileId) + ")"); }
  void closeWB(uint64_t wbId) override;
  void onlyCloseWB(uint64_t wbId) override { Log("onlyCloseWB(" + std::to_string(wbId) + ")"); }
  void activeWB(uint64_t wbId) override { Log("activeWB(" + std::to_string(wbId) + ")"); }
  void updateWBAccessMode() override { ++accessModeUpdates; }
  // The openings answer `openingError` (nil by default); the board requests are logged.
  std::shared_ptr<NSError> newWBWithOperateRightsData(const std::shared_ptr<OperateRightsDataObj>& granted) override;
  std::shared_ptr<NSError> newPictureWithUserID(int32_t userId, int32_t rightsIndex, const std::string& filePath) override;
  std::shared_ptr<NSError> newDocumentWithFileListObj(const std::shared_ptr<FileListItemObj>& item, bool isLocalDocConvert,
                                                      const std::shared_ptr<OperateRightsDataObj>& granted) override;
  std::shared_ptr<NSError> convertWithFilePath(const std::string& filePath,
                                               const std::shared_ptr<OperateRightsDataObj>& granted) override;
  void setWBScale(uint64_t wbId, int32_t zoom) override;
  void setWBColor(uint64_t wbId, int32_t colorIndex) override;
  void setWBCurPage(uint64_t wbId, int32_t page) override;
  void OnUserWBMarkState(uint64_t userId, bool markState) override;

  int accessModeUpdates = 0;
  std::shared_ptr<NSError> openingError;
  // Called by newWBWithOperateRightsData after it is logged: where a test opens the board.
  std::function<void(const std::shared_ptr<OperateRightsDataObj>& granted)> onNewBoard;

 private:
  void Log(const std::string& call) { m_sink("WB." + call); }

  Sink m_sink;
  std::set<uint64_t> m_boards;
};

// A whiteboard tab with the core behind it, for page containers joined over it: each
// page's objects kept as the tab keeps them (z-index 0 first, an object with an id met
// again replaces the earlier), added objects given ids as the core gives them, and the
// current page's list handed to every joined container with reDraw after each change.
// Main thread only.
class FakeWhiteBoardTab {
 public:
  using Objects = std::vector<std::shared_ptr<WBGraphicsObj>>;
  using Redraw = std::function<bool(const Objects& objects)>;

  // A container's reDraw; it gets the current page at once.
  void Join(Redraw redraw);
  // The container callbacks: the core's answer (an id for an add), then its notice.
  void Add(int32_t page, const std::shared_ptr<WBGraphicsObj>& obj);
  void Modify(int32_t page, const std::shared_ptr<WBGraphicsObj>& obj);
  void Delete(int32_t page, uint32_t objId);
  // The core's notices: an object drawn or deleted on a page.
  void onDraw(const std::shared_ptr<WBGraphicsObj>& obj, int32_t page);
  void onDelete(uint32_t objId, int32_t page);
  // Hands the page's list to every container when it is the current one (-1: current).
  void draw(int32_t page);
  const Objects& objects(int32_t page) { return m_pages[page]; }

  int32_t curPage = 1;

 private:
  std::map<int32_t, Objects> m_pages;
  std::vector<Redraw> m_views;
  uint32_t m_nextId = 1;
};

}  // namespace testsupport
