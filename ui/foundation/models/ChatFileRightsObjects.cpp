#include "ui/foundation/models/ChatFileRightsObjects.h"

#define P(member) KQ_PROPERTY(ChatProxyUserObj, member)
KQ_PROPERTIES(ChatProxyUserObj, P(user_type), P(user_id), P(display_name))
#undef P

#define P(member) KQ_PROPERTY(ChatMsgInfoObj, member)
KQ_PROPERTIES(ChatMsgInfoObj, P(msg_number), P(msg), P(color), P(need_check), P(src_user_id), P(src_real_user),
              P(dst_user_id), P(dst_real_user))
#undef P

#define P(member) KQ_PROPERTY(FileListItemObj, member)
KQ_PROPERTIES(FileListItemObj, P(guidFile), P(guidParent), P(strFileDisplayName), P(strFileName), P(strFileExName),
              P(dwFileSize), P(dwCheckCode), P(dwCreatorID), P(wFileType), P(wFileWidth), P(wFileHeight),
              P(wSubFileCount), P(strFileUrl), P(wFileServerAppID), P(strFileServerAddrLink))
#undef P

#define P(member) KQ_PROPERTY(OperateRightsDataObj, member)
KQ_PROPERTIES(OperateRightsDataObj, P(operate), P(rights), P(user), P(rights_index), P(callback))
#undef P
