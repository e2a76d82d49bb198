// The product functions engine: defaults without data, the parent chain (cycles
// included), render modes and how a second write replaces or merges.
#include <gtest/gtest.h>

#include "tests/winmeetingcore/MeetingDataKit.h"
#include "windows/client/meetingcore/ProductFunctionsEngine.h"

namespace productfunctionstest {
namespace {

using meetingcore::ProductFunctionMap;
using meetingcore::ProductFunctions;
using meetingcore::ProductFunctionsEngine;

// Builds one function record. A null renders leaves the "Renders" attribute out altogether, which
// is a different input from an attribute with an unknown value; the render mode test needs both.
// An empty parent makes the function the top of its chain.
ProductFunctions Function(int enabled, const wchar_t* parent = L"", const wchar_t* renders = nullptr) {
  ProductFunctions function;
  function.nEnabled = enabled;
  function.strParent = parent;
  if (renders) function.mapAttribute[L"Renders"] = renders;
  return function;
}

// The container is declared before the engine, so it is destroyed after it: the engine is given
// the container's address in Init and must not outlive it.
struct Bound {
  wincoretest::UsersOnlyContainer container;
  ProductFunctionsEngine engine;
  Bound() { EXPECT_TRUE(engine.Init(&container)); }
};

TEST(ProductFunctionsEngine, WithoutDataEverythingIsEnabledAndHighlighted) {
  Bound bound;
  EXPECT_FALSE(bound.engine.IsLoaded());
  EXPECT_TRUE(bound.engine.IsFunctionEnabled(L"Audio"));
  EXPECT_TRUE(bound.engine.IsFunctionEnabled(L"NoSuchFunction"));
  // 0, 17 and 38 sample the start, the middle and the end of the valid index range. 39 is the
  // first index past it, and there the defaults turn round: mode 1 and disabled, while an unknown
  // name still counts as enabled.
  for (uint32_t index : {0u, 17u, 38u}) {
    EXPECT_TRUE(bound.engine.IsFunctionEnabledByIndex(index)) << index;
    EXPECT_EQ(bound.engine.GetFunctionRenderMode(index), 8) << index;
  }
  EXPECT_EQ(bound.engine.GetFunctionRenderMode(39), 1);
  EXPECT_FALSE(bound.engine.IsFunctionEnabledByIndex(39));
  EXPECT_TRUE(bound.engine.GetFunctionAttributes(L"Chat")->empty());

  // An engine whose Init was refused answers for the valid index 0 just as a bound one does for an
  // index out of range.
  ProductFunctionsEngine unbound;
  EXPECT_FALSE(unbound.Init(nullptr));
  EXPECT_EQ(unbound.GetFunctionRenderMode(0), 1);
  EXPECT_FALSE(unbound.IsFunctionEnabledByIndex(0));
}

TEST(ProductFunctionsEngine, AFunctionNeedsEveryHeldAncestorEnabled) {
  Bound bound;
  // MarkWhiteboard is two steps below the disabled function: its own flag is 1, CreateWhiteboard
  // is 1, Whiteboard is 0, so the answer is false. The parent of UploadFile, FileShare, is not in
  // the data; such a parent ends the walk without disabling the child. KickUser shows that an
  // enabled parent does not lift a function's own 0.
  bound.engine.WriteProductFunctionsData({{L"Chat", Function(1)},
                                          {L"OperatePrivateChat", Function(1, L"Chat")},
                                          {L"Whiteboard", Function(0)},
                                          {L"CreateWhiteboard", Function(1, L"Whiteboard")},
                                          {L"MarkWhiteboard", Function(1, L"CreateWhiteboard")},
                                          {L"UploadFile", Function(1, L"FileShare")},
                                          {L"KickUser", Function(0, L"Chat")}},
                                         1);
  struct Case {
    const wchar_t* name;
    bool enabled;
  };
  const Case kCases[] = {{L"Chat", true},         {L"OperatePrivateChat", true}, {L"Whiteboard", false},
                         {L"CreateWhiteboard", false}, {L"MarkWhiteboard", false}, {L"UploadFile", true},
                         {L"KickUser", false}};
  for (const Case& c : kCases) EXPECT_EQ(bound.engine.IsFunctionEnabled(c.name), c.enabled) << c.name;
  // The stale text proves that a lookup writes its output even when the function is unknown: the
  // second call must leave an empty string and not the earlier parent.
  std::wstring parent = L"stale";
  bound.engine.GetParentFunction(&parent, L"MarkWhiteboard");
  EXPECT_EQ(parent, L"CreateWhiteboard");
  bound.engine.GetParentFunction(&parent, L"Nothing");
  EXPECT_EQ(parent, L"");
}

TEST(ProductFunctionsEngine, RenderModeFollowsTheRendersAttribute) {
  Bound bound;
  bound.engine.WriteProductFunctionsData({{L"Audio", Function(1, L"", L"set_ash")},
                                          {L"VoicePrivateChat", Function(1, L"", L"hide")},
                                          {L"ConfigOthersAudio", Function(1, L"", L"highlight")},
                                          {L"Video", Function(1, L"", L"blink")},
                                          {L"ConfigOthersVideo", Function(1)}},
                                         1);
  // set_ash gives 4 and hide gives 2. The value 8 comes from highlight, from the unknown word
  // "blink" and from a missing attribute alike. Six indexes are asked although five functions are
  // written, so the last one shows the default for a function without data.
  const int kExpected[] = {4, 2, 8, 8, 8, 8};
  for (uint32_t index = 0; index < 6; ++index)
    EXPECT_EQ(bound.engine.GetFunctionRenderMode(index), kExpected[index]) << index;
}

TEST(ProductFunctionsEngine, ALoadedWriteIsReplacedAndAnIncompleteOneMerged) {
  Bound bound;
  bound.engine.WriteProductFunctionsData({{L"Chat", Function(0)}}, 1);
  EXPECT_TRUE(bound.engine.IsLoaded());
  // The engine is already loaded, so this write starts afresh and Chat is gone. Its earlier 0 goes
  // with it, which is why Chat is enabled again by default two lines below.
  bound.engine.WriteProductFunctionsData({{L"Video", Function(0)}}, 1);
  EXPECT_FALSE(bound.engine.HasFunction(L"Chat"));
  EXPECT_TRUE(bound.engine.IsFunctionEnabled(L"Chat"));
  EXPECT_FALSE(bound.engine.IsFunctionEnabled(L"Video"));

  bound.engine.Release();
  EXPECT_FALSE(bound.engine.IsLoaded());
  bound.engine.WriteProductFunctionsData({{L"Chat", Function(0)}}, 0);
  EXPECT_FALSE(bound.engine.IsLoaded());
  // The write before this one passed 0 and left the engine incomplete, so this one merges: Video
  // is added, while Chat keeps its 0 although a 1 arrives for it.
  bound.engine.WriteProductFunctionsData({{L"Chat", Function(1)}, {L"Video", Function(0)}}, 1);
  EXPECT_TRUE(bound.engine.HasFunction(L"Chat"));
  EXPECT_FALSE(bound.engine.IsFunctionEnabled(L"Chat"));  // the first value stays
  EXPECT_FALSE(bound.engine.IsFunctionEnabled(L"Video"));
  // A loaded value whose low byte is 0 does not count as loaded.
  bound.engine.WriteProductFunctionsData({}, 0x100);
  EXPECT_FALSE(bound.engine.IsLoaded());
}

// Two incomplete messages merged can make parents point at each other, or a long chain.
TEST(ProductFunctionsEngine, ParentChainsThatLoopOrRunTooDeepAnswerFalse) {
  Bound bound;
  // The loop needs two writes with the first one incomplete: A names B as parent here, and the
  // merge then adds B, which names A. C is not part of the loop but leads into it, and Self is its
  // own parent; the walk has to end for all of them.
  bound.engine.WriteProductFunctionsData({{L"A", Function(1, L"B")}, {L"Self", Function(1, L"Self")}}, 0);
  bound.engine.WriteProductFunctionsData({{L"B", Function(1, L"A")}, {L"C", Function(1, L"A")}}, 1);
  EXPECT_FALSE(bound.engine.IsFunctionEnabled(L"A"));
  EXPECT_FALSE(bound.engine.IsFunctionEnabled(L"B"));
  EXPECT_FALSE(bound.engine.IsFunctionEnabled(L"C"));
  EXPECT_FALSE(bound.engine.IsFunctionEnabled(L"Self"));

  ProductFunctionMap chain;
  // F0 has kMaxFunctionDepth + 9 ancestors, too many to follow, so it is false although every link
  // is enabled. F20 has 20 fewer, kMaxFunctionDepth - 11, and its walk reaches the end of the
  // chain.
  const int kLinks = ProductFunctionsEngine::kMaxFunctionDepth + 10;
  // The last link gets an empty parent. The temporary string behind c_str() lives until the end of
  // the statement, long enough for Function to read it.
  for (int i = 0; i < kLinks; ++i)
    chain[L"F" + std::to_wstring(i)] = Function(1, i + 1 < kLinks ? (L"F" + std::to_wstring(i + 1)).c_str() : L"");
  bound.engine.WriteProductFunctionsData(chain, 1);
  EXPECT_FALSE(bound.engine.IsFunctionEnabled(L"F0"));
  EXPECT_TRUE(bound.engine.IsFunctionEnabled(L"F20"));
}

}  // namespace
}  // namespace productfunctionstest
