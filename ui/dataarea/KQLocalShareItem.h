#pragma once
// One choice of the share window's local tab: its picture and title, and the selection
// frame. A mouse-down passes on first (it selects the choice); a double click at full
// pressure then runs doubleClickedBlock. Main thread only.
#include <functional>
#include <memory>
#include <string>

#include "platform/appkit/NSCollectionView.h"
#include "platform/appkit/NSImageView.h"
#include "platform/appkit/NSTextField.h"

class KQLocalShareItem final : public NSCollectionViewItem {
 public:
  static constexpr NSSize kSize{180, 130};
  using ItemBlock = std::function<void(const std::shared_ptr<KQLocalShareItem>& item)>;

  void setDefaultImageName(const std::string& name);
  const std::string& defaultImageName() const { return m_imageName; }
  // The text of the key.
  void setShareTypeStr(const std::string& key);
  const std::string& shareTypeStr() const { return m_typeKey; }
  void setIsSelected(bool selected);
  bool isSelected() const { return m_selected; }
  void mouseDown(const NSEvent& event) override;

  ItemBlock doubleClickedBlock;
  // Where a mouse-down goes first: the choice's selection.
  ItemBlock clickedBlock;
  std::weak_ptr<NSImageView> defaultImageView, selectedImageView;
  std::weak_ptr<NSTextField> shareTypeLabel;

 protected:
  void loadView() override;

 private:
  std::string m_imageName, m_typeKey;
  bool m_selected = false;
};
