#pragma once
// The base row of the home window's meeting lists: a join button at the right end and a
// details button left of it. Subclasses enter their meeting and pass their row model;
// the base row enters nothing. Main thread only.
#include <functional>
#include <memory>

#include "ui/foundation/widgets/BLButton.h"
#include "ui/foundation/widgets/BLTableCellView.h"

class KQMeetingTableCellView : public BLTableCellView {
 public:
  using DetailCallBack = std::function<void(const Id& object)>;

  void setUp() override { setupUI(); }
  virtual void setupUI();
  virtual void joinBtnAction();
  virtual void detailBtnAction();
  bool performAction(const std::string& action, const Id& sender) override;

  const std::shared_ptr<BLButton>& joinBtn() const { return m_joinBtn; }
  const std::shared_ptr<BLButton>& detailBtn() const { return m_detailBtn; }
  void setDetailBtnCallBack(DetailCallBack callBack) { m_detailBtnCallBack = std::move(callBack); }
  const DetailCallBack& detailBtnCallBack() const { return m_detailBtnCallBack; }

 private:
  std::shared_ptr<BLButton> m_joinBtn, m_detailBtn;
  DetailCallBack m_detailBtnCallBack;
};
