#pragma once
// One thumbnail of the share switcher: the tab's picture by data type (a whiteboard
// holding a file shows the document picture), its name truncated at the tail, the
// selection frame of the tab shown last and a close button. A click on the thumbnail
// runs clickedBlock; the close button runs closeBtnClickedBlock. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/appkit/NSCollectionView.h"
#include "platform/appkit/NSImageView.h"
#include "platform/appkit/NSTextField.h"
#include "ui/foundation/widgets/KQXImageButton.h"

class KQSwitchShareItem final : public NSCollectionViewItem {
 public:
  static constexpr NSSize kSize{180, 130};
  using ItemBlock = std::function<void(const std::shared_ptr<KQSwitchShareItem>& item)>;

  // The picture of a data type; empty for a type without one.
  static std::string thumbnailName(int32_t dataType, bool isFile);

  void setSwitchShareType(int32_t type);
  int32_t switchShareType() const { return m_type; }
  void setShareName(const std::string& name);
  const std::string& shareName() const { return m_name; }
  void setIsSelected(bool selected);
  bool isSelected() const { return m_selected; }
  void setIsCloseBtnHidden(bool hidden);
  bool isCloseBtnHidden() const { return m_closeHidden; }
  void setIsFile(bool isFile);
  bool isFile() const { return m_isFile; }
  // The picture shown, by name; empty for none.
  std::string pictureName() const { return thumbnailName(m_type, m_isFile); }
  void onCloseBtnClicked();
  void clicked();
  bool performAction(const std::string& action, const Id& sender) override;

  ItemBlock closeBtnClickedBlock, clickedBlock;
  std::weak_ptr<KQXImageButton> closeBtn;
  std::weak_ptr<NSImageView> defaultImageView, selectedImageView;
  std::weak_ptr<NSTextField> shareNameLabel;

 protected:
  void loadView() override;

 private:
  void ShowPicture();

  int32_t m_type = 0;
  std::string m_name;
  bool m_selected = false, m_closeHidden = false, m_isFile = false;
};
