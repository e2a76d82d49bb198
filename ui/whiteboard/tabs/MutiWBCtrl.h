#pragma once
// What the data area calls of the multi-whiteboard controller, and the three callbacks
// by which the controller hands it whiteboard tabs. The whiteboard's other half installs
// the maker of the real controller; without one the data area has no controller and its
// whiteboard entry points only log. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class KQViewWhiteBoardItemCtrl;

class MutiWBCtrl {
 public:
  using Maker = std::function<std::shared_ptr<MutiWBCtrl>()>;
  // A board or document is to get a tab: its controller, whiteboard id, title, document
  // type and the creator's user id.
  using AddWBBlock = std::function<void(const std::shared_ptr<KQViewWhiteBoardItemCtrl>& tab, uint64_t wbId,
                                        const std::string& title, int32_t docType, uint64_t creatorId)>;
  using WBIdBlock = std::function<void(uint64_t wbId)>;

  virtual ~MutiWBCtrl() = default;

  // The installed maker's controller; nil without a maker.
  static std::shared_ptr<MutiWBCtrl> make();
  static void setMaker(Maker maker);

  virtual void init() {}
  virtual void destroy() = 0;
  virtual void languageChanged() = 0;
  virtual void cancelFileConvert(uint32_t fileId) = 0;
  // Closes the board in the core and, when this controller holds it, calls closeWBBlock
  // later on the main queue.
  virtual void closeWB(uint64_t wbId) = 0;
  // Closes the board in the core only.
  virtual void onlyCloseWB(uint64_t wbId) = 0;
  virtual void activeWB(uint64_t wbId) = 0;
  virtual void updateWBAccessMode() = 0;

  AddWBBlock addWBBlock;
  WBIdBlock activeWBBlock;
  WBIdBlock closeWBBlock;
};
