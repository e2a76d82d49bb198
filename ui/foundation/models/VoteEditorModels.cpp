/*
 * Gives the editor's models their starting content: a new vote holds one question, and a new
 * question holds two options.
 */
#include "ui/foundation/models/VoteEditorModels.h"

#include "ui/foundation/models/RoomUserObjects.h"

// Each option is made separately, so editing one leaves the other unchanged.
SubVoteInfoModel::SubVoteInfoModel()
    : items(std::make_shared<VoteItemModelList>(
          VoteItemModelList{std::make_shared<VoteItemModel>(), std::make_shared<VoteItemModel>()})) {}

VoteInfoModel::VoteInfoModel() : subVoteInfos{std::make_shared<SubVoteInfoModel>()} {}

// The nickname is copied, so later changes to the user don't reach this entry; a null nickname
// gives "".
VoteUserModel::VoteUserModel(const RoomUserInfoObj& user)
    : userID(user.dwUserID), name(user.strNickName ? user.strNickName->utf8() : std::string()) {}
