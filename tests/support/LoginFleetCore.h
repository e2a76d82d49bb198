#pragma once
// What a front-service road runs against in tests: the login fleet on loopback, a
// conference data container whose framework configuration channel holds the features
// (ConfigCentreContainer), and the front manager over the container's component
// factory. Reset puts back, between tests, what a road changes: the login-type
// defaults, the bundle's meetingMgrCfg.xml and the fleet's default replies.
// Threads: the test's main thread.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/ConfigCentreContainer.h"
#include "tests/support/LoginFleet.h"
#include "ui/bridges/adaptors/ConfigChannelAdapter.h"

namespace testsupport {

class LoginFleetCore {
 public:
  // The fleet first: the bundle it writes is where the container looks.
  LoginFleetCore();
  ~LoginFleetCore();
  LoginFleetCore(const LoginFleetCore&) = delete;
  LoginFleetCore& operator=(const LoginFleetCore&) = delete;

  // False when a server, the container or the front manager did not start.
  bool ok() const { return m_ok; }
  LoginFleet& fleet() { return *m_fleet; }
  ConfigCentreContainer& centre() { return *m_centre; }
  ConfigChannelAdapter& channel() { return *m_channel; }

  // meetingMgrCfg.xml in the user's Documents folder.
  static std::string ConfigPath();
  // The address list naming the centre's feature and update endpoints and the front's
  // user-information route.
  std::vector<std::pair<std::string, std::string>> DefaultAddresses() const;
  void Reset();

 private:
  std::unique_ptr<LoginFleet> m_fleet;
  std::unique_ptr<ConfigCentreContainer> m_centre;
  std::unique_ptr<ConfigChannelAdapter> m_channel;
  bool m_ok = false;
};

}  // namespace testsupport
