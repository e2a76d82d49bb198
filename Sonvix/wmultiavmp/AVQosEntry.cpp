/*
 * Forwards the AVQos functions one to one to static members of CAVQosManager, which holds whatever
 * state there is. Arguments and results pass through unchanged and unchecked, so validation and
 * lifetime rules are the manager's.
 */
#include "Sonvix/wmultiavmp/AVQosEntry.h"

#include "Sonvix/avqostransfer/CAVQosManager.h"

using avqos_transfer::CAVQosManager;

int AVQos_Initialize(IUnknown* framework, void* reserved, int nackDefault) {
  return CAVQosManager::Init(framework, reserved, nackDefault);
}

void AVQos_Release() { CAVQosManager::Release(); }

IAVQosClientS* AVQos_CreateClientS(int32_t mediaType, uint32_t channelId, uint32_t sessionId, IConfigCenter* config,
                                   int v1, IAVQosSendStatistic* statistic) {
  return CAVQosManager::CreateClientS(mediaType, channelId, sessionId, config, v1, statistic);
}

void AVQos_DestroyClientS(IAVQosClientS* client) { CAVQosManager::DestroyClientS(client); }

// Returns the concrete wrapper, where the ClientS counterpart returns an interface; the pointer
// goes back through AVQos_DestroyClientR, as the two destroy functions take unrelated parameter
// types.
avqos_transfer::CAVQosClientRWrapper* AVQos_CreateClientR(int32_t mediaType, uint32_t channelId, uint32_t sessionId,
                                                          IAVQosMsgCallback* msgCallback, IConfigCenter* config,
                                                          int32_t protocol) {
  return CAVQosManager::CreateClientR(mediaType, channelId, sessionId, msgCallback, config, protocol);
}

void AVQos_DestroyClientR(avqos_transfer::CAVQosClientRWrapper* client) { CAVQosManager::DestroyClientR(client); }
