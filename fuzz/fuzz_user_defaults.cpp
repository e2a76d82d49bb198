// The user defaults file, which anything with the user's rights may have written or cut
// short: any bytes either open as a store whose values read back and write out again,
// or are kept aside as damaged with the store empty. (No write back: its fsync would
// slow each input a hundredfold.)
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/foundation/NSData.h"
#include "platform/foundation/NSUserDefaults.h"

namespace {

const std::string& Folder() {
  static const std::string folder = [] {
    char name[] = "/tmp/fuzz_user_defaults.XXXXXX";
    const char* made = mkdtemp(name);
    return std::string(made ? made : "/tmp");
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = Folder() + "/defaults.json";
  const std::string bad = path + ".bad";
  std::remove(bad.c_str());
  if (FILE* file = std::fopen(path.c_str(), "wb")) {
    if (size) std::fwrite(data, 1, size, file);
    std::fclose(file);
  }
  {
    NSUserDefaults store(path);
    // The seeds keep their values under these keys.
    for (const char* key : {"a", "b", "c", "privateNetworkLogin"}) {
      if (Id value = store.objectForKey(key)) {
        volatile size_t length = value->description().size();
        (void)length;
      }
      (void)store.boolForKey(key);
      (void)store.integerForKey(key);
      (void)store.doubleForKey(key);
      (void)store.dataForKey(key);
    }
  }
  std::remove(path.c_str());
  std::remove(bad.c_str());
  return 0;
}
