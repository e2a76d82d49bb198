#pragma once
// The entrance configuration request of the container: start (with this adaptor's
// notify), cancel and done; the reply comes through EntranceConfigNotify to an
// EntranceConfigDelegate. On release the adaptor takes its notify back from the request
// only while the request still holds it. Main thread only.
#include <memory>

#include "platform/foundation/NSObject.h"
#include "ui/bridges/adaptors/BaseStateAdaptor.h"

class EntranceConfig;

class EntranceConfigAdaptor final : public NSObject, public BaseStateAdaptorProtocol {
 public:
  ~EntranceConfigAdaptor() override;
  void setUICallback(const Id& delegate) override;

  // YES when the entrance session was opened; on NO the delegate has heard the failure.
  bool startRequestEntranceConfig();
  void cancelRequestEntranceConfig();
  void requestEntranceConfigDone();

 private:
  static EntranceConfig* Fetch();
  EntranceConfig* m_pAction = nullptr;  // the container's; not owned
  std::shared_ptr<class EntranceConfigNotify> m_pNotify;
};
