/*
 * Brings up the login fleet, the configuration centre container and the front manager in that
 * order, stopping at the first that fails, so ok() is true only after the whole chain.
 * FeatureManager and MeetingFrontManager are reached through statics, so what is installed there
 * outlives a single object unless the destructor takes it back. Reset works through those same
 * statics between tests.
 */
#include "tests/support/LoginFleetCore.h"

#include "platform/foundation/NSUserDefaults.h"
#include "platform/paths.h"
#include "ui/app/front/MeetingFrontManager.h"
#include "ui/app/net/FeatureManager.h"

namespace testsupport {

LoginFleetCore::LoginFleetCore() : m_fleet(std::make_unique<LoginFleet>()) {
  // Each early return leaves m_ok false and the later pointers null, so check ok() before using
  // centre() or channel().
  if (!m_fleet->Started()) return;
  m_centre = std::make_unique<ConfigCentreContainer>();
  if (!m_centre->ok()) return;
  m_channel = std::make_unique<ConfigChannelAdapter>(m_centre->channel(), nullptr);
  if (!m_channel->SetPropInquiryInterface()) return;
  FeatureManager::useChannel(m_channel.get());
  MeetingFrontManager::setComponentFactory(m_centre->container()->GetComponentFactory());
  MeetingFrontManager::instance()->initMeetingManager();
  m_ok = MeetingFrontManager::instance()->meetingManager().GetMeetingFrontManager() != nullptr;
}

LoginFleetCore::~LoginFleetCore() {
  // A null m_channel means the constructor stopped before it touched the statics.
  if (m_channel) {
    MeetingFrontManager::instance()->releaseMeetingFrontManager();
    MeetingFrontManager::setSupportOnlineSource(nullptr);
    FeatureManager::useChannel(nullptr);
  }
  // The statics let go first, then the members go in reverse order of creation, since the channel
  // is built on the centre's.
  m_channel.reset();
  m_centre.reset();
  m_fleet.reset();
}

std::string LoginFleetCore::ConfigPath() { return platform::DocumentsDir() + "meetingMgrCfg.xml"; }

std::vector<std::pair<std::string, std::string>> LoginFleetCore::DefaultAddresses() const {
  return {{"CONFIG_QUERY_NETFEATURES", m_fleet->CentreUrl() + "/features/network"},
          {"CONFIG_QUERY_LOCALFEATURES", m_fleet->CentreUrl() + "/features/local"},
          {"ANALYSIS_CHECK_UPDATE", m_fleet->CentreUrl() + "/update"},
          {"INTERFACE_QUERY_USERINFO", m_fleet->Front().Rest().Url("/api/INTERFACE_QUERY_USERINFO")}};
}

void LoginFleetCore::Reset() {
  NSUserDefaults::resetStandardUserDefaults();
  auto& defaults = NSUserDefaults::standardUserDefaults();
  for (const char* key : {"privateNetworkLogin", "beforeUrlLoginType", "openByLink", "MeetingFrontURL"})
    defaults.removeObjectForKey(key);
  // The bundle's file again, so what an earlier test stored does not leak.
  MeetingFrontManager::addConfigXMLToSandBox(ConfigPath());
  // Runs after the file is put back.
  MeetingFrontManager::instance()->initMeetingManager();
  m_fleet->SetAddresses(DefaultAddresses());
  m_fleet->SetNetworkFeatures({{"jwp.login.enable", "False"}});
  m_fleet->SetUpdateReply("{\"flag\":0,\"hasNewVersion\":false}");
  m_fleet->SetSlowReplies(0);
  m_fleet->SetUserInfo(9, 4);
  // Room 801 is the default of LoginFleetAccounts.
  m_fleet->SetRoomSample(801, 4);
}

}  // namespace testsupport
