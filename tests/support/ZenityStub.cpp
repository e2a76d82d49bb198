/*
 * Writes a shell script named zenity into a temporary directory and puts that directory first on
 * PATH. Test and script then talk through files there: the script appends to calls, keeps waiting
 * in place while it polls, and takes answer once Choose or Cancel has put it there.
 */
#include "tests/support/ZenityStub.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace testsupport {

ZenityStub::ZenityStub() : m_oldPath(getenv("PATH") ? getenv("PATH") : "") {
  const std::string dir = "'" + m_dir.path() + "'";
  // The answer file is taken by a rename, so a run reads it whole and only once.
  std::ofstream(m_dir / "zenity") << "#!/bin/sh\n"
                                     "{ printf 'argc=%s\\n' \"$#\"; for a; do printf 'arg=%s\\n' \"$a\"; done; } >> "
                                  << dir << "/calls\n"
                                     "touch " << dir << "/waiting\n"
                                     "i=0\n"
                                     "while [ $i -lt 600 ]; do\n"
                                     "  if mv " << dir << "/answer " << dir << "/taken 2>/dev/null; then\n"
                                     "    rm -f " << dir << "/waiting\n"
                                     "    [ -s " << dir << "/taken ] || exit 1\n"
                                     "    cat " << dir << "/taken; echo; exit 0\n"
                                     "  fi\n"
                                     "  sleep 0.1; i=$((i + 1))\n"
                                     "done\n"
                                     "rm -f " << dir << "/waiting\n"
                                     "exit 1\n";
  // A file made by ofstream has no execute bit, and without one the PATH search would pass over
  // the stub.
  std::filesystem::permissions(m_dir / "zenity", std::filesystem::perms::owner_all);
  setenv("PATH", (m_dir.path() + ":" + m_oldPath).c_str(), 1);
}

ZenityStub::~ZenityStub() { setenv("PATH", m_oldPath.c_str(), 1); }

std::string ZenityStub::Calls() const { return ReadFile(m_dir / "calls"); }

bool ZenityStub::Waiting() const { return std::filesystem::exists(m_dir / "waiting"); }

// Writes under a name the script doesn't poll for, then renames. Were answer written in place, a
// poll could take it while still empty, which the script treats as a cancel.
void ZenityStub::Choose(const std::string& path) {
  WriteFile(m_dir / "answer.new", path);
  std::filesystem::rename(m_dir / "answer.new", m_dir / "answer");
}

void ZenityStub::Cancel() {
  WriteFile(m_dir / "answer.new", "");
  std::filesystem::rename(m_dir / "answer.new", m_dir / "answer");
}

}  // namespace testsupport
