#include "ui/bridges/conversions/VoteConversions.h"

#include "ui/bridges/conversions/ConversionText.h"

namespace {

// The object's list, made anew when it has none, emptied so a second conversion into
// the same object does not double it.
NSMutableArray* EmptiedList(std::shared_ptr<NSMutableArray>& list) {
  if (!list) list = NSMutableArray::make();
  list->removeAllObjects();
  return list.get();
}

}  // namespace

bool VoteOptionToVoteOptionObj(const CVoteOption& option, VoteOptionObj* object) {
  if (!object) return false;
  TextToProperty(option.strText, object->text);
  object->selectUserCount = int32_t(option.dwCount);
  return true;
}

bool VoteOptionObjToVoteOption(const VoteOptionObj* object, CVoteOption& option) {
  if (!object) return false;
  PropertyToText(object->text, option.strText);
  option.dwCount = uint32_t(object->selectUserCount);
  return true;
}

bool VoteItemToVoteItemObj(const CVoteItem& item, VoteItemObj* object) {
  if (!object) return false;
  object->type = int32_t(item.dwType);
  TextToProperty(item.strContent, object->content);
  NSMutableArray* options = EmptiedList(object->optionList);
  for (const CVoteOption& option : item.lsOption) {
    auto entry = std::make_shared<VoteOptionObj>();
    VoteOptionToVoteOptionObj(option, entry.get());
    options->addObject(std::move(entry));
  }
  return true;
}

bool VoteItemObjToVoteItem(const VoteItemObj* object, CVoteItem& item) {
  if (!object) return false;
  item.dwType = uint32_t(object->type);
  PropertyToText(object->content, item.strContent);
  if (object->optionList) {
    for (const Id& element : object->optionList->items()) {
      CVoteOption option;
      if (VoteOptionObjToVoteOption(ns_cast<VoteOptionObj>(element).get(), option))
        item.lsOption.push_back(std::move(option));
    }
  }
  return true;
}

bool VoteInfoToVoteInfoObj(const CVoteInfo& vote, VoteInfoObj* object) {
  if (!object) return false;
  object->allUserCount = vote.dwUserCount;
  object->creatorID = vote.dwCreator;
  object->voteID = vote.dwVoteID;
  TextToProperty(vote.strName, object->name);
  TextToProperty(vote.strDesc, object->desc);
  object->dura = vote.dwDuration;
  object->isRememberNameVote = int8_t(vote.bRemember);
  NSMutableArray* items = EmptiedList(object->itemList);
  for (const CVoteItem& item : vote.lsItem) {
    auto entry = std::make_shared<VoteItemObj>();
    VoteItemToVoteItemObj(item, entry.get());
    items->addObject(std::move(entry));
  }
  return true;
}

bool VoteInfoObjToVoteInfo(const VoteInfoObj* object, CVoteInfo& vote) {
  if (!object) return false;
  vote.dwCreator = uint32_t(object->creatorID);
  vote.dwVoteID = uint32_t(object->voteID);
  PropertyToText(object->name, vote.strName);
  PropertyToText(object->desc, vote.strDesc);
  vote.dwDuration = uint32_t(object->dura);
  vote.bRemember = uint8_t(object->isRememberNameVote);
  if (object->itemList) {
    for (const Id& element : object->itemList->items()) {
      CVoteItem item;
      if (VoteItemObjToVoteItem(ns_cast<VoteItemObj>(element).get(), item)) vote.lsItem.push_back(std::move(item));
    }
  }
  return true;
}

bool VoteResultItemToVoteResultItemObj(const VoteAnswer& answer, VoteResultItemObj* object) {
  if (!object) return false;
  object->itemIndex = answer.nItem;
  NSMutableArray* chosen = EmptiedList(object->itemSelectList);
  for (int32_t index : answer.lsSel) chosen->addObject(NSNumber::numberWithInteger(index));
  return true;
}

bool VoteResultItemObjToVoteResultItem(const VoteResultItemObj* object, VoteAnswer& answer) {
  if (!object) return false;
  answer.nItem = int32_t(object->itemIndex);
  if (object->itemSelectList) {
    for (const Id& element : object->itemSelectList->items())
      if (auto number = ns_cast<NSNumber>(element)) answer.lsSel.push_back(int32_t(number->integerValue()));
  }
  return true;
}

bool VoteResultListToNSArray(const std::vector<VoteAnswer>& answers, NSMutableArray* array) {
  if (!array) return false;
  array->removeAllObjects();
  for (const VoteAnswer& answer : answers) {
    auto entry = std::make_shared<VoteResultItemObj>();
    VoteResultItemToVoteResultItemObj(answer, entry.get());
    array->addObject(std::move(entry));
  }
  return true;
}

bool NSArrayToVoteResultList(const NSArray* array, std::vector<VoteAnswer>& answers) {
  if (!array) return false;
  for (const Id& element : array->items()) {
    VoteAnswer answer;
    if (VoteResultItemObjToVoteResultItem(ns_cast<VoteResultItemObj>(element).get(), answer))
      answers.push_back(std::move(answer));
  }
  return true;
}
