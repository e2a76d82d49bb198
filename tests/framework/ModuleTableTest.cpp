/*
 * Checks how a component module describes itself to its host: a function table filled by
 * FrameFillModuleTable, and a class table from which objects are created by CLSID. The fill writes
 * its entries when the caller's size field equals the component table size, and otherwise leaves
 * the table untouched. Creation walks the rows of kTableClasses and uses the creator in the
 * matching row.
 */
#include <gtest/gtest.h>

#include "TestComponents.h"
#include "gantrel/framework/moduletable.h"

using namespace frametest;

namespace {

constexpr CLSID kTablePartA = {0x7AB1E0A, 0, 0, {0}};
constexpr CLSID kTablePartB = {0x7AB1E0B, 0, 0, {0}};
constexpr CLSID kTableAbsent = {0x7AB1E0F, 0, 0, {0}};

// The row without a creator stands in the middle, so reaching B proves that the search goes on
// past it.
const ComponentClassEntry kTableClasses[] = {
    {"A", &kTablePartA, nullptr, CreatePartOf<1>},
    {"not built", &kTableAbsent, nullptr, nullptr},
    {"B", &kTablePartB, nullptr, CreatePartOf<2>},
};
using TableClasses = FrameClassTable<kTableClasses>;

HRESULT BusyUnload() { return S_FALSE; }

TEST(ModuleTable, FillChecksTheCallersTableOnce) {
  struct Case {
    const char* name;
    bool table;
    uint32_t size;
    HRESULT expected;
  };
  const Case cases[] = {
      {"no table", false, kComponentModuleTableSize, E_POINTER},
      {"component size", true, kComponentModuleTableSize, S_OK},
      {"framework size", true, kFrameworkModuleTableSize, E_FAIL},
      {"too small", true, kComponentModuleTableSize - 8, E_FAIL},
      {"zero", true, 0, E_FAIL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ModuleFunctionTable table{};
    table.size = c.size;
    // In the null case the local table is not passed at all, so the checks for an untouched table
    // hold for it as well.
    EXPECT_EQ(FrameFillModuleTable(c.table ? &table : nullptr, TableClasses::Get, TableClasses::Create), c.expected);
    if (c.expected == S_OK) {
      EXPECT_EQ(table.GetVersion, &FrameGetModuleVersion);
      EXPECT_EQ(table.GetClassTable, &TableClasses::Get);
      EXPECT_EQ(table.CanUnloadNow, &FrameCanUnloadNow);
      EXPECT_EQ(table.CreateInstance, &TableClasses::Create);
    } else {
      // A refused table is left as the caller gave it.
      EXPECT_EQ(table.GetVersion, nullptr);
      EXPECT_EQ(table.GetClassTable, nullptr);
      EXPECT_EQ(table.CanUnloadNow, nullptr);
      EXPECT_EQ(table.CreateInstance, nullptr);
    }
    // Null after success too: a component's fill does not set the framework entries.
    EXPECT_EQ(table.InitFrameWork, nullptr);
  }
}

TEST(ModuleTable, FillTakesTheModulesOwnUnload) {
  ModuleFunctionTable table{};
  table.size = kComponentModuleTableSize;
  // The optional fourth argument replaces FrameCanUnloadNow, the default checked in the test
  // above.
  ASSERT_EQ(FrameFillModuleTable(&table, TableClasses::Get, TableClasses::Create, BusyUnload), S_OK);
  EXPECT_EQ(table.CanUnloadNow(), S_FALSE);
}

TEST(ModuleTable, ClassTableListsEveryRowAndCreatesFromTheRowOfTheClass) {
  const ComponentClassEntry* rows = nullptr;
  uint32_t count = 0;
  ASSERT_EQ(TableClasses::Get(&rows, &count), S_OK);
  EXPECT_EQ(rows, kTableClasses);
  // The row without a creator is still counted and listed.
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(TableClasses::Get(nullptr, nullptr), S_OK);

  struct Case {
    const CLSID* clsid;
    HRESULT expected;
    int value;
  };
  const Case cases[] = {
      {&kTablePartA, S_OK, 1},
      {&kTablePartB, S_OK, 2},
      {&kTableAbsent, E_FAIL, 0},  // a row without a creator is skipped
  };
  for (const Case& c : cases) {
    void* out = nullptr;
    ASSERT_EQ(TableClasses::Create(*c.clsid, IID_IPart, nullptr, nullptr, &out), c.expected);
    if (c.expected != S_OK) {
      EXPECT_EQ(out, nullptr);
      continue;
    }
    // The cast from void* is valid because IID_IPart was the interface asked for.
    auto* part = static_cast<IPart*>(out);
    EXPECT_EQ(part->PartValue(), c.value);
    part->Release();
  }
}

}  // namespace
