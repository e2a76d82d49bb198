#include "windows/client/shell/DockAnalysisSystem.h"

#include <array>
#include <thread>
#include <vector>

#include "base/charset.h"
#include "windows/client/base/LogStatement.h"
#include "windows/client/base/ProductConfig.h"
#include "windows/client/base/ReportSysInfo.h"
#include "windows/client/meetingcore/AppComponent.h"
#include "windows/client/meetingcore/KQApplication.h"
#include "windows/client/shell/SysInfo.h"
#include "windows/client/standins/umsagent/UMSAgent.h"

namespace {

std::string Narrow(const std::wstring& text) { return WBASELIB::WideToUtf8String(text.c_str()); }
std::wstring Wide(const std::string& text) { return WBASELIB::Utf8ToWideString(text); }

std::wstring Joined(const std::vector<std::string>& items, const char* separator, bool afterEach) {
  std::string text;
  for (size_t i = 0; i < items.size(); ++i) text += (i && !afterEach ? separator : "") + items[i] + (afterEach ? separator : "");
  return Wide(text);
}

std::vector<std::string> Narrowed(const std::vector<std::wstring>& items) {
  std::vector<std::string> narrow;
  for (const std::wstring& item : items) narrow.push_back(Narrow(item));
  return narrow;
}

}  // namespace

DockAnalysisSystem& DockAnalysisSystem::Instance() {
  static DockAnalysisSystem instance;
  return instance;
}

DockAnalysisSystem::DockAnalysisSystem() { m_description.deviceName = L"x86PC"; }

void DockAnalysisSystem::SetSystemRoot(const std::string& root) {
  std::lock_guard<std::mutex> hold(m_lock);
  m_root = root;
}

meetingcore::AppDeviceInfo DockAnalysisSystem::Description() {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_description;
}

std::string DockAnalysisSystem::AppKey() {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_appKey;
}

std::string DockAnalysisSystem::Version() {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_version;
}

bool DockAnalysisSystem::Init(const std::wstring& productConfigPath, const std::wstring& analyticsConfigPath,
                              bool publicService) {
  meetingcore::KQApplication* app = meetingcore::KQApplication::GetInstance();
  if (!app) return false;
  std::string productId = "KQDefault", version = "0.0.0.0", appKey = "0", collectHome, configHome, opsHome;
  ProductConfig::ReadValue(productConfigPath.c_str(), "ProductID", "", productId, "KQDefault");
  ProductConfig::ReadValue(productConfigPath.c_str(), "Version", "", version, "0.0.0.0");
  ProductConfig::ReadValue(analyticsConfigPath.c_str(), "AppKey", publicService ? "public" : "private", appKey, "0");
  ProductConfig::ReadValue(analyticsConfigPath.c_str(), "CollectHome", "", collectHome, "");
  ProductConfig::ReadValue(analyticsConfigPath.c_str(), "ConfigHome", "", configHome, "");
  ProductConfig::ReadValue(analyticsConfigPath.c_str(), "OpsHome", "", opsHome, "");
  std::string deviceId;
  {
    std::lock_guard<std::mutex> hold(m_lock);
    m_productConfigPath = productConfigPath;
    m_analyticsConfigPath = analyticsConfigPath;
    m_version = version;
    m_appKey = appKey;
    if (const meetingcore::ProductInfo* product = app->Config().GetProductInfoRef()) m_deviceId = product->strDeviceID;
    deviceId = Narrow(m_deviceId);
  }
  IComponentFactory* factory = app->GetAppComponent() ? app->GetAppComponent()->GetComponentFactory() : nullptr;
  const bool started = UMSAgent::OnAppStart(deviceId.c_str(), appKey.c_str(), productId.c_str(), version.c_str(), factory);
  if (!started) return false;
  UMSAgent::SetHomePageUrl(collectHome.c_str(), configHome.c_str(), opsHome.c_str());
  UMSAgent::SetDefaultAnalysisPageUrl(collectHome.c_str());
  return true;
}

