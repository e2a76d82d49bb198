// The program names the component modules it starts the framework with: the framework
// registers exactly those, in the order given, between the text-logger factory and the
// memory allocator, and lets them go again at release.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "FrameworkHome.h"
#include "TestComponents.h"
#include "base/log/LogScramble.h"
#include "gantrel/framework/framelog.h"
#include "gantrel/framework/framemodules.h"
#include "gantrel/framework/frameworkapp.h"
#include "gantrel/framework/iconfigcenter.h"
#include "tests/support/TempDir.h"

using namespace frametest;
using FRAMEWORKSDK::CFrameBaseObject;
using FRAMEWORKSDK::INonDelegatingUnknown;

namespace {

constexpr CLSID kFirstOnly = {0xF1, 0, 0, {0}};
constexpr CLSID kShared = {0xF2, 0, 0, {0}};
constexpr CLSID kSecondOnly = {0x51, 0, 0, {0}};

// A part that says in the framework's log when it is made and when it goes.
template <int Value>
class CLoggedPart final : public IPart, public FRAMEWORKSDK::CFrameUnknown {
 public:
  CLoggedPart(IUnknown* outer, IComponentFactory* factory) : CFrameUnknown("LoggedPart", outer, factory) {
    FRAME_LOG("part %d made.\n", Value);
  }
  ~CLoggedPart() override { FRAME_LOG("part %d gone.\n", Value); }
  FRAME_DECLARE_IUNKNOWN()
  int PartValue() override { return Value; }
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override {
    if (WBASELIB::IsEqualGuid(iid, IID_IPart)) return FrameGetInterface(static_cast<IPart*>(this), out);
    return CFrameUnknown::NonDelegatingQueryInterface(iid, out);
  }
};

template <int Value>
INonDelegatingUnknown* CreateLogged(IUnknown* outer, IComponentFactory* factory, HRESULT* hr) {
  *hr = S_OK;
  return new CLoggedPart<Value>(outer, factory);
}

const ComponentClassEntry kFirstClasses[] = {
    {"FirstOnly", &kFirstOnly, nullptr, CreateLogged<1>},
    {"Shared", &kShared, nullptr, CreateLogged<2>},
};
const ComponentClassEntry kSecondClasses[] = {
    {"SecondOnly", &kSecondOnly, nullptr, CreateLogged<3>},
    {"Shared", &kShared, nullptr, CreateLogged<4>},
};

// A linked module whose fill entry writes its name to the framework's log.
template <const char* Name, const ComponentClassEntry* Table, size_t Count>
struct LoggedModule {
  static HRESULT GetClassTable(const ComponentClassEntry** table, uint32_t* count) {
    *table = Table;
    *count = Count;
    return S_OK;
  }
  static HRESULT CreateInstance(REFCLSID clsid, REFIID iid, IUnknown* outer, IComponentFactory* factory, void** out) {
    return FrameCreateInstanceFromTable(clsid, iid, outer, factory, out, Table, Count);
  }
  static HRESULT Fill(ModuleFunctionTable* table) {
    if (!table || table->size != kComponentModuleTableSize) return E_FAIL;
    FRAME_LOG("module %s filled.\n", Name);
    table->GetVersion = FrameGetModuleVersion;
    table->GetClassTable = GetClassTable;
    table->CanUnloadNow = CanUnloadNow;
    table->CreateInstance = CreateInstance;
    return S_OK;
  }
  static HRESULT CanUnloadNow() {
    FRAME_LOG("module %s asked to unload.\n", Name);
    return FrameCanUnloadNow();
  }
};

constexpr char kFirst[] = "First";
constexpr char kSecond[] = "Second";
using FirstModule = LoggedModule<kFirst, kFirstClasses, std::size(kFirstClasses)>;
using SecondModule = LoggedModule<kSecond, kSecondClasses, std::size(kSecondClasses)>;

// The framework's log lines of every "Gantrel" file under root, oldest first.
std::vector<std::string> GantrelLogLines(const std::string& root) {
  static const std::regex kHeaderEnd(R"(\.(cpp|h) -?[0-9]+\] )");
  std::vector<std::string> files;
  std::error_code error;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root, error)) {
    if (entry.is_regular_file() && entry.path().filename().string().rfind("Gantrel-", 0) == 0)
      files.push_back(entry.path().string());
  }
  std::sort(files.begin(), files.end());
  std::vector<std::string> lines;
  for (const std::string& file : files) {
    const std::string text = Corvalink::DecodeScrambledLog(testsupport::ReadFile(file));
    for (size_t at = 0; at < text.size();) {
      size_t end = text.find("\r\n", at);
      if (end == std::string::npos) end = text.size();
      // The text after the header, which ends with "<source file> <line>] ".
      const std::string line = text.substr(at, end - at);
      std::smatch header;
      if (std::regex_search(line, header, kHeaderEnd)) lines.push_back(header.suffix().str());
      at = end + 2;
    }
  }
  return lines;
}

