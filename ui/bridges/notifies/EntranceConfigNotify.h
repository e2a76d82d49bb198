#pragma once
// The entrance configuration request's notify: the reply's three texts or a failure
// code (sign kept: the core's -1 stays -1) to a weakly held delegate, on the calling
// (main) thread. Owned by its adaptor.
#include <memory>

#include "clientcommon/meetingcore/ConfActions.h"
#include "ui/bridges/adaptors/LoginNotifyForwarding.h"

class EntranceConfigDelegate {
 public:
  virtual void OnEntranceConfigRep(const std::shared_ptr<NSMutableString>& platformType,
                                   const std::shared_ptr<NSMutableString>& version,
                                   const std::shared_ptr<NSMutableString>& downloadUrl) = 0;
  virtual void OnEntranceConfigFailed(NSInteger code) = 0;

 protected:
  ~EntranceConfigDelegate() = default;
};

class EntranceConfigNotify final : public IEntranceConfigNotify {
 public:
  virtual ~EntranceConfigNotify() = default;
  void OnEntranceConfigFailed(int32_t code) override;
  void OnEntranceConfigRep(const char* platformType, const char* version, const char* configCenterAddr,
                           const std::vector<std::pair<int32_t, std::vector<std::string>>>& resolve) override;

  std::weak_ptr<EntranceConfigDelegate> delegate;
};
