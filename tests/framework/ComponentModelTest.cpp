#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "TestComponents.h"
#include "gantrel/framework/componentmodule.h"

using namespace frametest;
using FRAMEWORKSDK::CFrameBaseObject;
using FRAMEWORKSDK::INonDelegatingUnknown;

namespace {

TEST(ComponentModel, QueryForIUnknownAnswersTheNonDelegatingUnknownWithOneMoreReference) {
  auto* part = new CPart(nullptr, nullptr);
  part->NonDelegatingAddRef();
  IUnknown* identity = nullptr;
  ASSERT_EQ(static_cast<IPart*>(part)->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
  EXPECT_EQ(identity, part->NonDelegating());
  EXPECT_EQ(part->GetOwner(), part->NonDelegating());
  EXPECT_EQ(part->RefCount(), 2);

  void* none = &none;
  EXPECT_EQ(part->QueryInterface(IID_IOuterOnly, &none), E_NOINTERFACE);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(part->QueryInterface(IID_IUnknown, nullptr), E_POINTER);

  const int destroyedBefore = g_partsDestroyed;
  EXPECT_EQ(identity->Release(), 1u);
  EXPECT_EQ(part->Release(), 0u);
  EXPECT_EQ(g_partsDestroyed, destroyedBefore + 1);
}

TEST(ComponentModel, AggregatedPartAnswersWhatOnlyTheOuterObjectOffers) {
  auto* outer = new COuter;
  outer->NonDelegatingAddRef();

  IPart* part = nullptr;
  ASSERT_EQ(outer->QueryInterface(IID_IPart, reinterpret_cast<void**>(&part)), S_OK);
  EXPECT_EQ(part->PartValue(), 7);
  // The part's interfaces count on the outer object; the part keeps the outer's one hold.
  EXPECT_EQ(outer->RefCount(), 2);
  EXPECT_EQ(outer->Part()->RefCount(), 1);

  IOuterOnly* viaPart = nullptr;
  ASSERT_EQ(part->QueryInterface(IID_IOuterOnly, reinterpret_cast<void**>(&viaPart)), S_OK);
  EXPECT_EQ(viaPart, static_cast<IOuterOnly*>(outer));
  EXPECT_EQ(viaPart->OuterValue(), 42);
  EXPECT_EQ(outer->RefCount(), 3);

  IUnknown* identityViaPart = nullptr;
  IUnknown* identity = nullptr;
  part->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identityViaPart));
  outer->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity));
  EXPECT_EQ(identityViaPart, identity);
  identityViaPart->Release();
  identity->Release();

  const int destroyedBefore = g_partsDestroyed;
  viaPart->Release();
  part->Release();
  EXPECT_EQ(g_partsDestroyed, destroyedBefore);  // a part never ends itself through its interfaces
  EXPECT_EQ(outer->Release(), 0u);
  EXPECT_EQ(g_partsDestroyed, destroyedBefore + 1);
}

TEST(ComponentModel, ReleaseDuringDestructionDoesNotDeleteTwice) {
  auto* part = new CPart(nullptr, nullptr);
  part->m_touchSelfInDestructor = true;
  part->NonDelegatingAddRef();
  const int destroyedBefore = g_partsDestroyed;
  EXPECT_EQ(part->NonDelegatingRelease(), 0u);
  EXPECT_EQ(g_partsDestroyed, destroyedBefore + 1);
}

