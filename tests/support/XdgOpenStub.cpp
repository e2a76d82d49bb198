/*
 * Writes a small shell script named xdg-open into a temporary directory and puts that directory
 * first on PATH, so programs started afterwards run it instead.
 */
#include "tests/support/XdgOpenStub.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace testsupport {

XdgOpenStub::XdgOpenStub() : m_oldPath(getenv("PATH") ? getenv("PATH") : "") {
  std::ofstream(m_dir / "xdg-open") << "#!/bin/sh\n{ printf 'argc=%s\\n' \"$#\"; for a; do printf 'arg=%s\\n' \"$a\"; "
                                       "done; } >> '"
                                    << (m_dir / "calls") << "'\n";
  // Without the execute permission a PATH search would pass over the script.
  std::filesystem::permissions(m_dir / "xdg-open", std::filesystem::perms::owner_all);
  setenv("PATH", (m_dir.path() + ":" + m_oldPath).c_str(), 1);
}

XdgOpenStub::~XdgOpenStub() { setenv("PATH", m_oldPath.c_str(), 1); }

std::string XdgOpenStub::Calls() const { return ReadFile(m_dir / "calls"); }

void XdgOpenStub::Clear() { std::filesystem::remove(m_dir / "calls"); }

}  // namespace testsupport
