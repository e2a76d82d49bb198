// The password files of meetingui and kqcore: the first line, without its line end, and
// no more of the file than a password can take.
#include "tools/common/PasswordFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "tests/support/TempDir.h"

namespace {

TEST(PasswordFile, TheFirstLineIsThePassword) {
  testsupport::TempDir dir;
  const struct {
    const char* name;
    std::string text;
    const char* password;
  } cases[] = {
      {"a line end", "open-sesame\nsecond line\n", "open-sesame"},
      {"a CRLF line end", "open-sesame\r\n", "open-sesame"},
      {"no line end", "open-sesame", "open-sesame"},
      {"spaces and a NUL kept", std::string(" a\0b \n", 6), nullptr},
      {"an empty line", "\nlater\n", ""},
      {"the longest line taken", std::string(tools::kPasswordFileMaxLine, 'p') + "\n", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::WriteFile(dir / "password", c.text);
    std::string password = "left over";
    ASSERT_TRUE(tools::ReadPasswordFile((dir / "password").c_str(), &password));
    const std::string expected = c.password ? c.password : c.text.substr(0, c.text.find('\n'));
    EXPECT_EQ(password, expected);
  }
  // Through a link, as a file made elsewhere is given.
  testsupport::WriteFile(dir / "real", "linked\n");
  ASSERT_EQ(symlink((dir / "real").c_str(), (dir / "link").c_str()), 0);
  std::string password;
  ASSERT_TRUE(tools::ReadPasswordFile((dir / "link").c_str(), &password));
  EXPECT_EQ(password, "linked");
}

TEST(PasswordFile, WhatHoldsNoPasswordIsRefused) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "empty", "");
  // A file that is no password file (a log, an image): read no further than a password.
  testsupport::WriteFile(dir / "long", std::string(tools::kPasswordFileMaxLine + 1, 'p') + "\n");
  testsupport::WriteFile(dir / "unreadable", "secret\n");
  ASSERT_EQ(chmod((dir / "unreadable").c_str(), 0), 0);
  const bool root = geteuid() == 0;  // root reads it all the same
  ASSERT_EQ(mkdir((dir / "folder").c_str(), 0700), 0);
  const struct {
    const char* name;
    std::string path;
  } cases[] = {
      {"missing", dir / "missing"},
      {"empty", dir / "empty"},
      {"a line too long", dir / "long"},
      {"a folder", dir / "folder"},
      {"endless", "/dev/zero"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string password;
    EXPECT_FALSE(tools::ReadPasswordFile(c.path.c_str(), &password)) << password.size() << " bytes read";
  }
  if (!root) {
    std::string password;
    EXPECT_FALSE(tools::ReadPasswordFile((dir / "unreadable").c_str(), &password));
  }
}

}  // namespace
