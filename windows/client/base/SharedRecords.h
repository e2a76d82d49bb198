#pragma once
// Small records that several modules of the client share. Plain values: copy and
// destruction are the members' own.
#include <array>
#include <cstdint>
#include <string>

// An FTP target (URL, remote folder, user, password) or a statistics row.
struct FourStringRecord {
  std::string first;
  std::string second;
  std::string third;
  std::string fourth;
};

// The default audio/video devices and the follow-the-system flags (bits 0 and 1 of
// "User.Last.Audio.Follow.System").
struct AVDeviceNameRecord {
  std::wstring audioCapture;
  std::wstring audioPlay;
  std::wstring videoCapture;
  bool followSystemCapture = false;
  bool followSystemPlay = false;
};

// The last start-up record.
struct AppDefaultDataRecord {
  bool audioOn = false;
  bool videoOn = false;
  uint32_t userId = 0;
  uint32_t roomId = 0;
  uint32_t reserved = 0;
  int32_t proxyType = 0;
  int32_t proxyPort = 0;
  std::wstring proxyAddr;
  std::wstring entranceAddr;
  std::wstring text1;
  std::wstring text2;
  std::wstring loginServerAddr;
  std::wstring meetingTime;
};

// The video device's capture and encoder parameters: 52 words.
struct VideoCaptureParam {
  std::array<uint32_t, 52> words{};
  // Start state: every word 0 except the profile (word 0) and words 18 and 27, all 1.
  void Reset();
};
