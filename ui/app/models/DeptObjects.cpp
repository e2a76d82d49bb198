#include "ui/app/models/DeptObjects.h"

KQ_PROPERTIES(TagDeptInfoObj, KQ_PROPERTY(TagDeptInfoObj, deptID), KQ_PROPERTY(TagDeptInfoObj, name),
              KQ_PROPERTY(TagDeptInfoObj, parentID))
KQ_PROPERTIES(TagDeptNodeObj, KQ_PROPERTY(TagDeptNodeObj, data), KQ_PROPERTY(TagDeptNodeObj, children))
KQ_PROPERTIES(TagDeptListObj, KQ_PROPERTY(TagDeptListObj, rep), KQ_PROPERTY(TagDeptListObj, totalCount),
              KQ_PROPERTY(TagDeptListObj, totalUserCount), KQ_PROPERTY(TagDeptListObj, root))
