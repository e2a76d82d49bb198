// The framework loader against the real libGantrel32.so and decoys of the same name.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "windows/client/base/FrameworkLoader.h"

namespace {

// Starts the framework through the loader from lists of folders and checks which library was
// chosen, what it was given and whether it is gone after unloading. Decoy libraries in folders
// named after their behaviour stand in for the real one; the spy decoy keeps its start arguments
// in exported variables that the tests read through dlsym. The process's memory map tells whether
// a folder's library is loaded. The loader's state belongs to the process, so a started framework
// has to be unloaded before the next case can start another. A second fixture varies the owner and
// rights of a copied library and its folder.
std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

std::string DecoyFolder(const char* mode) { return std::string(DECOY_ROOT) + "/decoy-" + mode; }

// Searches the kernel's list of mapped files. The added slash makes the folder name match as a
// whole, so a folder whose name merely begins the same does not count.
bool MappedInProcess(const std::string& folder) {
  std::ifstream maps("/proc/self/maps");
  std::stringstream text;
  text << maps.rdbuf();
  return text.str().find(folder + "/") != std::string::npos;
}

// A symbol of the decoy library loaded from folder, or null.
template <typename T>
T* DecoySymbol(const std::string& folder, const char* name) {
  // RTLD_NOLOAD only finds a library that is already loaded, so asking for a symbol cannot itself
  // map the decoy and spoil the mapping checks.
  void* handle = dlopen((folder + "/libGantrel32.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (handle == nullptr) return nullptr;
  void* symbol = dlsym(handle, name);
  // Gives back the reference dlopen added, otherwise the loader's unload would not unmap the
  // library. The symbol stays valid as long as the loader holds its own reference.
  dlclose(handle);
  return static_cast<T*>(symbol);
}

class FrameworkLoaderTest : public testing::Test {
 protected:
  // Runs even after tests that unloaded already, which relies on UnloadFrameWork answering S_OK
  // when nothing is loaded.
  void TearDown() override { EXPECT_EQ(WBASELIB::UnloadFrameWork(), S_OK); }
};

// Elements are tried in order until one starts, and if none does the last failure is the answer.
// An empty element counts as a failing one: initfail alone gives E_OUTOFMEMORY, but with a
// trailing semicolon it gives E_FAIL. The same semicolon after spy changes nothing, because the
// search has already ended.
TEST_F(FrameworkLoaderTest, PathListTable) {
  const std::string spy = DecoyFolder("spy");
  const struct Case {
    std::string list;
    HRESULT result;
    const char* loadedMode;  // folder left mapped, or null
  } cases[] = {
      {DecoyFolder("nokqdll"), E_NOINTERFACE, nullptr},
      {DecoyFolder("nokqdll") + ";" + spy, S_OK, "spy"},
      {DecoyFolder("initfail"), E_OUTOFMEMORY, nullptr},
      {DecoyFolder("noinit"), E_FAIL, nullptr},
      {DecoyFolder("queryfail"), E_UNEXPECTED, nullptr},
      {DecoyFolder("queryfail") + ";" + spy, S_OK, "spy"},
      {DecoyFolder("initfail") + ";" + DecoyFolder("nokqdll"), E_NOINTERFACE, nullptr},
      {spy + ";", S_OK, "spy"},
      {"/nonexistent;", E_FAIL, nullptr},
      {DecoyFolder("initfail") + ";", E_FAIL, nullptr},
      {spy + "/", S_OK, "spy"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    // Kept as a plain pointer because the decoys hand out the address of a marker, not a real
    // factory; it may be compared with null but not called.
    void* factory = nullptr;
    const std::wstring list = Wide(c.list);
    EXPECT_EQ(WBASELIB::InitFrameWorkFromPathList(false, list.c_str(), nullptr,
                                                  reinterpret_cast<IComponentFactory**>(&factory), 0),
              c.result);
    EXPECT_EQ(factory != nullptr, c.result == S_OK);
    // Checks the folders that were tried and failed as well: a library that did not start must not
    // stay mapped.
    for (const char* mode : {"nokqdll", "initfail", "noinit", "queryfail", "spy"}) {
      const bool expected = c.loadedMode != nullptr && std::string(mode) == c.loadedMode;
      EXPECT_EQ(MappedInProcess(DecoyFolder(mode)), expected) << mode;
    }
    if (c.loadedMode != nullptr) {
      const wchar_t* given = DecoySymbol<wchar_t>(spy, "g_decoyPathList");
      ASSERT_NE(given, nullptr);
      EXPECT_EQ(std::wstring(given), list) << "the framework gets the whole list";
    }
    // Needed between cases, since a start while a framework is loaded answers S_OK without loading
    // anything.
    WBASELIB::UnloadFrameWork();
  }
}

TEST_F(FrameworkLoaderTest, WorkFolderThatDoesNotExistReachesTheFrameworkEmpty) {
  const std::string spy = DecoyFolder("spy");
  const std::string existing = testing::TempDir();
  const struct {
    std::string work;
    // The spy records a null work folder as (null), so the empty text expected here means the
    // loader passed an empty string and not a null pointer.
    std::wstring seen;
  } cases[] = {{"/nonexistent/work", L""}, {existing, Wide(existing)}};
  for (const auto& c : cases) {
    IComponentFactory* factory = nullptr;
    const std::wstring folder = Wide(spy);
    const std::wstring work = Wide(c.work);
    ASSERT_EQ(WBASELIB::InitFrameWorkFromFolder(false, folder.c_str(), work.c_str(), &factory), S_OK);
    EXPECT_EQ(std::wstring(DecoySymbol<wchar_t>(spy, "g_decoyWorkFolder")), c.seen);
    // Copied into a string while the library is loaded; the array it comes from disappears with
    // the unload.
    const std::wstring list = DecoySymbol<wchar_t>(spy, "g_decoyPathList");
    EXPECT_EQ(list, WBASELIB::GetModuleFolder() + L";" + folder) << "the program folder comes first";
    WBASELIB::UnloadFrameWork();
  }
}

TEST_F(FrameworkLoaderTest, SecondStartAnswersZeroAndLeavesTheOutPointer) {
  const std::wstring folder = Wide(DecoyFolder("spy"));
  IComponentFactory* factory = nullptr;
  ASSERT_EQ(WBASELIB::InitFrameWorkFromFolder(false, folder.c_str(), nullptr, &factory), S_OK);
  // A recognisable value that is never dereferenced; finding it unchanged shows that the second
  // start did not write to the out pointer, not even null.
  auto* untouched = reinterpret_cast<IComponentFactory*>(0x1234);
  IComponentFactory* second = untouched;
  EXPECT_EQ(WBASELIB::InitFrameWorkFromFolder(false, folder.c_str(), nullptr, &second), S_OK);
  EXPECT_EQ(second, untouched);
  int* releases = DecoySymbol<int>(DecoyFolder("spy"), "g_decoyReleases");
  ASSERT_NE(releases, nullptr);
  // Read before the unload, because the counter lives in the library and its address is invalid
  // once that is unmapped.
  const int before = *releases;
  EXPECT_EQ(WBASELIB::UnloadFrameWork(), S_OK);
  // One unload is enough after two starts, so the second start did not add a reference that has to
  // be given back.
  EXPECT_FALSE(MappedInProcess(DecoyFolder("spy")));
  EXPECT_EQ(WBASELIB::UnloadFrameWork(), S_OK);
  EXPECT_EQ(before, 0) << "the second start released nothing";
}

// A copy of the spy decoy in a fresh folder whose rights each case sets.
class UntrustedFolderTest : public FrameworkLoaderTest {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X characters in place, which is why it gets the string's own
    // buffer; root_ then holds the real name.
    root_ = testing::TempDir() + "loader-trust-XXXXXX";
    ASSERT_NE(mkdtemp(root_.data()), nullptr);
    folder_ = root_ + "/lib";
    ASSERT_EQ(mkdir(folder_.c_str(), 0755), 0);
    std::filesystem::copy_file(DecoyFolder("spy") + "/libGantrel32.so", Library());
    ASSERT_EQ(chmod(Library().c_str(), 0755), 0);
  }
  // Unloads first, so the library is no longer in use when its file is deleted.
  void TearDown() override {
    FrameworkLoaderTest::TearDown();
    std::filesystem::remove_all(root_);
  }
  std::string Library() const { return folder_ + "/libGantrel32.so"; }
  // Reports just the result; the factory is dropped because it is the spy's marker.
  HRESULT Start(const std::string& list) {
    void* factory = nullptr;
    const std::wstring wide = Wide(list);
    return WBASELIB::InitFrameWorkFromPathList(false, wide.c_str(), nullptr,
                                               reinterpret_cast<IComponentFactory**>(&factory), 0);
  }
  std::string root_;
  std::string folder_;
};

// A single thing differs from the private case in each refused row, so the result can be put down
// to it. A folder writable by all is accepted with the sticky bit, since other accounts then
// cannot rename or delete a file they do not own.
TEST_F(UntrustedFolderTest, OnlyAbsoluteFoldersNoOtherAccountCanWrite) {
  const struct Case {
    const char* what;
    mode_t folderMode;
    mode_t libraryMode;
    bool relative;
    HRESULT result;
  } cases[] = {
      {"private folder", 0755, 0755, false, S_OK},
      {"folder writable by all", 0777, 0755, false, E_FAIL},
      {"folder writable by its group", 0775, 0755, false, E_FAIL},
      {"library writable by all", 0755, 0757, false, E_FAIL},
      {"sticky folder writable by all", 01777, 0755, false, S_OK},
      {"relative folder", 0755, 0755, true, E_FAIL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // chmod sets the exact bits, whereas the mode given to mkdir is reduced by the umask.
    ASSERT_EQ(chmod(folder_.c_str(), c.folderMode), 0);
    ASSERT_EQ(chmod(Library().c_str(), c.libraryMode), 0);
    const std::filesystem::path before = std::filesystem::current_path();
    // From here the relative name lib leads to the very folder that the absolute cases use, so its
    // refusal comes from being relative and not from a missing file.
    std::filesystem::current_path(root_);
    EXPECT_EQ(Start(c.relative ? "lib" : folder_), c.result);
    // The working folder belongs to the whole process, so it is put back before the next case and
    // the other tests.
    std::filesystem::current_path(before);
    EXPECT_EQ(MappedInProcess(folder_), c.result == S_OK);
    WBASELIB::UnloadFrameWork();
  }
}

TEST_F(UntrustedFolderTest, CurrentFolderIsNeverSearched) {
  const std::filesystem::path before = std::filesystem::current_path();
  // A loadable library now lies in the current folder; any search there would find it and show up
  // in the memory map.
  std::filesystem::current_path(folder_);
  // An empty element, ".", and a list naming no folder at all.
  for (const char* list : {";", ".", "./", ""}) {
    SCOPED_TRACE(list);
    // A failure HRESULT has its top bit set and is negative. Which failure it is does not matter
    // here.
    EXPECT_LT(Start(list), 0);
    EXPECT_FALSE(MappedInProcess(folder_));
  }
  // An empty element in front of a real folder must not be read as the current folder either;
  // nokqdll then fails as well, so nothing is started.
  EXPECT_LT(Start(std::string(";") + DecoyFolder("nokqdll")), 0);
  EXPECT_FALSE(MappedInProcess(folder_));
  std::filesystem::current_path(before);
}

TEST_F(UntrustedFolderTest, LibraryOrFolderOfAnotherAccountIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "handing a file to another account needs root";
  // Only the library changes hands, while its folder stays with root; the next step turns this
  // round, so that either one alone is enough for a refusal.
  ASSERT_EQ(chown(Library().c_str(), 65534, 65534), 0);
  EXPECT_EQ(Start(folder_), E_FAIL);
  EXPECT_FALSE(MappedInProcess(folder_));
  ASSERT_EQ(chown(Library().c_str(), 0, 0), 0);
  ASSERT_EQ(chown(folder_.c_str(), 65534, 65534), 0);
  EXPECT_EQ(Start(folder_), E_FAIL);
  EXPECT_FALSE(MappedInProcess(folder_));
  ASSERT_EQ(chown(folder_.c_str(), 0, 0), 0);
  // With both handed back the same folder starts, which shows that ownership was the reason for
  // the two refusals.
  EXPECT_EQ(Start(folder_), S_OK);
  EXPECT_TRUE(MappedInProcess(folder_));
}

TEST_F(FrameworkLoaderTest, RealLibraryHandsOutThisProgramsFramework) {
  // The program folder holds no libGantrel32.so, so only the given folder can.
  ASSERT_EQ(access((std::string(DECOY_ROOT) + "/libGantrel32.so").c_str(), F_OK), -1);
  const std::wstring folder = Wide(REAL_FRAMEWORK_DIR);
  const std::wstring work = Wide(testing::TempDir());
  IComponentFactory* factory = nullptr;
  ASSERT_EQ(WBASELIB::InitFrameWorkFromFolder(false, folder.c_str(), work.c_str(), &factory), S_OK);
  ASSERT_NE(factory, nullptr);
  EXPECT_TRUE(MappedInProcess(REAL_FRAMEWORK_DIR));
  // The factory's code lies in the library, so the reference has to be given back while that is
  // still mapped.
  factory->Release();
  EXPECT_EQ(WBASELIB::UnloadFrameWork(), S_OK);
  EXPECT_FALSE(MappedInProcess(REAL_FRAMEWORK_DIR));
}

}  // namespace
