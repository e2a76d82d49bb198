#pragma once
// The meeting server's commands about what the room's screens show: the room layout
// (6513/6613), a user's layout told to another (6753/6754 in 6700), the follow-layout
// switch (6760), video pollings (6533/6633, 6534 and the polling list of 6634, 6756) and
// the videos a user receives (6762/6763). Intervals travel in milliseconds; the
// records hold seconds. Stateless; writers on the caller's thread, readers on the
// meeting session's pump.
#include <tinyxml.h>

#include <cstdint>
#include <list>
#include <map>
#include <memory>

#include "windows/client/meetingcore/LayoutRecords.h"
#include "windows/client/meetingcore/MeetingRecords.h"
#include "windows/client/meetingcore/SessionMsg.h"

namespace meetingcore {

using WndStateMsg = SessionMsgSingleData<MeetingLayoutInfo>;                         // 6613
using VideoPollingStateMsg = SessionMsgSingleData<VideoPollingState>;                // 6633
using VideoPollingListMsg = SessionMsgMultiData<int32_t, std::list<VideoPollingParam>>;  // 6634 key 2: end flag
using TellWndStateMsg = SessionMsgMultiData<MeetingLayoutInfo, int32_t, int32_t>;    // 6754: extension, follow
using RecvVideoListMsg = SessionMsgSingleData<std::list<RecvVideo>>;                 // 6763

using VideoPollingMap = std::map<uint8_t, VideoPollingParam>;

namespace MeetingServerProtocol {

// The layout's screens, then the screens merged into the older form; false, nothing
// written, when the layout holds no screen.
bool WriteWndStateList(TiXmlElement* cmd, const MeetingLayoutInfo& layout);
// Operation 1 start, 2 change, 3 stop.
bool WriteOperateVideoPolling(TiXmlElement* cmd, int32_t operation, const VideoPollingParam& polling);
bool WriteVideoPollingListReq(TiXmlElement* cmd);
// From the layout's user; false, nothing written, when the layout holds no screen.
bool WriteTellWndState(TiXmlElement* cmd, uint32_t dst, const MeetingLayoutInfo& layout, int32_t extensionScreen,
                       int32_t followLayout, int32_t extensionScreenCount);
bool WriteVideoPolling(TiXmlElement* cmd, uint32_t src, uint32_t dst, const VideoPollingMap& pollings);
bool WriteFollowLayoutState(TiXmlElement* cmd, uint32_t src, uint32_t dst, int32_t followLayout);
// Each entry's received flag goes out as Recv, so the receiver reads what was sent.
bool WriteRecvVideoList(TiXmlElement* cmd, uint32_t src, uint32_t dst, const std::list<RecvVideo>& videos);

// The older form with DataActive 1 on screen 0 holds the reading thread for 200 ms.
std::shared_ptr<SessionMsg> ParseWndState(TiXmlElement* cmd);
// Empty without a VideoPolling element carrying its own val (the polling id).
std::shared_ptr<SessionMsg> ParseVideoPollingState(TiXmlElement* cmd);
// The polling part of 6634; empty when neither VideoPolling nor VideoPollingEnd is there.
std::shared_ptr<SessionMsg> ParseVideoPollingList(TiXmlElement* cmd);
// Sub-message readers, on the "msg" element.
std::shared_ptr<SessionMsg> ParseTellWndState(TiXmlElement* msg);
std::shared_ptr<SessionMsg> ParseRecvVideoList(TiXmlElement* msg);

}  // namespace MeetingServerProtocol
}  // namespace meetingcore
