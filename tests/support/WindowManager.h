#pragma once
// openbox started on a test's display, returned once it manages windows. It names the
// desktop before it takes map requests, so a window mapped in between would stay
// unmanaged: it is up only when a window of its own here has been given WM_STATE.
#include <memory>
#include <string>

#include "tests/support/ChildProcess.h"

namespace testsupport {

// nullptr when openbox did not come up within about fifteen seconds. Its output goes to
// `logPath` ("" for /dev/null). It ends with the returned object.
std::unique_ptr<ChildProcess> StartOpenbox(const std::string& display, const std::string& logPath);

}  // namespace testsupport
