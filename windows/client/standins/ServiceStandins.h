#pragma once
// Stand-ins of the meeting-manager component and the service component. Each records
// the operations called on it, in order, in one process-wide call log that tests read;
// the meeting manager answers the report target it was given (empty by default: there
// is no built-in account).
//
// Threads: any thread; the call log and the report target have their own lock.
#include <string>
#include <vector>

#include "gantrel/framework/frameunknown.h"
#include "windows/client/meetingcore/MeetingManagerComponent.h"
#include "windows/client/meetingcore/ServiceComponent.h"

namespace standins {

// "MeetingManager.Report" and the like, in call order.
std::vector<std::string> ServiceCallLog();
void ClearServiceCallLog();
// What every meeting manager answers from now on.
void SetReportTarget(const FourStringRecord& target);

class MeetingManagerStandin final : public meetingmanager::IMeetingManager, public FRAMEWORKSDK::CFrameUnknown {
 public:
  static FRAMEWORKSDK::INonDelegatingUnknown* CreateInstance(IUnknown* outer, IComponentFactory* factory,
                                                             HRESULT* hr);
  MeetingManagerStandin(IUnknown* outer, IComponentFactory* factory);
  FRAME_DECLARE_IUNKNOWN()
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;

  bool GetReportSettings(FourStringRecord* target) override;
  void Report(const meetingmanager::MeetingReportRecord* record) override;
  void UnInit() override;
  void Stop() override;
};

class ServiceComponentStandin final : public meetingcore::IServiceComponent, public FRAMEWORKSDK::CFrameUnknown {
 public:
  static FRAMEWORKSDK::INonDelegatingUnknown* CreateInstance(IUnknown* outer, IComponentFactory* factory,
                                                             HRESULT* hr);
  ServiceComponentStandin(IUnknown* outer, IComponentFactory* factory);
  FRAME_DECLARE_IUNKNOWN()
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;

  void UnInit() override;
  void Stop() override;
};

}  // namespace standins