TEST(ComponentModel, LiveObjectCountIsExactUnderConcurrentConstructionAndDestruction) {
  const int32_t before = CFrameBaseObject::GetLiveObjectCount();
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([] {
      std::vector<CPart*> held;
      for (int i = 0; i < 5000; ++i) {
        auto* part = new CPart(nullptr, nullptr);
        part->NonDelegatingAddRef();
        held.push_back(part);
        if (held.size() == 16) {
          for (CPart* p : held) p->Release();
          held.clear();
        }
      }
      for (CPart* p : held) p->Release();
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(CFrameBaseObject::GetLiveObjectCount(), before);
}

TEST(ComponentModel, CanUnloadOnlyWhileNoObjectLives) {
  ASSERT_EQ(FrameCanUnloadNow(), S_OK);
  auto* part = new CPart(nullptr, nullptr);
  part->NonDelegatingAddRef();
  EXPECT_EQ(FrameCanUnloadNow(), S_FALSE);
  part->Release();
  EXPECT_EQ(FrameCanUnloadNow(), S_OK);
}

// Creators for the lookup table.
INonDelegatingUnknown* CreatePart(IUnknown* outer, IComponentFactory* factory, HRESULT* hr) {
  if (!hr) return nullptr;
  *hr = S_OK;
  return new CPart(outer, factory, 1);
}
INonDelegatingUnknown* CreateOtherPart(IUnknown* outer, IComponentFactory* factory, HRESULT* hr) {
  if (!hr) return nullptr;
  *hr = S_OK;
  return new CPart(outer, factory, 2);
}
INonDelegatingUnknown* CreateNothingWithSuccess(IUnknown*, IComponentFactory*, HRESULT* hr) {
  *hr = S_OK;
  return nullptr;
}
INonDelegatingUnknown* CreateNothingLeavingCode(IUnknown*, IComponentFactory*, HRESULT*) { return nullptr; }
INonDelegatingUnknown* CreateObjectButFail(IUnknown* outer, IComponentFactory* factory, HRESULT* hr) {
  *hr = E_INVALIDARG;
  return new CPart(outer, factory);
}

struct LookupCase {
  const char* what;
  FrameComponentCreator creator;
  IID iid;
  HRESULT expected;
  bool objectExpected;
};

TEST(FrameCreateInstanceFromTable, AnswersEachCreatorOutcome) {
  const LookupCase cases[] = {
      {"object and interface", CreatePart, IID_IPart, S_OK, true},
      {"object without the interface", CreatePart, IID_IOuterOnly, E_NOINTERFACE, false},
      {"no object, success code", CreateNothingWithSuccess, IID_IPart, E_OUTOFMEMORY, false},
      {"no object, code untouched", CreateNothingLeavingCode, IID_IPart, E_FAIL, false},
      {"object with a failure code", CreateObjectButFail, IID_IPart, E_INVALIDARG, false},
  };
  for (const LookupCase& c : cases) {
    SCOPED_TRACE(c.what);
    const ComponentClassEntry table[] = {{"Part", &CLSID_Part, nullptr, c.creator}};
    const int32_t before = CFrameBaseObject::GetLiveObjectCount();
    void* out = nullptr;
    EXPECT_EQ(FrameCreateInstanceFromTable(CLSID_Part, c.iid, nullptr, nullptr, &out, table, 1), c.expected);
    EXPECT_EQ(CFrameBaseObject::GetLiveObjectCount(), before + (c.objectExpected ? 1 : 0));
    if (c.objectExpected) {
      ASSERT_NE(out, nullptr);
      auto* part = static_cast<IPart*>(out);
      EXPECT_EQ(part->PartValue(), 1);
      EXPECT_EQ(part->Release(), 0u);  // the caller held the only reference
    }
    EXPECT_EQ(CFrameBaseObject::GetLiveObjectCount(), before);
  }
}

TEST(FrameCreateInstanceFromTable, MissingClassLeavesOutUntouched) {
  const CLSID other = {0xBBBB0001, 0, 0, {0}};
  const ComponentClassEntry table[] = {{"Part", &CLSID_Part, nullptr, CreatePart}};
  void* sentinel = &sentinel;
  void* out = sentinel;
  EXPECT_EQ(FrameCreateInstanceFromTable(other, IID_IPart, nullptr, nullptr, &out, table, 1), E_FAIL);
  EXPECT_EQ(out, sentinel);
  EXPECT_EQ(FrameCreateInstanceFromTable(CLSID_Part, IID_IPart, nullptr, nullptr, &out, nullptr, 3), E_FAIL);
  EXPECT_EQ(out, sentinel);
  EXPECT_EQ(FrameCreateInstanceFromTable(CLSID_Part, IID_IPart, nullptr, nullptr, nullptr, table, 1), E_POINTER);
}

TEST(FrameCreateInstanceFromTable, SkipsIncompleteRowsAndTakesTheFirstMatch) {
  const ComponentClassEntry table[] = {
      {"no clsid", nullptr, nullptr, CreateOtherPart},
      {"no creator", &CLSID_Part, nullptr, nullptr},
      {"Part", &CLSID_Part, nullptr, CreatePart},
      {"Part again", &CLSID_Part, nullptr, CreateOtherPart},
  };
  IPart* part = nullptr;
  ASSERT_EQ(FrameCreateInstanceFromTable(CLSID_Part, IID_IPart, nullptr, nullptr, reinterpret_cast<void**>(&part),
                                         table, 4),
            S_OK);
  EXPECT_EQ(part->PartValue(), 1);
  part->Release();
}

TEST(FrameGetInterface, RefusesNullOut) {
  auto* part = new CPart(nullptr, nullptr);
  EXPECT_EQ(FrameGetInterface(static_cast<IPart*>(part), nullptr), E_POINTER);
  EXPECT_EQ(part->RefCount(), 0);
  delete static_cast<INonDelegatingUnknown*>(part);
}

}  // namespace
