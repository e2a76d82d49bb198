// Keyed archives and the cache's JSON list columns, both read back from files anything
// with the user's rights may have written: any bytes decode to an object (join record,
// department tree) or to nil, and JSON text to a value or nil, without reading past
// the input or recursing without bound; what decodes archives again to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/foundation/JsonValues.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSKeyedArchiver.h"
#include "ui/app/models/BLTreeNodeModel.h"
#include "ui/foundation/models/TagJoinMeetingRecordObj.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const NSData bytes(std::vector<uint8_t>(data, data + size));
  if (Id root = NSKeyedUnarchiver::unarchiveObjectWithData(bytes)) {
    auto again = NSKeyedArchiver::archivedDataWithRootObject(root);
    if (!again) std::abort();
    auto twice = NSKeyedArchiver::archivedDataWithRootObject(NSKeyedUnarchiver::unarchiveObjectWithData(*again));
    if (!twice || !twice->isEqual(again.get())) std::abort();
  }
  (void)NSKeyedUnarchiver::unarchivedObjectOfClass<TagJoinMeetingRecordObj>(bytes);
  (void)NSKeyedUnarchiver::unarchivedObjectOfClass<BLTreeNodeModel>(bytes);
  if (Id value = jsonvalues::DecodeText(std::string_view(reinterpret_cast<const char*>(data), size))) {
    volatile size_t length = jsonvalues::EncodeText(value.get()).size();
    (void)length;
  }
  return 0;
}
