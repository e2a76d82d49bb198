// The fake component kit's device script as a test or `corecli devices --fake` may be
// handed it: any text is read as the script; a script that loads is reflected back.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tests/support/FakeComponents.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  testsupport::FakeComponents kit;
  std::string error;
  const bool loaded = kit.LoadScript(std::string(reinterpret_cast<const char*>(data), size), &error);
  size_t total = loaded ? kit.microphones.size() + kit.speakers.size() + kit.cameras.size() + kit.cameraIds.size()
                        : error.size();
  (void)total;
  return 0;
}
