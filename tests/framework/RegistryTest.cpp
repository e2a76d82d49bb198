#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FrameLogCapture.h"
#include "TestComponents.h"
#include "gantrel/framework/framework.h"
#include "gantrel/framework/frameworkobject.h"

using namespace frametest;
using FRAMEWORKSDK::INonDelegatingUnknown;

namespace {

constexpr GUID kCategoryX = {0xCA7E0000, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
constexpr CLSID kA1 = {0xA1, 0, 0, {0}};
constexpr CLSID kA2 = {0xA2, 0, 0, {0}};
constexpr CLSID kA3 = {0xA3, 0, 0, {0}};
constexpr CLSID kB1 = {0xB1, 0, 0, {0}};
constexpr CLSID kNested = {0xC1, 0, 0, {0}};
constexpr CLSID kUnknown = {0xEE, 0, 0, {0}};

int g_createInstanceCalls = 0;

// A part that creates another component through its factory while being constructed.
class CNested final : public IPart, public FRAMEWORKSDK::CFrameUnknown {
 public:
  CNested(IUnknown* outer, IComponentFactory* factory) : CFrameUnknown("Nested", outer, factory) {
    factory->CreateComponent(kA1, IID_IPart, nullptr, reinterpret_cast<void**>(&m_inner));
  }
  ~CNested() override {
    if (m_inner) m_inner->Release();
  }
  FRAME_DECLARE_IUNKNOWN()
  int PartValue() override { return m_inner ? 100 + m_inner->PartValue() : -1; }
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override {
    if (WBASELIB::IsEqualGuid(iid, IID_IPart)) return FrameGetInterface(static_cast<IPart*>(this), out);
    return CFrameUnknown::NonDelegatingQueryInterface(iid, out);
  }

 private:
  IPart* m_inner = nullptr;
};

INonDelegatingUnknown* CreateNested(IUnknown* outer, IComponentFactory* factory, HRESULT* hr) {
  if (!hr) return nullptr;
  *hr = S_OK;
  return new CNested(outer, factory);
}

const ComponentClassEntry kModuleA[] = {
    {"A1", &kA1, nullptr, CreatePartOf<1>},
    {"no clsid", nullptr, nullptr, CreatePartOf<0>},
    {"A2", &kA2, nullptr, CreatePartOf<2>},
    {"A3", &kA3, &kCategoryX, CreatePartOf<3>},
};
const ComponentClassEntry kModuleB[] = {
    {"B1", &kB1, nullptr, CreatePartOf<11>},
    {"A1 again", &kA1, nullptr, CreatePartOf<12>},
    {"Nested", &kNested, nullptr, CreateNested},
};

// A component module's fill entry over a class table, as every module writes one.
template <const ComponentClassEntry* Table, size_t Count, uint32_t Version = kFrameModuleVersion,
          HRESULT ClassTableResult = S_OK>
struct TestModule {
  static HRESULT GetVersion(uint32_t* version, uint32_t* second, uint32_t* third) {
    FrameGetModuleVersion(version, second, third);
    if (version) *version = Version;
    return S_OK;
  }
  static HRESULT GetClassTable(const ComponentClassEntry** table, uint32_t* count) {
    *table = Table;
    *count = Count;
    return ClassTableResult;
  }
  static HRESULT CreateInstance(REFCLSID clsid, REFIID iid, IUnknown* outer, IComponentFactory* factory, void** out) {
    ++g_createInstanceCalls;
    return FrameCreateInstanceFromTable(clsid, iid, outer, factory, out, Table, Count);
  }
  static HRESULT Fill(ModuleFunctionTable* table) {
    if (!table) return E_POINTER;
    if (table->size != kComponentModuleTableSize) return E_FAIL;
    table->GetVersion = GetVersion;
    table->GetClassTable = GetClassTable;
    table->CanUnloadNow = FrameCanUnloadNow;
    table->CreateInstance = CreateInstance;
    return S_OK;
  }
};

using ModuleA = TestModule<kModuleA, std::size(kModuleA)>;
using ModuleB = TestModule<kModuleB, std::size(kModuleB)>;
using NewerModule = TestModule<kModuleB, std::size(kModuleB), 0x01000002>;
using BrokenTableModule = TestModule<kModuleB, std::size(kModuleB), kFrameModuleVersion, E_FAIL>;

struct Enumerated {
  std::vector<CLSID> clsids;
};
int32_t Collect(REFGUID, REFCLSID clsid, void* user) {
  static_cast<Enumerated*>(user)->clsids.push_back(clsid);
  return 0;
}
std::vector<CLSID> Enumerate(CFrameWorkObject& registry, const GUID& category) {
  Enumerated seen;
  EXPECT_EQ(registry.EnumComponents(category, Collect, &seen), S_OK);
  return seen.clsids;
}

struct RefusedCase {
  const char* what;
  ModuleFillEntry fill;
  std::vector<std::string> lines;
};

TEST(Registry, RefusesModulesThatFailTheirChecks) {
  const RefusedCase cases[] = {
      {"framework module wants a 64-byte table", KQDll, {"TryLoadComponentDll,Call function failed.\n"}},
      {"no fill entry", nullptr, {"TryLoadComponentDll,Call function failed.\n"}},
      {"newer version", NewerModule::Fill, {"TryLoadComponentDll,Version mismatch,Version = 16777218.\n"}},
      {"class table refused", BrokenTableModule::Fill, {}},
  };
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.what);
    FrameLogCapture log;
    CFrameWorkObject registry;
    registry.TryLoadComponentDll(c.fill);
    EXPECT_TRUE(Enumerate(registry, GUID{}).empty());
    void* out = nullptr;
    EXPECT_EQ(registry.CreateComponent(kB1, IID_IPart, nullptr, &out), E_FAIL);
    // The embedded services may log while they are built; only the registry's lines count.
    std::vector<CapturedLine> lines;
    for (const CapturedLine& line : log.Lines()) {
      if (line.file == "frameworkobject.cpp") lines.push_back(line);
    }
    ASSERT_EQ(lines.size(), c.lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(lines[i].text, c.lines[i]);
      EXPECT_EQ(lines[i].file, "frameworkobject.cpp");
      EXPECT_EQ(lines[i].level, 2);
    }
  }
}

