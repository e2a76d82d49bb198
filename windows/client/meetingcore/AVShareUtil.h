#pragma once
// The AV share utility's call on the assistant link that the media stream manager makes
// when it goes. First form: without a link it answers 1 and does nothing; the link's
// own work comes with the stream manager's recording.
#include <cstdint>
#include <memory>

namespace meetingcore {

class StreamMsgProcessor;

namespace AVShareUtil {

int CallStreamLink(std::shared_ptr<StreamMsgProcessor> link, uint32_t request, uint32_t first, uint32_t second);

}  // namespace AVShareUtil
}  // namespace meetingcore
