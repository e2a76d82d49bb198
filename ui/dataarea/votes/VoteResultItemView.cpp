#include "ui/dataarea/votes/VoteResultItemView.h"

#include <cmath>
#include <cstdio>

#include "platform/appkit/NSImage.h"
#include "ui/dataarea/votes/VoteItemView.h"
#include "ui/dataarea/votes/VoteViewLook.h"

std::shared_ptr<VoteResultItemView> VoteResultItemView::make() {
  auto view = std::make_shared<VoteResultItemView>(NSMakeRect(0, 0, 600, kHeight));
  view->SetupUI();
  return view;
}

std::string VoteResultItemView::ScaleText(int64_t count, double percent) {
  char text[64];
  std::snprintf(text, sizeof text, "%lu(%.0f%%)", static_cast<unsigned long>(count), 100 * percent);
  return text;
}

std::string VoteResultItemView::BarImageName(int64_t index) {
  const int64_t cycle = index < 0 ? 0 : index % 4;
  return "vote_result_capacity_prog" + std::to_string(cycle + 1);
}

void VoteResultItemView::SetupUI() {
  auto self = std::static_pointer_cast<VoteResultItemView>(shared_from_this());
  numberLabel = votelook::Label("");
  scaleLabel = votelook::Label("");
  defaultImageView = NSImageView::make();
  defaultImageView->setImage(NSImage::imageNamed("vote_result_capacity_bg"));
  defaultImageView->setImageScaling(NSImageScaling::kAxesIndependently);
  actualImageView = NSImageView::make();
  actualImageView->setImageScaling(NSImageScaling::kAxesIndependently);
  for (const auto& part : std::initializer_list<std::shared_ptr<NSView>>{numberLabel, defaultImageView, actualImageView,
                                                                         scaleLabel})
    addSubview(part);
  ConstraintMaker::make(numberLabel, [&](ConstraintMaker& make) {
    make.centerY().equalTo(self);
    make.left().equalTo(self).offset(40);
    make.width().equalToConstant(18);
    make.height().equalToConstant(16);
  });
  ConstraintMaker::make(defaultImageView, [&](ConstraintMaker& make) {
    make.centerY().equalTo(self);
    make.left().equalTo(self).offset(66);
    make.right().equalTo(self).offset(-114);
    make.height().equalToConstant(8);
  });
  ConstraintMaker::make(actualImageView, [&](ConstraintMaker& make) {
    make.centerY().equalTo(self);
    make.left().equalTo(defaultImageView);
    make.height().equalTo(defaultImageView);
  });
  ConstraintMaker::make(scaleLabel, [&](ConstraintMaker& make) {
    make.centerY().equalTo(self);
    make.left().equalTo(defaultImageView, NSLayoutAttribute::kRight).offset(8);
    make.right().equalTo(self).offset(-40);
    make.height().equalToConstant(16);
  });
  setPercent(0);
}

void VoteResultItemView::setIndex(int64_t index) {
  m_index = index;
  const std::string letter = VoteItemView::Letter(index);
  numberLabel->setStringValue(letter.empty() ? std::string() : letter + ".");
  actualImageView->setImage(NSImage::imageNamed(BarImageName(index)));
}

void VoteResultItemView::setPercent(double percent) {
  // A share from outside is kept within the track.
  m_percent = std::isfinite(percent) ? std::fmin(std::fmax(percent, 0.0), 1.0) : 0.0;
  scaleLabel->setStringValue(ScaleText(m_selectUserCount, m_percent));
  auto self = std::static_pointer_cast<VoteResultItemView>(shared_from_this());
  if (acturalImageWidthConstraint) removeConstraint(acturalImageWidthConstraint.get());
  auto made = ConstraintMaker::make(actualImageView, [&](ConstraintMaker& make) {
    make.width().equalTo(defaultImageView).multipliedBy(m_percent);
  });
  acturalImageWidthConstraint = made.empty() ? nullptr : made.front();
}
