#include "ui/app/models/ContactObjects.h"

KQ_PROPERTIES(TagOnlineUserInfoObj, KQ_PROPERTY(TagOnlineUserInfoObj, userID), KQ_PROPERTY(TagOnlineUserInfoObj, deptID),
              KQ_PROPERTY(TagOnlineUserInfoObj, sortID), KQ_PROPERTY(TagOnlineUserInfoObj, name),
              KQ_PROPERTY(TagOnlineUserInfoObj, nickname),
              KQ_PROPERTY(TagOnlineUserInfoObj, depName), KQ_PROPERTY(TagOnlineUserInfoObj, type),
              KQ_PROPERTY(TagOnlineUserInfoObj, isCollection),
              KQ_PROPERTY(TagOnlineUserInfoObj, status))
KQ_PROPERTIES(TagOnlineUserListObj, KQ_PROPERTY(TagOnlineUserListObj, rep), KQ_PROPERTY(TagOnlineUserListObj, userList))
KQ_PROPERTIES(TagPageUserListObj, KQ_PROPERTY(TagPageUserListObj, rep), KQ_PROPERTY(TagPageUserListObj, userList),
              KQ_PROPERTY(TagPageUserListObj, currentPage), KQ_PROPERTY(TagPageUserListObj, pageSize),
              KQ_PROPERTY(TagPageUserListObj, totalRowsAmount))
KQ_PROPERTIES(TagGroupInfoObj, KQ_PROPERTY(TagGroupInfoObj, groupID), KQ_PROPERTY(TagGroupInfoObj, name),
              KQ_PROPERTY(TagGroupInfoObj, type), KQ_PROPERTY(TagGroupInfoObj, count),
              KQ_PROPERTY(TagGroupInfoObj, userList))
KQ_PROPERTIES(TagGroupListObj, KQ_PROPERTY(TagGroupListObj, rep), KQ_PROPERTY(TagGroupListObj, groupList),
              KQ_PROPERTY(TagGroupListObj, totalCount))
