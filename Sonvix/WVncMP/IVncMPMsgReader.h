#pragma once
// What the processor delivers to its owner (host or viewer), on the thread that called
// ProcessMsg. Identifiers point into the received message (16 bytes).
#include <cstdint>

namespace vncmp {

class IVncMPMsgReader {
 public:
  virtual ~IVncMPMsgReader() = default;
  virtual void OnHostLoginRep(const uint8_t* identifier, uint32_t value, uint16_t result, uint8_t version) = 0;
  virtual void OnHostBye(const uint8_t* identifier, uint32_t userId) = 0;
  virtual void OnViewLoginRep(const uint8_t* identifier, uint32_t value1, uint32_t value2, uint16_t result) = 0;
  virtual void OnViewBye(const uint8_t* identifier, uint32_t localUserId, uint32_t remoteUserId) = 0;
  // One complete RFB message.
  virtual bool OnVncData(const uint8_t* data, uint32_t length) = 0;
  virtual void OnFeedBack(uint16_t wTotalUserCount, uint16_t wWeakNetUserCount, uint16_t wAvgDelay,
                          uint16_t wNetFlowCmd) = 0;
};

}  // namespace vncmp
