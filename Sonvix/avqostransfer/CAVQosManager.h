#pragma once
// The process-wide QoS manager: counts the library's users, owns the timer whose 10 ms
// tick drives every registered client and server, opens the "AVQuality" logger, loads
// the parameter files at the first Init and saves them at the last Release, and creates
// and destroys the clients the media senders and receivers use.
// Threads: any thread may call anything. Init and Release are serialised by a lock of
// their own. Each registry has its own lock, held only to add, remove or copy entries:
// the tick calls the clients outside it, so clients may be created and destroyed while
// a tick runs. A Destroy from any thread but the tick's waits for the tick pass in
// progress, so once it returns the client is called no more; its caller must not hold
// a lock that the client's callbacks take.
#include <cstdint>

#include "Sonvix/avqostransfer/IAVQos.h"
#include "gantrel/framework/frameunknown.h"

class IConfigCenter;

namespace avqos_transfer {

class CAVQosClientRWrapper;
class CAVQosServerWrapper;

class CAVQosManager {
 public:
  static constexpr uint32_t kTickMs = 10;
  static constexpr uint32_t kTimerSpanMs = 10000;

  // Counted; only the first sets up. Always 1.
  static int Init(IUnknown* framework, void* reserved, int nackDefault);
  // Drops one reference; the last tears everything down. Without a matching Init it
  // does nothing.
  static void Release();
  static IAVQosClientS* CreateClientS(int32_t mediaType, uint32_t channelId, uint32_t sessionId,
                                      IConfigCenter* config, int v1, IAVQosSendStatistic* statistic);
  static void DestroyClientS(IAVQosClientS* client);
  static CAVQosClientRWrapper* CreateClientR(int32_t mediaType, uint32_t channelId, uint32_t sessionId,
                                             IAVQosMsgCallback* msgCallback, IConfigCenter* config,
                                             int32_t protocol);
  static void DestroyClientR(CAVQosClientRWrapper* client);
  // A relay for one stream, ticked like the clients; it picks its generation from the
  // source's packets.
  static CAVQosServerWrapper* CreateServer(int32_t mediaType);
  static void DestroyServer(CAVQosServerWrapper* server);
  static bool IsNackEnabled(IConfigCenter* config);

  // The timer's callback; another id than the manager's timer does nothing.
  static void OnTick(uint32_t timerId);

  // What tests look at.
  static int32_t RefCount();
  static bool IsInitialized();
  static uint32_t TimerId();
  static size_t ClientCountS();
  static size_t ClientCountR();
  static size_t ServerCount();
};

}  // namespace avqos_transfer
