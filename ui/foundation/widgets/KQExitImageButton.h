#pragma once
// A picture button laid out as a list entry: a bold 14-point title and a 12-point detail
// line, both "42424A", 71 points in from the left; the looks of KQImageLookButton.
// Main thread only.
#include <memory>
#include <string>

#include "ui/foundation/widgets/KQImageLookButton.h"

class KQExitImageButton final : public KQImageLookButton {
 public:
  static std::shared_ptr<KQExitImageButton> make();
  static std::shared_ptr<KQExitImageButton> make(const std::string& titleKey, const std::string& detailKey,
                                                 const ImageName& imageName);
  using KQImageLookButton::KQImageLookButton;

  void setupUIWithTitle(const std::string& titleKey, const std::string& detailKey, const ImageName& imageName);
  const std::shared_ptr<KQLabel>& detailTitleLab() const { return m_detailTitleLab; }
  void setTextOffset(double offset) { setTitleOffset(NSLayoutAttribute::kCenterX, offset); }

 private:
  std::shared_ptr<KQLabel> m_detailTitleLab;
};
