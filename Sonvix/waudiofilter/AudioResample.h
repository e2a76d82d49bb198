#pragma once
// Mono signed 16-bit sample-rate converter over libswresample. Every length is in bytes.
// One owner serialises the calls; the converter keeps filter history between them.
#include <cstdint>

struct SwrContext;

namespace libresample {

class CAudioResample {
 public:
  CAudioResample() = default;
  virtual ~CAudioResample();
  CAudioResample(const CAudioResample&) = delete;
  CAudioResample& operator=(const CAudioResample&) = delete;

  // False when either rate is 0 or the library refuses the configuration.
  bool Init(uint32_t inputRate, uint32_t outputRate);
  // inputBytes × output rate / input rate; 0 when not set up.
  int GetOutputLen(int inputBytes) const;
  // outputBytes × input rate / output rate; 0 when not set up.
  int GetInputLen(int outputBytes) const;
  // Writes exactly GetOutputLen(inputBytes) bytes, a shortfall of the library as leading
  // silence; 0 on a null pointer, too small an output or a library error.
  int Resample(const uint8_t* input, int inputBytes, uint8_t* output, int outputCapacity);

 private:
  SwrContext* m_context = nullptr;
  uint32_t m_inputRate = 0;
  uint32_t m_outputRate = 0;
};

}  // namespace libresample
