#pragma once
// Where a program that keeps what it received (CorvalinkMac --dump-received) takes each
// decoded picture of a remote participant's tile: the remote tiles hand it to their
// render with their user's id. Set on the main thread before a meeting starts; the
// sink is called on the render's decode thread, with the render lock held, so it copies
// and returns.
#include <cstdint>

#include "Sonvix/WVideo/Render/IVideoRenderProxy.h"

namespace received_pictures {

void SetSink(wvideo::RenderRawDataCallback sink);
// Null when none is set.
wvideo::RenderRawDataCallback Sink();

}  // namespace received_pictures
