#pragma once
// The option list of a question row: one EditVoteItemView per option, 40 points apart,
// reused and added or removed only at the end when the options change. The remove
// buttons show only from three options on. Holds the question's own option list.
// Main thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "ui/dataarea/votes/EditVoteItemView.h"
#include "ui/foundation/models/VoteEditorModels.h"

class EditVoteItemListView;

class EditVoteItemListViewDelegate {
 public:
  virtual ~EditVoteItemListViewDelegate() = default;
  virtual void voteItemListView(EditVoteItemListView& list, int64_t deleteItem) = 0;
};

class EditVoteItemListView final : public NSView, public EditVoteItemViewDelegate {
 public:
  // Two option rows, laid out.
  static std::shared_ptr<EditVoteItemListView> init();

  void setItems(const std::shared_ptr<VoteItemModelList>& items);
  const std::shared_ptr<VoteItemModelList>& items() const { return m_items; }
  void addItemView();
  void updateItemConstraints(size_t row);
  void updateItemListConstraints();
  void editVoteItemView(EditVoteItemView& view, const std::shared_ptr<NSButton>& deleteButton) override;

  std::vector<std::shared_ptr<EditVoteItemView>> itemList;
  std::weak_ptr<EditVoteItemListViewDelegate> delegate;

  using NSView::NSView;

 private:
  std::shared_ptr<VoteItemModelList> m_items;
};
