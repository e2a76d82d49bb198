// XML property lists, as the launcher reads its configuration and a bundle its
// information list: any text either reads into values or is refused whole.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/foundation/PropertyList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (Id value = PropertyListFromXml(text)) {
    volatile size_t length = value->description().size();
    (void)length;
  }
  return 0;
}
