/*
 * Keeps one process-wide callback in an atomic, so it can be set and read on different threads;
 * the last one set wins.
 */
#include "ui/bridges/adaptors/ReceivedPictureSink.h"

#include <atomic>

namespace received_pictures {

namespace {
std::atomic<wvideo::RenderRawDataCallback> g_sink{nullptr};
}  // namespace

void SetSink(wvideo::RenderRawDataCallback sink) { g_sink.store(sink); }

wvideo::RenderRawDataCallback Sink() { return g_sink.load(); }

}  // namespace received_pictures
