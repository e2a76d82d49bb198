#include "windows/client/standins/ServiceStandins.h"

#include <mutex>

#include "base/guid_text.h"
#include "gantrel/framework/framecreate.h"

namespace standins {

namespace {

std::mutex g_serviceLock;
std::vector<std::string> g_serviceCalls;  // guarded by g_serviceLock
FourStringRecord g_reportTarget;          // guarded by g_serviceLock

void RecordServiceCall(const char* name) {
  std::lock_guard<std::mutex> hold(g_serviceLock);
  g_serviceCalls.emplace_back(name);
}

}  // namespace

std::vector<std::string> ServiceCallLog() {
  std::lock_guard<std::mutex> hold(g_serviceLock);
  return g_serviceCalls;
}

void ClearServiceCallLog() {
  std::lock_guard<std::mutex> hold(g_serviceLock);
  g_serviceCalls.clear();
}

void SetReportTarget(const FourStringRecord& target) {
  std::lock_guard<std::mutex> hold(g_serviceLock);
  g_reportTarget = target;
}

FRAMEWORKSDK::INonDelegatingUnknown* MeetingManagerStandin::CreateInstance(IUnknown* outer, IComponentFactory* factory,
                                                                           HRESULT* hr) {
  return FRAMEWORKSDK::NewComponent<MeetingManagerStandin>(outer, factory, hr);
}

MeetingManagerStandin::MeetingManagerStandin(IUnknown* outer, IComponentFactory* factory)
    : CFrameUnknown("MeetingManager", outer, factory) {}

HRESULT MeetingManagerStandin::NonDelegatingQueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (WBASELIB::IsEqualGuid(iid, meetingmanager::IID_IMeetingManager))
    return FrameGetInterface(static_cast<meetingmanager::IMeetingManager*>(this), out);
  return CFrameUnknown::NonDelegatingQueryInterface(iid, out);
}

bool MeetingManagerStandin::GetReportSettings(FourStringRecord* target) {
  RecordServiceCall("MeetingManager.GetReportSettings");
  if (!target) return false;
  std::lock_guard<std::mutex> hold(g_serviceLock);
  *target = g_reportTarget;
  return true;
}

void MeetingManagerStandin::Report(const meetingmanager::MeetingReportRecord* /*record*/) {
  RecordServiceCall("MeetingManager.Report");
}

void MeetingManagerStandin::UnInit() { RecordServiceCall("MeetingManager.UnInit"); }
void MeetingManagerStandin::Stop() { RecordServiceCall("MeetingManager.Stop"); }

FRAMEWORKSDK::INonDelegatingUnknown* ServiceComponentStandin::CreateInstance(IUnknown* outer,
                                                                             IComponentFactory* factory, HRESULT* hr) {
  return FRAMEWORKSDK::NewComponent<ServiceComponentStandin>(outer, factory, hr);
}

ServiceComponentStandin::ServiceComponentStandin(IUnknown* outer, IComponentFactory* factory)
    : CFrameUnknown("ServiceComponent", outer, factory) {}

HRESULT ServiceComponentStandin::NonDelegatingQueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (WBASELIB::IsEqualGuid(iid, meetingcore::IID_IServiceComponent))
    return FrameGetInterface(static_cast<meetingcore::IServiceComponent*>(this), out);
  return CFrameUnknown::NonDelegatingQueryInterface(iid, out);
}

void ServiceComponentStandin::UnInit() { RecordServiceCall("ServiceComponent.UnInit"); }
void ServiceComponentStandin::Stop() { RecordServiceCall("ServiceComponent.Stop"); }

}  // namespace standins
