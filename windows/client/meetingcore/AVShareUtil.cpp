#include "windows/client/meetingcore/AVShareUtil.h"

namespace meetingcore::AVShareUtil {

int CallStreamLink(std::shared_ptr<StreamMsgProcessor> link, uint32_t /*request*/, uint32_t /*first*/,
                   uint32_t /*second*/) {
  if (!link) return 1;
  return 0;
}

}  // namespace meetingcore::AVShareUtil
