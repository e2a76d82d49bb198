/*
 * Fills voteCellSize with one entry per question, in question order, from voteInfo and viewWidth,
 * which must both be set before updateCellHeight runs.
 */
#include "ui/dataarea/votes/ReceiveVoteCellHeight.h"

#include <algorithm>

#include "platform/appkit/NSFont.h"
#include "platform/appkit/TextSystem.h"
#include "ui/foundation/models/VoteObjects.h"

namespace {

constexpr double kHeightLimit = 1000;

}  // namespace

double ReceiveVoteCellHeight::TextHeight(const std::string& text, bool bold, double fontSize, double width) {
  if (text.empty()) return 0;
  auto font = bold ? NSFont::boldSystemFontOfSize(fontSize) : NSFont::systemFontOfSize(fontSize);
  // Keeps the wrap width at 1 or more: a view 50 wide would otherwise ask for 50 - 108 = -58.
  const NSSize size = TextSystem::current().sizeOfWrappedText(*NSString::from(text), *font, std::max(width, 1.0));
  return std::min(size.height, kHeightLimit);
}

float ReceiveVoteCellHeight::itemHeight(const std::string& text) const {
  return static_cast<float>(TextHeight(text, false, 12, viewWidth - 108) + 14);
}

void ReceiveVoteCellHeight::updateCellHeight() {
  if (!voteInfo) return;
  // Cleared before the list is checked, so a vote without questions keeps no old heights.
  voteCellSize.clear();
  if (!voteInfo->itemList) return;
  for (const Id& element : voteInfo->itemList->items()) {
    auto item = ns_cast<VoteItemObj>(element);
    auto height = std::make_shared<VoteCellHeight>();
    // An element of another type still gets an entry, 28 high, which keeps the indexes aligned. A
    // title of 17 and two option texts of 15 give 45 + 29 + 29 = 103.
    double running = (item ? TextHeight(item->content->utf8(), true, 14, viewWidth - 60) : 0) + 28;
    if (item && item->optionList)
      for (const Id& optionElement : item->optionList->items()) {
        auto option = ns_cast<VoteOptionObj>(optionElement);
        const float h = itemHeight(option ? option->text->utf8() : std::string());
        running += h;
        height->itemHeights.push_back(h);
      }
    height->cellHeight = static_cast<float>(running);
    voteCellSize.push_back(std::move(height));
  }
}
