#pragma once
// What the media-session tests share: bounded waits, the module's log lines, the fake
// access connection, a global interface over the test framework's session manager, and
// the executor centre started for one test.
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Sonvix/wmultiavmp/AvmpLog.h"
#include "Sonvix/wmultiavmp/GlobalInterface.h"
#include "Sonvix/wmultiavmp/basesession.h"
#include "Sonvix/wmultiavmp/jwp_port/IJwpConnection.h"
#include "tests/wmultiavmp/AvmpFakeConnection.h"
#include "tests/wmultiavmp/AvmpLogLines.h"
#include "tests/support/TestFramework.h"
#include "tests/support/WaitUntil.h"

namespace avmptest {

// Polls pred until it holds or timeoutMs pass.
inline bool WaitFor(const std::function<bool()>& pred, int timeoutMs = 5000) {
  return testsupport::WaitUntil(pred, timeoutMs, 1);
}

// A global interface holding the test framework's session manager and services.
class TestGlobal {
 public:
  explicit TestGlobal(sonvix::IJwpConnection* connection = nullptr) {
    result = global.Initialize(testsupport::Framework(), nullptr, nullptr, nullptr, testsupport::ClientManager(),
                               connection);
  }
  wmultiavmp::CGlobalInterface global;
  HRESULT result;
};

// The executor centre, started on the test framework's session manager for one test.
class ExecutorScope {
 public:
  ExecutorScope() { started = wmultiavmp::CSessionExecutorCenter::GetInstance().Start(testsupport::ClientManager()); }
  ~ExecutorScope() { wmultiavmp::CSessionExecutorCenter::GetInstance().Shutdown(); }
  bool started;
};

}  // namespace avmptest
