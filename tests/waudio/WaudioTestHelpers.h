#pragma once
// Helpers of the waudio tests: a configuration centre handed to the waudio module for
// one test, a home folder of the test's own, and a collector of delay reports.
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "tests/support/TempDir.h"

class CConfigCenter;

namespace waudiotest {

// A fresh configuration centre that the waudio module uses until the scope ends; the
// home folder points at a temporary folder meanwhile.
class ModuleScope {
 public:
  ModuleScope();
  ~ModuleScope();
  ModuleScope(const ModuleScope&) = delete;
  ModuleScope& operator=(const ModuleScope&) = delete;

  void SetNet(const char* key, const char* value);
  void SetLocal(const char* key, const char* value);
  const testsupport::TempDir& Home() const { return m_home; }

 private:
  testsupport::TempDir m_home;
  CConfigCenter* m_centre;
};

// Receives delay reports on any thread; the test waits for them with a bound.
struct DelayReports {
  std::mutex lock;
  std::condition_variable changed;
  int count = 0;
  int result = 0;
  int delay = 0;

  static int Callback(void* user, int result, int delayMs);
  // True when count reached n within the limit.
  bool WaitFor(int n, std::chrono::milliseconds limit);
  int Count();
};

}  // namespace waudiotest
