// The call-out table: calls by id and by number, removal by release flag, the id queue.
#include <gtest/gtest.h>

#include <list>

#include "windows/client/meetingcore/CCallInfoManager.h"

namespace callinfotest {
namespace {

using meetingcore::CallInfo;
using meetingcore::CCallInfoManager;

// Checks the table of outgoing calls by adding calls built by a small helper and asking for them
// again by id, by number and by state. Adding a call makes it reachable both by its id and by its
// number, and removal has to undo both. The queue of ids is separate from the table: it is first
// in, first out, and a reset of the table leaves it alone. Many tests reuse one number for several
// ids, since the table allows that.
CallInfo Call(uint32_t id, const wchar_t* number, int32_t state = 800, int32_t releaseFlag = 0) {
  CallInfo call;
  call.dwCalleeUserID = id;
  call.strCalleeNum = number;
  call.nCallState = state;
  call.nReleaseFlag = releaseFlag;
  return call;
}

TEST(CallInfoManager, RemovesOnlyACallWhoseReleaseFlagIsOne) {
  CCallInfoManager calls;
  calls.AddCall(Call(1, L"5551"));
  calls.AddPendingId(1);
  // The return value is 1 whether or not the call was taken out, so only the lookups below tell
  // the difference.
  EXPECT_EQ(calls.RemoveCall(Call(1, L"5551", 800, 0)), 1);
  EXPECT_NE(calls.FindCall(1), nullptr);
  EXPECT_TRUE(calls.HasCallForNumber(L"5551"));

  // The flag that counts is the one in the argument: the stored call still has 0, yet it is
  // removed.
  EXPECT_EQ(calls.RemoveCall(Call(1, L"5551", 800, 1)), 1);
  EXPECT_EQ(calls.FindCall(1), nullptr);
  EXPECT_FALSE(calls.HasCalls());
  EXPECT_FALSE(calls.HasCallForNumber(L"5551"));
}

TEST(CallInfoManager, ANumberIsInCallWhenAnyOfItsCallsIsInProgress) {
  struct Case {
    int32_t first, second;
    bool inCall;
  };
  // Read together, the rows settle single states: 800 twice is not in progress, so 802 must be
  // what makes the first row true. 803 with 800 is false, so in the third row it is 801 that
  // counts.
  const Case kCases[] = {{800, 802, true}, {800, 800, false}, {801, 803, true}, {805, 804, true}, {803, 800, false}};
  for (const Case& c : kCases) {
    CCallInfoManager calls;
    calls.AddCall(Call(1, L"5551", c.first));
    calls.AddCall(Call(2, L"5551", c.second));
    // A call in state 802 under another number, which must not make 5551 count as in a call; the
    // second row would fail if it did.
    calls.AddCall(Call(3, L"5552", 802));
    EXPECT_EQ(calls.IsNumberInCall(L"5551"), c.inCall) << c.first << " " << c.second;
  }
  CCallInfoManager calls;
  EXPECT_FALSE(calls.IsNumberInCall(L"5551"));
}

TEST(CallInfoManager, FindsCallsByNumberInPairOrderSkippingRemovedOnes) {
  CCallInfoManager calls;
  calls.AddCall(Call(7, L"100"));
  calls.AddCall(Call(8, L"100"));
  ASSERT_NE(calls.FindCallByNumber(L"100"), nullptr);
  EXPECT_EQ(calls.FindCallByNumber(L"100")->dwCalleeUserID, 7u);
  // Removes the call that was found first; the lookup by number must then go on to id 8 instead of
  // stopping at the missing one.
  calls.RemoveCall(Call(7, L"100", 800, 1));
  CallInfo out;
  ASSERT_TRUE(calls.GetCallByNumber(L"100", &out));
  EXPECT_EQ(out.dwCalleeUserID, 8u);
  EXPECT_FALSE(calls.GetCallByNumber(L"101", &out));
}

TEST(CallInfoManager, FindCallOfIdZeroIsNullEvenWhenStored) {
  CCallInfoManager calls;
  calls.AddCall(Call(0, L"0"));
  EXPECT_TRUE(calls.HasCalls());
  // Id 0 means no call to FindCall, even though the table holds one. GetCall, asked with the same
  // id, does find it.
  EXPECT_EQ(calls.FindCall(0), nullptr);
  CallInfo query;
  query.dwCalleeUserID = 0;
  EXPECT_TRUE(calls.GetCall(&query));
}

TEST(CallInfoManager, StateAndMarkChangeTheStoredCall) {
  CCallInfoManager calls;
  calls.AddCall(Call(4, L"44"));
  const uint32_t id = 4;
  const uint32_t unknown = 5;
  EXPECT_TRUE(calls.SetCallStateById(&id, 802));
  EXPECT_FALSE(calls.SetCallStateById(&unknown, 802));
  EXPECT_FALSE(calls.SetCallState(5, 802));
  EXPECT_TRUE(calls.SetCallMark(&id, 0));
  EXPECT_FALSE(calls.SetCallMark(&unknown, 0));
  // Only the id is filled in; GetCall uses it as the key and writes the stored call over the rest.
  CallInfo query;
  query.dwCalleeUserID = 4;
  ASSERT_TRUE(calls.GetCall(&query));
  EXPECT_EQ(query.nCallState, 802);
  EXPECT_EQ(query.bMark, 0);
  EXPECT_EQ(query.strCalleeNum, L"44");
  EXPECT_TRUE(calls.IsNumberInCall(L"44"));
  calls.Reset();
  EXPECT_FALSE(calls.HasCalls());
  EXPECT_FALSE(calls.HasCallForNumber(L"44"));
}

TEST(CallInfoManager, PopIdOnAnEmptyQueueLeavesTheOutValue) {
  CCallInfoManager calls;
  uint32_t out = 0xABCD;
  // The out value has to survive an empty queue, so callers must go by the result and not by the
  // value.
  EXPECT_FALSE(calls.PopId(&out));
  EXPECT_EQ(out, 0xABCDu);

  std::list<uint32_t> ids = {3, 1, 2};
  // The ids are moved and not copied: the caller's list is empty afterwards, and a later append
  // goes behind them.
  calls.AppendIds(&ids);
  EXPECT_TRUE(ids.empty());
  std::list<uint32_t> more = {9};
  calls.AppendIds(&more);
  calls.Reset();  // the queue stays
  for (uint32_t expected : {3u, 1u, 2u, 9u}) {
    ASSERT_TRUE(calls.PopId(&out));
    EXPECT_EQ(out, expected);
  }
  EXPECT_FALSE(calls.PopId(&out));
  // Still the last id popped, as the failed call wrote nothing.
  EXPECT_EQ(out, 9u);
}

}  // namespace
}  // namespace callinfotest
