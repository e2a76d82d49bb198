#include "ui/foundation/models/VoteObjects.h"

#define P(member) KQ_PROPERTY(VoteOptionObj, member)
// percentage has no property kind of its own; descriptions and walks leave it out.
KQ_PROPERTIES(VoteOptionObj, P(text), P(selectUserCount), P(isSelected))
#undef P

#define P(member) KQ_PROPERTY(VoteItemObj, member)
KQ_PROPERTIES(VoteItemObj, P(type), P(content), P(optionList))
#undef P

#define P(member) KQ_PROPERTY(VoteInfoObj, member)
KQ_PROPERTIES(VoteInfoObj, P(voteID), P(creatorID), P(name), P(desc), P(dura), P(isRememberNameVote), P(itemList),
              P(allUserCount), P(votedUserCount), P(giveUpUserCount))
#undef P

#define P(member) KQ_PROPERTY(VoteResultItemObj, member)
KQ_PROPERTIES(VoteResultItemObj, P(itemIndex), P(itemSelectList))
#undef P
