#pragma once
// A participant's video channels as the user interface holds them: the adaptor owns the
// core's channel manager it is given (none at first) and frees it when it gets another
// one or goes. Main thread only.
#include <memory>
#include <string>

#include "clientcommon/meetingcore/ConfRecords.h"
#include "platform/foundation/NSObject.h"

class VideoChannelMgrAdaptor final : public NSObject {
 public:
  CVideoChannelManager* videoChannelManager() const { return m_manager.get(); }
  // Takes the manager over; the one held before is freed.
  void setVideoChannelManager(std::unique_ptr<CVideoChannelManager> manager);
  std::string description() const override;

 private:
  std::unique_ptr<CVideoChannelManager> m_manager;
};
