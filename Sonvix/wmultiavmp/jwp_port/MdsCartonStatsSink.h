#pragma once
// Hands the stall records of the audio engine's receive sources (ICartonStatsSink, what
// CAudioGroup::GetSourceTrace reports to) to the quality reporter as its stall reports:
// an audio device answers IAudioDevice::GetSourceTrace(id, name, mds) with
// group.GetSourceTrace(id, name, &adapter) over one of these.
#include "Sonvix/WAVDevice/AVPlayInterfaces.h"
#include "Sonvix/WAVDevice/IJwpMds.h"

namespace jwp_port {

class CMdsCartonStatsSink final : public ICartonStatsSink {
 public:
  explicit CMdsCartonStatsSink(IJwpMds* mds) : m_pMds(mds) {}
  // The record's flag is not part of the report.
  int32_t OnCartonStats(const char* key, uint8_t mediaKind, uint32_t startTick, uint32_t durationMs,
                        uint8_t) override {
    return m_pMds != nullptr ? int32_t(m_pMds->OnCartonStats(key, mediaKind, startTick, durationMs)) : int32_t(E_FAIL);
  }

 private:
  IJwpMds* const m_pMds;
};

}  // namespace jwp_port
