#pragma once
// A stub zenity first on PATH while this lives, standing in for the file chooser a person
// answers: each run appends "argc=N" and one "arg=A" line per argument to its record,
// then waits (at most 60 s) until the test answers. Choose(path) makes the waiting run
// print the path and end with status 0, as zenity does for a picked file; Cancel() makes
// it end with status 1 and no output. PATH is put back when it goes. The test's thread only.
#include <string>

#include "tests/support/TempDir.h"

namespace testsupport {

class ZenityStub {
 public:
  ZenityStub();
  ~ZenityStub();
  ZenityStub(const ZenityStub&) = delete;
  ZenityStub& operator=(const ZenityStub&) = delete;

  // What the runs so far wrote; "" before the first.
  std::string Calls() const;
  // Whether a run is waiting for its answer now.
  bool Waiting() const;
  // The answers the next waiting run takes.
  void Choose(const std::string& path);
  void Cancel();

 private:
  TempDir m_dir;
  std::string m_oldPath;
};

}  // namespace testsupport