bool DockAnalysisSystem::PostLaunch() {
  meetingcore::KQApplication* app = meetingcore::KQApplication::GetInstance();
  if (!app) return false;
  {
    std::lock_guard<std::mutex> hold(m_lock);
    CollectNormalInfo();
    const kqcommon::ReportDevices devices = kqcommon::ListReportDevices();
    m_description.camaraModel = Joined(Narrowed(devices.videoCapture), ";", true);
    m_description.microphone = Joined(Narrowed(devices.audioCapture), ";", true);
    m_description.speaker = Joined(Narrowed(devices.audioPlay), ";", true);
    app->Config().SetDeviceInfo(m_description);
  }
  UMSAgent::OnPostEvent("launch_Windows");
  UMSAgent::OnPostClientData();
  UMSAgent::Enable(true);
  return true;
}

void DockAnalysisSystem::GetNormalInfo() {
  std::lock_guard<std::mutex> hold(m_lock);
  CollectNormalInfo();
}

void DockAnalysisSystem::CollectNormalInfo() {
  KQ_LOGW(L"DockAnalysisSystem::GetNormalInfo:*************************************************.\n");
  const SysInfo system(m_root);
  const std::string vendor = system.BoardVendor(), board = system.BoardProduct();
  if (!vendor.empty() || !board.empty()) {
    m_description.manufacturer = Wide(vendor);
    KQ_LOG("%s\n", ("Computer\t:" + vendor + "  " + board).c_str());
  }
  const std::string os = system.OsName();
  if (os.empty()) {
    KQ_LOG("OS\t:Cannot get\n");
  } else {
    m_description.os = Wide(os);
    KQ_LOG("%s\n", ("OS\t:" + os).c_str());
  }
  m_description.osVersion = kqcommon::GetOsVersionNumbers();
  KQ_LOG("%s\n", ("osVersion\t:" + Narrow(m_description.osVersion)).c_str());
  const uint64_t total = system.MemoryTotalMiB();
  m_description.memoryModel = std::to_wstring(total);
  KQ_LOG("Memory\t:%dMB\n", int(total));
  KQ_LOG("Avail memory\t:%dMB\n", int(system.MemoryAvailableMiB()));
  const std::string cpu = system.ProcessorName();
  if (cpu.empty()) {
    KQ_LOG("CPU regedit open failed\n");
  } else {
    m_description.cpuModel = Wide(cpu);
    KQ_LOG("%s(num:%d)\n", ("CPU\t:" + cpu).c_str(), system.ProcessorCount());
  }
  m_description.soundCardModel = Joined(system.SoundCards(), ",", false);
  KQ_LOG("%s\n", ("SoundCard\t:" + Narrow(m_description.soundCardModel)).c_str());
  m_description.gpuModel = Joined(system.DisplayAdapters(), ",", false);
  m_description.videoCardModel = m_description.gpuModel;
  KQ_LOG("%s\n", ("VideoCard\t:" + Narrow(m_description.gpuModel)).c_str());
  const std::string host = system.HostName();
  if (!host.empty()) m_description.deviceName = Wide(host);
  KQ_LOGW(L"DockAnalysisSystem::GetNormalInfo:=================================================.\n");
}

void DockAnalysisSystem::PostDeviceData(uint32_t deviceType) {
  std::string deviceId;
  std::array<std::string, 14> texts;
  {
    std::lock_guard<std::mutex> hold(m_lock);
    deviceId = Narrow(m_deviceId);
    const meetingcore::AppDeviceInfo& d = m_description;
    // The agent's order: indexes 0, 2, 3, 11, 4, 1, 5, 6, 7, 8, 9, 10, 12, 13.
    const std::wstring* ordered[14] = {&d.deviceName,     &d.osVersion,   &d.brand,          &d.camaraModel,
                                       &d.cpuModel,       &d.entry2,      &d.gpuModel,       &d.manufacturer,
                                       &d.memoryModel,    &d.os,          &d.soundCardModel, &d.videoCardModel,
                                       &d.microphone,     &d.speaker};
    for (size_t i = 0; i < texts.size(); ++i) texts[i] = Narrow(*ordered[i]);
  }
  std::array<const char*, 14> pointers{};
  for (size_t i = 0; i < texts.size(); ++i) pointers[i] = texts[i].empty() ? nullptr : texts[i].c_str();
  UMSAgent::PostDeviceData(deviceId.c_str(), deviceType, pointers);
}

void DockAnalysisSystem::PostTaskElapsed(std::string text) {
  // The thread owns the text from its start, so the caller need not wait for it.
  std::thread([owned = std::move(text)] { UMSAgent::OnPostTaskElapsed(owned.c_str()); }).detach();
}
