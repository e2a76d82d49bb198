/*
 * Gives the channel tests their ports, paths, numbered frames and direct access to the header
 * words. Log lines reach a shared list through the sink that CaptureLog installs; the list is
 * never emptied, so they add up from test to test.
 */
#include "tests/mediachannel/ChannelTestKit.h"

#include <zlib.h>

#include <cstring>
#include <mutex>

#include "platform/winport/UserShm.h"
#include "tests/support/TestChannels.h"
#include "windows/common/mediachannel/ChannelLayout.h"
#include "windows/common/mediachannel/ChannelLog.h"

namespace channeltest {

namespace {
// Guards g_log, since channels may log from several threads.
std::mutex g_logLock;
std::vector<std::string> g_log;

void Record(const char* line) {
  std::lock_guard<std::mutex> lock(g_logLock);
  g_log.emplace_back(line);
}
}  // namespace

uint32_t UniquePort() { return testsupport::TestChannelPort(); }

std::string ShmPath(const std::wstring& name) { return "/dev/shm" + winport::UserObjectName(name); }

void CaptureLog() { mediachannel::SetLogSink(&Record); }

// Returns a copy, so callers such as LogHas can walk the lines without holding the lock.
std::vector<std::string> LogLines() {
  std::lock_guard<std::mutex> lock(g_logLock);
  return g_log;
}

bool LogHas(const std::string& text) {
  for (const std::string& line : LogLines()) {
    if (line.find(text) != std::string::npos) return true;
  }
  return false;
}

void FillFrame(uint32_t number, uint8_t* data, uint32_t length) {
  // The added 1 keeps frame 0 from starting at state 0, which the shifts and XORs below would
  // never leave.
  uint64_t state = 0x9E3779B97F4A7C15ull * (number + 1);
  uint32_t i = 0;
  for (; i + 8 <= length; i += 8) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    std::memcpy(data + i, &state, 8);
  }
  for (; i < length; ++i) data[i] = static_cast<uint8_t>(state >> (i % 8));
  // Comes last, because the fill has already written over these bytes; a frame under 4 bytes holds
  // only part of its number.
  std::memcpy(data, &number, length < 4 ? length : 4);
}

uint32_t Crc(const uint8_t* data, uint32_t length) {
  return static_cast<uint32_t>(crc32(crc32(0, nullptr, 0), data, length));
}

uint32_t Cursor(const void* view) {
  return mediachannel::HeaderWord(const_cast<void*>(view), mediachannel::kCursorOffset).load();
}
uint32_t Count(const void* view) {
  return mediachannel::HeaderWord(const_cast<void*>(view), mediachannel::kCountOffset).load();
}
void SetCursor(void* view, uint32_t cursor) {
  mediachannel::HeaderWord(view, mediachannel::kCursorOffset).store(cursor);
}
void SetCount(void* view, uint32_t count) { mediachannel::HeaderWord(view, mediachannel::kCountOffset).store(count); }
void ConsumeAll(void* view) { SetCursor(view, Count(view)); }

}  // namespace channeltest
