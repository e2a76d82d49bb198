#pragma once
// A multi-whiteboard controller for the data area's tests: every call lands in the sink
// as "WB.method(arguments)", in order. The boards it holds (Hold) are closed through
// closeWBBlock on the main queue after closeWB, as the real controller does; AddBoard,
// Activate and the close callback are the three tab callbacks, fired on the main queue.
// Install() makes it the controller every data area gets. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "ui/whiteboard/tabs/MutiWBCtrl.h"

namespace testsupport {

class FakeWhiteBoardController final : public MutiWBCtrl, public std::enable_shared_from_this<FakeWhiteBoardController> {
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

  int accessModeUpdates = 0;

 private:
  void Log(const std::string& call) { m_sink("WB." + call); }

  Sink m_sink;
  std::set<uint64_t> m_boards;
};

}  // namespace testsupport
