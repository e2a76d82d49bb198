#pragma once
// The vote as the host composes it in the editor (one VoteInfoModel edited in place for
// the life of the editor's tab), one participant of the voter list, and the layout
// record of one question row of the ballot. Every text starts as "" and every list as
// its own. Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/NSObject.h"

class RoomUserInfoObj;

class VoteItemModel final : public NSObject {
 public:
  bool isSelected = false;  // carried; the editor never reads or writes it
  std::string content;      // option text
};
// A question's options; the option list of its row holds the same list.
using VoteItemModelList = std::vector<std::shared_ptr<VoteItemModel>>;

class SubVoteInfoModel final : public NSObject {
 public:
  SubVoteInfoModel();
  std::string subTopic;  // question text
  bool isRadio = true;   // single choice
  std::shared_ptr<VoteItemModelList> items;  // two new options
};

class VoteInfoModel final : public NSObject {
 public:
  VoteInfoModel();
  std::string topic;
  std::string desc;
  std::vector<std::shared_ptr<SubVoteInfoModel>> subVoteInfos;  // one new question
};

class VoteUserModel final : public NSObject {
 public:
  // The member's dwUserID and strNickName; not yet chosen.
  explicit VoteUserModel(const RoomUserInfoObj& user);
  bool isSelected = false;
  uint64_t userID = 0;
  std::string name;
};

class VoteCellHeight final : public NSObject {
 public:
  double cellHeight = 30;  // the question text and all its options
  std::vector<float> itemHeights;  // one per option
};
