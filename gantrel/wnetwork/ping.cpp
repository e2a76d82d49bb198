#include "gantrel/wnetwork/ping.h"

namespace WNET_NETWORK {

bool CPing::Start() { return false; }
void CPing::Stop() {}
uint32_t CPing::Ping(uint32_t, const WBASE_NOTIFY*) { return kNoSocket; }
uint32_t CPing::GetPingResult(uint32_t, uint32_t*, uint32_t*, uint32_t*) { return kNoSocket; }
uint32_t CPing::CancelPing(uint32_t, const WBASE_NOTIFY*) { return kNoSocket; }

}  // namespace WNET_NETWORK
