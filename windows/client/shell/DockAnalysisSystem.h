#pragma once
// The client's side of the analytics agent: reads the analytics settings from the
// enciphered configuration files, starts the agent, describes the machine (board,
// operating system, processor, memory, sound and display hardware, cameras and audio
// devices), stores the description in the application configuration and posts the
// launch event, the device data and task timings.
//
// Threads: Init on the main thread at start-up, PostLaunch on a shell worker,
// PostDeviceData and PostTaskElapsed on the notice thread. m_lock guards every member:
// the launch report and a device-data request may overlap.
#include <cstdint>
#include <mutex>
#include <string>

#include "windows/client/meetingcore/AppConfig.h"

class DockAnalysisSystem {
 public:
  // The one object of the process, made on first use.
  static DockAnalysisSystem& Instance();

  // True when the agent started.
  bool Init(const std::wstring& productConfigPath, const std::wstring& analyticsConfigPath, bool publicService);
  // False only without the application object.
  bool PostLaunch();
  void GetNormalInfo();
  void PostDeviceData(uint32_t deviceType);
  // Posts on a thread of its own, which owns the text.
  void PostTaskElapsed(std::string text);

  // Where the system's files are read (tests hand in a fixture tree); "/" by default.
  void SetSystemRoot(const std::string& root);
  meetingcore::AppDeviceInfo Description();
  std::string AppKey();
  std::string Version();

 private:
  DockAnalysisSystem();
  void CollectNormalInfo();  // m_lock held

  std::mutex m_lock;
  std::wstring m_productConfigPath;
  std::wstring m_analyticsConfigPath;
  std::string m_version;
  std::string m_appKey;
  std::wstring m_deviceId;
  meetingcore::AppDeviceInfo m_description;
  std::string m_root = "/";
};