TEST(Registry, EnumeratesModulesAndRowsInOrderByCategory) {
  CFrameWorkObject registry;
  registry.TryLoadComponentDll(ModuleA::Fill);
  registry.TryLoadComponentDll(ModuleB::Fill);

  EXPECT_EQ(Enumerate(registry, GUID{}), (std::vector<CLSID>{kA1, kA2, kB1, kA1, kNested}));
  EXPECT_EQ(Enumerate(registry, kCategoryX), (std::vector<CLSID>{kA3}));
  EXPECT_TRUE(Enumerate(registry, kUnknown).empty());
  EXPECT_EQ(registry.EnumComponents(GUID{}, nullptr, nullptr), E_POINTER);
}

TEST(Registry, CreatesThroughTheFirstModuleListingTheClass) {
  CFrameWorkObject registry;
  registry.TryLoadComponentDll(ModuleA::Fill);
  registry.TryLoadComponentDll(ModuleB::Fill);
  IComponentFactory* factory = &registry;

  IPart* part = nullptr;
  ASSERT_EQ(factory->CreateComponent(kA1, IID_IPart, nullptr, reinterpret_cast<void**>(&part)), S_OK);
  EXPECT_EQ(part->PartValue(), 1);
  EXPECT_EQ(static_cast<CPart*>(part)->Factory(), factory);
  part->Release();

  ASSERT_EQ(factory->CreateComponent(kB1, IID_IPart, nullptr, reinterpret_cast<void**>(&part)), S_OK);
  EXPECT_EQ(part->PartValue(), 11);
  part->Release();

  void* out = nullptr;
  EXPECT_EQ(factory->CreateComponent(kUnknown, IID_IPart, nullptr, &out), E_FAIL);
  EXPECT_EQ(factory->CreateComponent(kA1, IID_IOuterOnly, nullptr, &out), E_NOINTERFACE);

  const int callsBefore = g_createInstanceCalls;
  EXPECT_EQ(factory->CreateComponent(kA1, IID_IPart, nullptr, nullptr), E_POINTER);
  EXPECT_EQ(g_createInstanceCalls, callsBefore);
}

TEST(Registry, ComponentMayCreateAnotherWhileBeingCreated) {
  CFrameWorkObject registry;
  registry.TryLoadComponentDll(ModuleA::Fill);
  registry.TryLoadComponentDll(ModuleB::Fill);

  IPart* nested = nullptr;
  ASSERT_EQ(registry.CreateComponent(kNested, IID_IPart, nullptr, reinterpret_cast<void**>(&nested)), S_OK);
  EXPECT_EQ(nested->PartValue(), 101);
  nested->Release();

  // And from inside an enumeration, on the enumerating thread.
  struct Ctx {
    CFrameWorkObject* registry;
    int created = 0;
  } ctx{&registry};
  registry.EnumComponents(
      kCategoryX,
      [](REFGUID, REFCLSID clsid, void* user) -> int32_t {
        auto* c = static_cast<Ctx*>(user);
        IPart* p = nullptr;
        if (SUCCEEDED(c->registry->CreateComponent(clsid, IID_IPart, nullptr, reinterpret_cast<void**>(&p)))) {
          c->created += p->PartValue();
          p->Release();
        }
        return 0;
      },
      &ctx);
  EXPECT_EQ(ctx.created, 3);
}

// Linked modules (no library handle) that note when they are asked to unload.
std::vector<std::string> g_asked;
template <const char* Name>
HRESULT NotedCanUnloadNow() {
  g_asked.push_back(Name);
  return FrameCanUnloadNow();
}
template <typename Module, HRESULT (*CanUnload)()>
HRESULT FillWithCanUnload(ModuleFunctionTable* table) {
  const HRESULT hr = Module::Fill(table);
  if (SUCCEEDED(hr)) table->CanUnloadNow = CanUnload;
  return hr;
}
constexpr char kNameA[] = "A";
constexpr char kNameB[] = "B";

TEST(Registry, FreeingModulesAsksEachLinkedModuleOnceAndEmptiesTheRegistry) {
  g_asked.clear();
  {
    CFrameWorkObject registry;
    registry.TryLoadComponentDll(FillWithCanUnload<ModuleA, NotedCanUnloadNow<kNameA>>);
    // A module without the entry is let go without being asked.
    registry.TryLoadComponentDll(FillWithCanUnload<ModuleB, nullptr>);
    registry.TryLoadComponentDll(FillWithCanUnload<ModuleB, NotedCanUnloadNow<kNameB>>);
    ASSERT_EQ(Enumerate(registry, GUID{}).size(), 8u);
    registry.FreeAllComponentDlls();
    EXPECT_EQ(g_asked, (std::vector<std::string>{"A", "B"}));
    EXPECT_TRUE(Enumerate(registry, GUID{}).empty());
    void* out = nullptr;
    EXPECT_EQ(registry.CreateComponent(kA1, IID_IPart, nullptr, &out), E_FAIL);
    // Freed modules are not asked again, also not by the release the destructor runs.
    registry.FreeAllComponentDlls();
  }
  EXPECT_EQ(g_asked, (std::vector<std::string>{"A", "B"}));
}

}  // namespace
