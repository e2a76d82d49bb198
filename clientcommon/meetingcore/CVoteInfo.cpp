/*
 * Gives each default-constructed record a new id; copies keep theirs.
 */
#include "clientcommon/meetingcore/CVoteInfo.h"

#include "clientcommon/meetingcore/VoteID.h"

CVoteInfo::CVoteInfo() : dwVoteID(NewVoteID()) {}
