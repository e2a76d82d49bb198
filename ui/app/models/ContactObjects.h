#pragma once
// Contacts with their presence (cached rows of the contacts table), pages and lists of
// them, and the user's contact groups (cached rows). Main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "ui/app/models/TagRespondInfoObj.h"
#include "ui/foundation/models/BLDBModel.h"
#include "ui/foundation/support/KQTools.h"

class TagOnlineUserInfoObj final : public BLDBModel, public KQSortableContact {
 public:
  KQ_VALUE_OBJECT(TagOnlineUserInfoObj)
  int64_t contactSortID() const override { return sortID; }
  int64_t contactStatus() const override { return static_cast<int64_t>(status); }
  std::string contactNickname() const override { return nickname ? nickname->utf8() : std::string(); }
  // The online-state updates find a contact by its id.
  std::vector<std::string> indexedColumns() const override { return {"userID"}; }

  int64_t userID = 0;
  int64_t deptID = 0;
  int64_t sortID = 0;
  MutableText name = NewText();
  MutableText nickname = NewText();
  MutableText depName = NewText();
  uint64_t type = 0;
  int8_t isCollection = 0;
  uint64_t status = 0;  // 1 in a meeting, 2 online, 0 offline
};

class TagOnlineUserListObj final : public ValueObject {
 public:
  KQ_VALUE_OBJECT(TagOnlineUserListObj)
  RespondRef rep = NewRespond();
  MutableList userList = NewList();  // of TagOnlineUserInfoObj
};

class TagPageUserListObj final : public ValueObject {
 public:
  KQ_VALUE_OBJECT(TagPageUserListObj)
  RespondRef rep = NewRespond();
  MutableList userList = NewList();  // of TagOnlineUserInfoObj
  int64_t currentPage = 0;
  int64_t pageSize = 0;
  int64_t totalRowsAmount = 0;
};

class TagGroupInfoObj final : public BLDBModel {
 public:
  KQ_VALUE_OBJECT(TagGroupInfoObj)
  int64_t groupID = 0;
  MutableText name = NewText();
  uint64_t type = 0;
  int64_t count = 0;
  MutableList userList = NewList();  // member user ids, as numbers
};

class TagGroupListObj final : public ValueObject {
 public:
  KQ_VALUE_OBJECT(TagGroupListObj)
  RespondRef rep = NewRespond();
  MutableList groupList = NewList();  // of TagGroupInfoObj
  int64_t totalCount = 0;
};
