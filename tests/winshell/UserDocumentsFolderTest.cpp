// The documents folder of the interactive user: the process's own for a user process;
// for root outside a login session, logind's active user's, or nothing with the buffer
// left as it was.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "tests/support/TempDir.h"
#include "windows/client/base/UserDocumentsFolder.h"

namespace shelltest {
namespace {

TEST(UserDocumentsFolder, FollowsTheProcessKind) {
  testsupport::TempDir home;
  const char* before = std::getenv("CORVALINK_HOME");
  const std::string saved = before ? before : "";
  setenv("CORVALINK_HOME", home.path().c_str(), 1);
  wchar_t buffer[kUserFolderChars];
  for (wchar_t& c : buffer) c = L'#';
  const int found = GetUserDocumentsFolder(buffer);
  if (IsSystemProfileProcess() == 0) {
    ASSERT_EQ(found, 1);
    const std::wstring expected(home.path().begin(), home.path().end());
    EXPECT_EQ(std::wstring(buffer), expected + L"/Documents/");
  } else if (found == 1) {
    // A seat with an active user: that user's folder, never this process's.
    EXPECT_EQ(std::wstring(buffer).find(std::wstring(home.path().begin(), home.path().end())), std::wstring::npos);
    EXPECT_EQ(std::wstring(buffer).back(), L'/');
  } else {
    EXPECT_EQ(buffer[0], L'#') << "a failure leaves the buffer as it was";
  }
  EXPECT_EQ(GetUserDocumentsFolder(nullptr), 0);
  if (before)
    setenv("CORVALINK_HOME", saved.c_str(), 1);
  else
    unsetenv("CORVALINK_HOME");
}

}  // namespace
}  // namespace shelltest
