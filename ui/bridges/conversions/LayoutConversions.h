#pragma once
// The meeting window's shared layout and the video-polling state between the core's
// records and the layout objects. A list inside an area crosses only when the source
// has elements, and then replaces the other side's list; an empty one leaves it. A nil
// object answers false and writes nothing. Main thread only.
#include "clientcommon/meetingcore/ConfRecords.h"
#include "clientcommon/meetingcore/WndStateInfo.h"
#include "ui/foundation/models/WndStateObjects.h"

// Fills the object's own sub-objects; a nil one is left out.
bool WndStateInfoToRoomWndStateObj(const WndStateInfo& state, RoomWndStateObj* object);
bool RoomWndStateObjToWndStateInfo(const RoomWndStateObj* object, WndStateInfo& state);
bool WndFullAreaToFullAreaObj(const WndFullArea& area, FullAreaObj* object);
bool FullAreaObjToWndFullArea(const FullAreaObj* object, WndFullArea& area);
bool WndAreaToAreaDataObj(const WndDataArea& area, AreaDataObj* object);
bool AreaDataObjToWndArea(const AreaDataObj* object, WndDataArea& area);
// pollStateID stays the object's.
bool WndDataBlockToDataBlockObj(const WndDataBlock& block, DataBlockObj* object);
bool DataBlockObjToWndDataBlock(const DataBlockObj* object, WndDataBlock& block);
// mediaID stays the object's.
bool VideoPollingStateToVideoPollingStateObj(const VideoPollingStateInfo& state, VideoPollingStateObj* object);
