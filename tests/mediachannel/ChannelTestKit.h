#pragma once
// What the channel tests share: ports no other test run uses, the log lines the channels
// wrote, and frames whose bytes follow from their number so a reader can check them.
#include <cstdint>
#include <string>
#include <vector>

namespace channeltest {

// A port number for channel names that no other test process uses at the same time.
uint32_t UniquePort();

// Where the object of that wide name lives.
std::string ShmPath(const std::wstring& name);

// Captures the channels' log lines from now on.
void CaptureLog();
std::vector<std::string> LogLines();
bool LogHas(const std::string& text);

// Fills a frame of that number: its number in the first bytes, then bytes drawn from it.
void FillFrame(uint32_t number, uint8_t* data, uint32_t length);
uint32_t Crc(const uint8_t* data, uint32_t length);

// Header words of a mapped channel, as the other side would set them.
uint32_t Cursor(const void* view);
uint32_t Count(const void* view);
void SetCursor(void* view, uint32_t cursor);
void SetCount(void* view, uint32_t count);
// Takes every frame written so far, as a reader would, without the semaphore.
void ConsumeAll(void* view);

}  // namespace channeltest
