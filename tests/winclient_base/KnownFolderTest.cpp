// Known folders from the environment.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/winport/KnownFolder.h"

namespace {

// Sets an environment variable for the scope of one case, restoring it after.
class ScopedEnvVar {
 public:
  // The name is kept as a bare pointer, so it has to outlive this object; the cases pass string
  // literals.
  ScopedEnvVar(const char* name, const char* value) : m_name(name) {
    // The old value is copied before setenv or unsetenv runs, since either call may invalidate the
    // pointer getenv gave. m_had tells a variable that was unset from one that was set to an empty
    // text.
    if (const char* old = std::getenv(name)) m_old = old, m_had = true;
    if (value != nullptr) setenv(name, value, 1);
    else unsetenv(name);
  }
  ~ScopedEnvVar() {
    if (m_had) setenv(m_name, m_old.c_str(), 1);
    else unsetenv(m_name);
  }

 private:
  const char* m_name;
  std::string m_old;
  bool m_had = false;
};

TEST(KnownFolder, FromTheEnvironment) {
  ScopedEnvVar home("CORVALINK_HOME", "/srv/kqhome");
  EXPECT_EQ(winport::KnownFolderPath(winport::KnownFolder::kDocuments), "/srv/kqhome/Documents/");
  // rfind with position 0 can match only at the start, so 0 means the path begins with the home
  // folder.
  EXPECT_EQ(winport::KnownFolderPath(winport::KnownFolder::kDataRoot).rfind("/srv/kqhome/", 0), 0u);
  const struct {
    const char* tmpdir;
    const char* expected;
  } cases[] = {{"/var/tmp/x", "/var/tmp/x/"}, {"/var/tmp/y/", "/var/tmp/y/"}, {"", "/tmp/"}, {nullptr, "/tmp/"}};
  // A folder gets its closing slash only when it lacks one. An empty TMPDIR counts as an unset
  // one, and both give "/tmp/".
  for (const auto& c : cases) {
    ScopedEnvVar tmp("TMPDIR", c.tmpdir);
    EXPECT_EQ(winport::KnownFolderPath(winport::KnownFolder::kTemporary), c.expected);
  }
}

}  // namespace