// The lines of the start-up and release sequence and of the modules, in the order written.
std::vector<std::string> StartStopLines(const std::vector<std::string>& lines) {
  std::vector<std::string> kept;
  for (const std::string& line : lines) {
    if (line.rfind("InitFrameWork::", 0) == 0 || line.rfind("ReleaseFrameWork::", 0) == 0 ||
        line.rfind("module ", 0) == 0 || line.rfind("part ", 0) == 0)
      kept.push_back(line);
  }
  return kept;
}

int32_t CollectClassId(REFGUID, REFCLSID clsid, void* user) {
  static_cast<std::vector<uint32_t>*>(user)->push_back(clsid.Data1);
  return 0;
}

std::vector<uint32_t> RegisteredClassIds(IComponentFactory* factory) {
  std::vector<uint32_t> seen;
  EXPECT_EQ(factory->EnumComponents(GUID{}, CollectClassId, &seen), S_OK);
  return seen;
}

// The value of a part made by class, or 0 when none is made.
int MakePartValue(IComponentFactory* factory, const CLSID& clsid) {
  IPart* part = nullptr;
  if (FAILED(factory->CreateComponent(clsid, IID_IPart, nullptr, reinterpret_cast<void**>(&part))) || !part)
    return 0;
  const int value = part->PartValue();
  part->Release();
  return value;
}

class StartupModulesTest : public ::testing::Test {
 protected:
  void TearDown() override {
    UnloadFrameWork();
    FrameSetStartupModules({});
  }
  // Starts the framework with modules, runs body on its factory and releases it again;
  // the framework's log lines of that run.
  template <typename Body>
  std::vector<std::string> Run(std::vector<ModuleFillEntry> modules, Body body) {
    testsupport::TempDir work;
    FrameSetStartupModules(modules);
    IComponentFactory* factory = nullptr;
    const std::wstring wideWork(work.path().begin(), work.path().end());
    EXPECT_EQ(InitFrameWorkForApp(false, L"Corvalink", wideWork.c_str(), &factory), S_OK);
    if (!factory) return {};
    body(factory);
    factory->Release();
    EXPECT_EQ(UnloadFrameWork(), 0);
    EXPECT_EQ(CFrameBaseObject::GetLiveObjectCount(), 0);
    return StartStopLines(GantrelLogLines(work / "log"));
  }

  FrameworkHome home;
};

TEST_F(StartupModulesTest, TwoNamedModulesStartInTheirOrderAndGoWithTheFramework) {
  const std::vector<std::string> log =
      Run({&FirstModule::Fill, &SecondModule::Fill}, [](IComponentFactory* factory) {
        EXPECT_EQ(RegisteredClassIds(factory), (std::vector<uint32_t>{0xF1, 0xF2, 0x51, 0xF2}));
        EXPECT_EQ(MakePartValue(factory, kFirstOnly), 1);
        EXPECT_EQ(MakePartValue(factory, kSecondOnly), 3);
        // A class both modules list is made by the first one named.
        EXPECT_EQ(MakePartValue(factory, kShared), 2);
      });
  EXPECT_EQ(log, (std::vector<std::string>{
                     "InitFrameWork::Finish init log allocator.",
                     "module First filled.",
                     "module Second filled.",
                     "InitFrameWork::Finish load components.",
                     "InitFrameWork::Finish init memory allocator.",
                     "InitFrameWork::Finish init network,runserver = 0.",
                     "InitFrameWork::Finish init IPList.",
                     "InitFrameWork::Framework init success.",
                     "part 1 made.",
                     "part 1 gone.",
                     "part 3 made.",
                     "part 3 gone.",
                     "part 2 made.",
                     "part 2 gone.",
                     "ReleaseFrameWork::Released network.",
                     "ReleaseFrameWork::cleared memory.",
                     // Linked modules have no library to close, but are asked all the same.
                     "module First asked to unload.",
                     "module Second asked to unload.",
                     "ReleaseFrameWork::freed all components.",
                     "ReleaseFrameWork::released log center.",
                 }));
}

