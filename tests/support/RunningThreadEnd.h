#pragma once
// Destroys thread objects of the system while their threads run and checks that each
// class stopped its own thread: the base class reports on the standard error stream a
// thread that is still running when it is destroyed.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/WThread.h"

namespace testsupport {

struct RunningThread {
  WBASELIB::WThread* thread = nullptr;
  // Empty: delete.
  std::function<void()> destroy;
};

struct RunningThreadCase {
  const char* name;
  // Builds the object and starts its thread the way its users do.
  std::function<RunningThread()> start;
};

inline void ExpectEachStopsItsOwnThread(const std::vector<RunningThreadCase>& cases) {
  for (const RunningThreadCase& c : cases) {
    SCOPED_TRACE(c.name);
    RunningThread running = c.start();
    ASSERT_NE(running.thread, nullptr);
    ASSERT_EQ(running.thread->IsRunning(), 1);
    testing::internal::CaptureStderr();
    if (running.destroy) {
      running.destroy();
    } else {
      delete running.thread;
    }
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(errors.find("WThread destroyed while its thread runs"), std::string::npos) << errors;
  }
}

}  // namespace testsupport
