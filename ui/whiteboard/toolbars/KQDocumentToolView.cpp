#include "ui/whiteboard/toolbars/KQDocumentToolView.h"

#include "ui/bridges/permissions/PermissionHelpers.h"
#include "ui/bridges/permissions/RolePermissionManager.h"
#include "ui/dataarea/base/KQDataAreaToolBar.h"
#include "ui/foundation/support/KQNotificationNames.h"

namespace {

constexpr double kGap = 10, kPageGap = 12, kListGap = 8;

std::shared_ptr<KQXImageButton> PageButton(const std::string& name) {
  auto button = KQXImageButton::make("", name);
  button->setImageNameWithPress(name + "_press", name + "_hot");
  button->setImageNameWithDisable(name + "_disable");
  return button;
}

}  // namespace

void KQDocumentToolView::registerWithToolBar() {
  KQDataAreaToolBar::setDocumentToolViewMaker([] { return KQBaseToolView::init<KQDocumentToolView>(); });
}

void KQDocumentToolView::setupUI() {
  ObserveToolRights();
  Observe(kNotificationFixedStateChange, &KQBaseToolView::changeFixedBtnState);
  Observe(kNotificationShowMarkBtn, static_cast<void (KQBaseToolView::*)()>(&KQDocumentToolView::changeMarkBtnState));
  ApplyLook(kWidth);
  auto self = std::static_pointer_cast<NSResponder>(shared_from_this());

  auto line1 = PlaceStopAndSwitch(kGap);
  markBtn = MakeMarkButton();
  Place(markBtn, line1, kGap, kSmallSize);
  auto line2 = makeLineView();
  Place(line2, markBtn, kGap, kLineSize);

  previousBtn = PageButton("ctrlbar_previous");
  previousBtn->setTarget(self);
  previousBtn->setAction("previousBtnAction");
  Place(previousBtn, line2, kPageGap, kPageButtonSize);
  pagePopBtn = NSPopUpButton::make();
  pagePopBtn->setMenu(NSMenu::make());  // no focus ring: the stand-in draws none
  pagePopBtn->setTarget(self);
  pagePopBtn->setAction("didChangePage:");
  Place(pagePopBtn, previousBtn, kListGap, kPageListSize);
  nextBtn = PageButton("ctrlbar_next");
  nextBtn->setTarget(self);
  nextBtn->setAction("nextBtnAction");
  Place(nextBtn, pagePopBtn, kListGap, kPageButtonSize);
  auto line3 = makeLineView();
  Place(line3, nextBtn, kPageGap, kLineSize);

  windowScaleBtn = MakeScaleButton();
  Place(windowScaleBtn, line3, kGap, kScaleSize);
  auto line4 = makeLineView();
  Place(line4, windowScaleBtn, kGap, kLineSize);

  fixedBtn = MakeFixedButton();
  Place(fixedBtn, line4, kGap, kSmallSize);
  SetPanelWidth(kWidth);
  updateUI();
}

bool KQDocumentToolView::PageRight() const {
  auto rights = RolePermissionManager::shared().shareHelper();
  return rights && rights->documentPage();
}

void KQDocumentToolView::EnablePageButton(const std::shared_ptr<KQXImageButton>& button, bool enabled) {
  button->setEnabled(enabled);
  button->setDisable(!enabled);
}

void KQDocumentToolView::updateUI() {
  auto rights = RolePermissionManager::shared().shareHelper();
  const bool mark = rights && rights->whiteBoardMark();
  markBtn->setEnabled(mark);
  markBtn->setDisable(!mark);
  setStopShareBtnHidden(!(rights && rights->closeOtherWhiteBoard()) && !LocalUserIsDataSharer());
  const bool page = PageRight();
  EnablePageButton(previousBtn, page);
  EnablePageButton(nextBtn, page);
  pagePopBtn->setEnabled(page);
  if (page) updatePageBtnEnable();
}

void KQDocumentToolView::setTotalPage(int32_t count) {
  KQBaseToolView::setTotalPage(count);
  auto menu = pagePopBtn->menu();
  menu->removeAllItems();
  auto self = std::static_pointer_cast<NSResponder>(shared_from_this());
  for (int32_t page = count; page >= 1; --page) {
    auto item = NSMenuItem::make(std::to_string(page), "didChangePageItem:");
    item->setTarget(self);
    item->setTag(page);
    item->setKeyEquivalent("");
    menu->addItem(item);
  }
  pagePopBtn->selectItem(nullptr);
  setCurrentPage(currentPage());
}

void KQDocumentToolView::setCurrentPage(int32_t page) {
  KQBaseToolView::setCurrentPage(page);
  if (pagePopBtn) pagePopBtn->selectItemWithTag(page < 2 ? 1 : page);
  updatePageBtnEnable();
}

void KQDocumentToolView::updatePageBtnEnable() {
  if (!previousBtn || !PageRight()) return;
  EnablePageButton(previousBtn, currentPage() > 1);
  EnablePageButton(nextBtn, currentPage() < totalPage());
}

void KQDocumentToolView::setScaleTitle(const std::string& title) {
  KQBaseToolView::setScaleTitle(title);
  if (windowScaleBtn && windowScaleBtn->titleLab()) windowScaleBtn->titleLab()->setText(NSString::from(title));
}

void KQDocumentToolView::changeMarkBtnState() { markBtn->setSelected(MarkToolShown()); }

void KQDocumentToolView::markBtnAction() {
  // A disabled button takes no toggle: without the marking right nothing opens.
  if (!markBtn->isEnabled()) return;
  markBtn->setSelected(!markBtn->isSelected());
  auto d = delegate();
  if (d && d->respondsTo(KQDataAreaToolBarDelegate::Method::kMark)) d->markBtnAction(markBtn->isSelected());
}

void KQDocumentToolView::previousBtnAction() {
  auto d = delegate();
  if (d && d->respondsTo(KQDataAreaToolBarDelegate::Method::kPrevious)) d->previousBtnAction();
}

void KQDocumentToolView::nextBtnAction() {
  auto d = delegate();
  if (d && d->respondsTo(KQDataAreaToolBarDelegate::Method::kNext)) d->nextBtnAction();
}

void KQDocumentToolView::windowScaleBtnAction() {
  auto d = delegate();
  if (!d || !d->respondsTo(KQDataAreaToolBarDelegate::Method::kWindowScale)) return;
  auto parent = superview();
  if (!parent) return;
  const NSRect r = convertRectToView(windowScaleBtn->frame(), parent.get());
  d->windowScaleBtnAction(r.origin.x + r.size.width * 0.5);
}

void KQDocumentToolView::didChangePageItem(const Id& sender) {
  auto d = delegate();
  auto item = ns_cast<NSMenuItem>(sender);
  if (!item || !d || !d->respondsTo(KQDataAreaToolBarDelegate::Method::kDidChangePage)) return;
  KQBaseToolView::setCurrentPage(int32_t(item->tag()));
  updatePageBtnEnable();
  d->didChangePage(item->tag());
}

bool KQDocumentToolView::performAction(const std::string& action, const Id& sender) {
  if (action == "markBtnAction") markBtnAction();
  else if (action == "previousBtnAction") previousBtnAction();
  else if (action == "nextBtnAction") nextBtnAction();
  else if (action == "windowScaleBtnAction") windowScaleBtnAction();
  else if (action == "didChangePageItem:") didChangePageItem(sender);
  else if (action == "didChangePage:") {}
  else return KQBaseToolView::performAction(action, sender);
  return true;
}