TEST_F(StartupModulesTest, AnEmptyListStartsEveryServiceAndNoModule) {
  // The modules of an earlier start are not carried into the next one.
  Run({&FirstModule::Fill, &SecondModule::Fill}, [](IComponentFactory*) {});

  const std::vector<std::string> log = Run({}, [](IComponentFactory* factory) {
    EXPECT_TRUE(RegisteredClassIds(factory).empty());
    EXPECT_EQ(MakePartValue(factory, kFirstOnly), 0);
    IPart* part = nullptr;
    EXPECT_EQ(factory->CreateComponent(kShared, IID_IPart, nullptr, reinterpret_cast<void**>(&part)), E_FAIL);
    if (part) part->Release();
  });
  EXPECT_EQ(log, (std::vector<std::string>{
                     "InitFrameWork::Finish init log allocator.",
                     "InitFrameWork::Finish load components.",
                     "InitFrameWork::Finish init memory allocator.",
                     "InitFrameWork::Finish init network,runserver = 0.",
                     "InitFrameWork::Finish init IPList.",
                     "InitFrameWork::Framework init success.",
                     "ReleaseFrameWork::Released network.",
                     "ReleaseFrameWork::cleared memory.",
                     "ReleaseFrameWork::freed all components.",
                     "ReleaseFrameWork::released log center.",
                 }));
}

// A linked module that, like the video library, takes a framework service on its first
// creation and keeps it until it is asked to unload; its part reads the value kept under
// kRoundKey in that service.
constexpr const char* kRoundKey = "test.module.round";
constexpr CLSID kHolderPart = {0x4E, 0, 0, {0}};

struct HoldingModule {
  static inline IConfigCenter* held = nullptr;
  static inline int setUps = 0;
  static inline int asked = 0;

  class CPart final : public IPart, public FRAMEWORKSDK::CFrameUnknown {
   public:
    CPart(IUnknown* outer, IComponentFactory* factory) : CFrameUnknown("HolderPart", outer, factory) {}
    FRAME_DECLARE_IUNKNOWN()
    int PartValue() override {
      int64_t value = 0;
      return held && held->GetInt64(kRoundKey, &value) ? int(value) : -1;
    }
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override {
      if (WBASELIB::IsEqualGuid(iid, IID_IPart)) return FrameGetInterface(static_cast<IPart*>(this), out);
      return CFrameUnknown::NonDelegatingQueryInterface(iid, out);
    }
  };
  static INonDelegatingUnknown* Create(IUnknown* outer, IComponentFactory* factory, HRESULT* hr) {
    *hr = S_OK;
    return new CPart(outer, factory);
  }
  static inline const ComponentClassEntry kClasses[] = {{"HolderPart", &kHolderPart, nullptr, Create}};

  static HRESULT GetClassTable(const ComponentClassEntry** table, uint32_t* count) {
    *table = kClasses;
    *count = 1;
    return S_OK;
  }
  static HRESULT CreateInstance(REFCLSID clsid, REFIID iid, IUnknown* outer, IComponentFactory* factory, void** out) {
    if (!held && factory && SUCCEEDED(factory->QueryInterface(IID_IConfigCenter, reinterpret_cast<void**>(&held))))
      ++setUps;
    return FrameCreateInstanceFromTable(clsid, iid, outer, factory, out, kClasses, 1);
  }
  static HRESULT CanUnloadNow() {
    ++asked;
    if (held) held->Release();
    held = nullptr;
    return FrameCanUnloadNow();
  }
  static HRESULT Fill(ModuleFunctionTable* table) {
    if (!table || table->size != kComponentModuleTableSize) return E_FAIL;
    table->GetVersion = FrameGetModuleVersion;
    table->GetClassTable = GetClassTable;
    table->CanUnloadNow = CanUnloadNow;
    table->CreateInstance = CreateInstance;
    return S_OK;
  }
};

TEST_F(StartupModulesTest, ALinkedModuleLetsGoAtReleaseAndTheNextFrameworkSetsItUpAgain) {
  HoldingModule::setUps = HoldingModule::asked = 0;
  for (int round = 1; round <= 3; ++round) {
    SCOPED_TRACE(round);
    Run({&HoldingModule::Fill}, [round](IComponentFactory* factory) {
      IConfigCenter* config = nullptr;
      ASSERT_EQ(factory->QueryInterface(IID_IConfigCenter, reinterpret_cast<void**>(&config)), S_OK);
      config->Set(kRoundKey, std::to_string(round).c_str());
      config->Release();
      // Made twice: the module is set up on this framework once and reads its value.
      EXPECT_EQ(MakePartValue(factory, kHolderPart), round);
      EXPECT_EQ(MakePartValue(factory, kHolderPart), round);
    });
    EXPECT_EQ(HoldingModule::asked, round);
    EXPECT_EQ(HoldingModule::setUps, round);
    EXPECT_EQ(HoldingModule::held, nullptr);
  }
}

}  // namespace
