#pragma once
// The device report of the feature model (uploadDeviceInfosWithModel:) on Linux: the
// machine's description from jwutil::CHardWareManager, the event and the meeting part,
// signed and posted as JSON through the "WebRequest" component. Fire and forget: the
// reply is only logged.
//
// No address is built in: the collector is the user default "ANALYSIS_POST_DEVICES", else
// the build setting "AnalysisPostDevices"; without either nothing is sent. An address
// must say its scheme (https, or http when it says so); HTTPS peers are verified by the
// component.
//
// Threads: any thread; the component's reply thread logs the result.
#include <cstdint>
#include <string>

#include "ui/foundation/support/DiagnosticsServices.h"

namespace webrequest {
class IWebRequest;
}
struct HardwareInfo;

class DeviceReport {
 public:
  // The component outlives the report's requests (its Uninit drops those in flight).
  // hardwareRoot is the root CHardWareManager reads the machine under.
  explicit DeviceReport(webrequest::IWebRequest* web, std::string hardwareRoot = "/");

  // False when nothing was sent: no component, no address, an address of another
  // scheme, or the component refused the request.
  bool uploadDeviceInfosWithModel(const LocalFeatureJSONModel& model);

  // The collector address of the settings; empty when none is set.
  static std::string reportAddress();
  // The JSON text posted for the model at that time stamp (milliseconds since 1970).
  static std::string content(const LocalFeatureJSONModel& model, const HardwareInfo& hardware, int64_t timestampMs);
  // "%@%@%@%lli" of appkey, appkey, version and time stamp, its MD5 in upper-case hex.
  static std::string sign(const std::string& appKey, const std::string& version, int64_t timestampMs);

 private:
  webrequest::IWebRequest* m_web;
  std::string m_hardwareRoot;
};
