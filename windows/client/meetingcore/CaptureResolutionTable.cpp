/*
 * Holds two constant tables of equal length and an atomic pointer that selects one of them.
 * Readers load the pointer without a lock, and since both tables are static, a pointer taken
 * before a switch stays valid after it.
 */
#include "windows/client/meetingcore/CaptureResolutionTable.h"

#include <atomic>

namespace meetingcore {

namespace {

constexpr CaptureResolution kStandard[kCaptureResolutionRows] = {
    {352, 288, "352 * 288", 15, 280000},      {640, 480, "640 * 480", 15, 512000},
    {720, 576, "720 * 576", 15, 786000},      {1280, 720, "1280 * 720", 15, 1024000},
    {1920, 1080, "1920 * 1080", 15, 1536000}, {3840, 2160, "3840 * 2160", 15, 1536000}};
constexpr CaptureResolution kShareDongle[kCaptureResolutionRows] = {
    {320, 180, "320 * 180", 15, 280000},      {640, 360, "640 * 360", 15, 512000},
    {960, 540, "960 * 540", 15, 786000},      {1280, 720, "1280 * 720", 15, 1024000},
    {1920, 1080, "1920 * 1080", 15, 1536000}, {3840, 2160, "3840 * 2160", 15, 1536000}};

std::atomic<const CaptureResolution*> g_table{kStandard};
std::atomic<bool> g_shareDongleVideo{false};

}  // namespace

const CaptureResolution* CaptureResolutionTable() { return g_table.load(); }
bool IsShareDongleVideo() { return g_shareDongleVideo.load(); }

void UseShareDongleVideo() {
  g_shareDongleVideo.store(true);
  // The table is stored after the flag, so a thread that already sees this table also sees the
  // flag set, as long as no reset comes between.
  g_table.store(kShareDongle);
}

void ResetCaptureResolutionTable() {
  g_shareDongleVideo.store(false);
  g_table.store(kStandard);
}

}  // namespace meetingcore
