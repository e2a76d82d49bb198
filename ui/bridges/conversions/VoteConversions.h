#pragma once
// Votes, their questions and options, and participants' answers between the core's vote
// records and the vote objects. Record to object replaces the object's lists; object to
// record appends to the record's (callers pass fresh records). Counts and indexes are
// signed 32-bit values widened by sign. A nil object answers false and writes nothing.
// Main thread only.
#include <vector>

#include "clientcommon/meetingcore/CVoteInfo.h"
#include "ui/foundation/models/VoteObjects.h"

bool VoteInfoToVoteInfoObj(const CVoteInfo& vote, VoteInfoObj* object);
// The user count stays the record's.
bool VoteInfoObjToVoteInfo(const VoteInfoObj* object, CVoteInfo& vote);
bool VoteItemToVoteItemObj(const CVoteItem& item, VoteItemObj* object);
bool VoteItemObjToVoteItem(const VoteItemObj* object, CVoteItem& item);
bool VoteOptionToVoteOptionObj(const CVoteOption& option, VoteOptionObj* object);
bool VoteOptionObjToVoteOption(const VoteOptionObj* object, CVoteOption& option);
bool VoteResultItemToVoteResultItemObj(const VoteAnswer& answer, VoteResultItemObj* object);
// Elements of itemSelectList that are no number are skipped.
bool VoteResultItemObjToVoteResultItem(const VoteResultItemObj* object, VoteAnswer& answer);
// Replaces the array's content by one object per answer.
bool VoteResultListToNSArray(const std::vector<VoteAnswer>& answers, NSMutableArray* array);
// Appends one answer per element that converts.
bool NSArrayToVoteResultList(const NSArray* array, std::vector<VoteAnswer>& answers);
