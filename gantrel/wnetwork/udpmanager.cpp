#include "gantrel/wnetwork/udpmanager.h"

namespace WNET_NETWORK {

std::unique_ptr<IUdpManager> CreateEventUdpManager() { return nullptr; }

}  // namespace WNET_NETWORK
