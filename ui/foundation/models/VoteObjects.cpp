#include "ui/foundation/models/VoteObjects.h"

#define P(member) KQ_PROPERTY(VoteOptionObj, member)
KQ_PROPERTIES(VoteOptionObj, P(text), P(selectUserCount))
#undef P

#define P(member) KQ_PROPERTY(VoteItemObj, member)
KQ_PROPERTIES(VoteItemObj, P(type), P(content), P(optionList))
#undef P

#define P(member) KQ_PROPERTY(VoteInfoObj, member)
KQ_PROPERTIES(VoteInfoObj, P(voteID), P(creatorID), P(name), P(desc), P(dura), P(isRememberNameVote), P(itemList),
              P(allUserCount))
#undef P

#define P(member) KQ_PROPERTY(VoteResultItemObj, member)
KQ_PROPERTIES(VoteResultItemObj, P(itemIndex), P(itemSelectList))
#undef P
