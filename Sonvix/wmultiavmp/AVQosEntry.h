#pragma once
// The six entry points through which the Multi-AV code reaches the QoS library's
// manager. Each forwards its arguments unchanged and returns the manager's answer.
#include <cstdint>

#include "Sonvix/avqostransfer/IAVQos.h"
#include "gantrel/framework/frameunknown.h"

class IConfigCenter;
namespace avqos_transfer {
class CAVQosClientRWrapper;
}

int AVQos_Initialize(IUnknown* framework, void* reserved, int nackDefault);
void AVQos_Release();
IAVQosClientS* AVQos_CreateClientS(int32_t mediaType, uint32_t channelId, uint32_t sessionId, IConfigCenter* config,
                                   int v1, IAVQosSendStatistic* statistic);
void AVQos_DestroyClientS(IAVQosClientS* client);
avqos_transfer::CAVQosClientRWrapper* AVQos_CreateClientR(int32_t mediaType, uint32_t channelId, uint32_t sessionId,
                                                          IAVQosMsgCallback* msgCallback, IConfigCenter* config,
                                                          int32_t protocol);
void AVQos_DestroyClientR(avqos_transfer::CAVQosClientRWrapper* client);
