#pragma once
// What the share components read of a meeting's settings: whether screens go over the
// media connection (SS2: the feature switch "jwp.ss2.enable" and the room's SupportJWP
// flag), and the link text of a server entry's first address.
#include <string>

class IComponentFactory;
class IConfigCenter;

namespace meetingcore {

class IMeetingDataContainer;
struct ServerParam;

// The centre is obtained from the factory on first use into `center` (one reference,
// the caller's to release).
bool ShareOverMediaConnection(IComponentFactory* factory, IConfigCenter*& center, IMeetingDataContainer* container);
// "tcp:<host>:<port>;" of the first address (narrow); empty when it has none usable.
std::string FirstAddressLink(const ServerParam& server);

}  // namespace meetingcore
