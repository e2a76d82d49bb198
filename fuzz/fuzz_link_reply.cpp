// A body the assistant sends the client on the link: loaded as the client's end loads
// it, then every field its reply handlers read.
#include <cstddef>
#include <cstdint>

#include "windows/client/meetingcore/LinkReplyBody.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TiXmlElement reply("");
  uint16_t id = 0;
  if (!meetingcore::LoadLinkReply(data, uint32_t(size), &reply, &id)) return 0;
  for (const char* name : {"Result", "ContextID", "InputHandle", "UserID", "MediaType", "MediaID", "RecordTime",
                           "Operation"})
    meetingcore::LinkReplyInt(&reply, name, -1);
  return 0;
}
