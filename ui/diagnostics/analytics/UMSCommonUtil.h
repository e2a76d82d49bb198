#pragma once
// Stateless helpers of the analytics agent: the device identifier, time texts and time
// stamp, the request sign and the description of the machine.
//
// On Linux the machine's facts are read from files under a root ("/" on a live system;
// tests point it at a fixture tree): "etc/machine-id", "etc/os-release" and
// "sys/class/dmi/id/product_name". The identifier is a name-based UUID (version 3) of
// the machine id under the client's own namespace, or a random one when the machine has
// no id; it is kept in a 0600 file (the keychain item "UMSAgentUDID" of "UMSAgent"
// elsewhere), "<data folder>/UMSAgent.UMSAgentUDID" unless set, and returned unchanged
// once stored. No command is run.
//
// Threads: any thread; setting the root and the identifier file is for before use.
#include <cstdint>
#include <memory>
#include <string>

#include "ui/diagnostics/analytics/AnalyticsRecords.h"

namespace ums {

class UMSCommonUtil {
 public:
  static void setFactsRoot(const std::string& root);  // "" restores "/"
  static void setIdentifierPath(const std::string& path);  // "" restores the default
  static std::string identifierPath();

  static std::string getUMSUDID();
  // The name-based identifier of a machine id ("" gives a random one).
  static std::string identifierOfMachineId(const std::string& machineId);
  static std::string getCurrentTime();
  static std::string getDateStr(double secondsSince1970);
  static double currentTimeStamp();
  static std::string creatSign(const std::string& appKey, const std::string& version, int64_t timestamp);
  // What the main thread knows of the display: "%.fx%.f" of the screen's size, "0x0"
  // without one.
  static std::string mainScreenResolution();
  // A new description of the machine; `resolution` as mainScreenResolution gave it on
  // the main thread. Logs it.
  static std::shared_ptr<ClientData> getDeviceInfo(const std::string& version, const std::string& resolution);
  static std::string machineName();
  static std::string modelIdentifier();
  static std::string getSystemVersion();
  // Component 1, 2 or 3 of the system's VERSION_ID; 0 when missing.
  static int64_t GetOSVersionComponent(int component);
  // The main bundle's identifier.
  static std::string bundleIdentifier();
};

}  // namespace ums
