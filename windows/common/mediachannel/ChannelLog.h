#pragma once
// Where the channels' log lines go: each program binds its own logger once at start
// (Corvalink's client log, Kelpdesk's "Kelpdesk"); before that lines are dropped. Any
// thread may log.
namespace mediachannel {

using LogSink = void (*)(const char* line);

void SetLogSink(LogSink sink);
void ChannelLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace mediachannel
