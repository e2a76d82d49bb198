#pragma once
// A stub xdg-open first on PATH while this lives: each run appends "argc=N" and one
// "arg=A" line per argument to its record, so a test sees exactly what a program handed
// the desktop's opener. PATH is put back when it goes. The test's thread only.
#include <string>

#include "tests/support/TempDir.h"

namespace testsupport {

class XdgOpenStub {
 public:
  XdgOpenStub();
  ~XdgOpenStub();
  XdgOpenStub(const XdgOpenStub&) = delete;
  XdgOpenStub& operator=(const XdgOpenStub&) = delete;

  // What the runs so far wrote; "" before the first.
  std::string Calls() const;
  // Forgets the runs so far.
  void Clear();

 private:
  TempDir m_dir;
  std::string m_oldPath;
};

}  // namespace testsupport
