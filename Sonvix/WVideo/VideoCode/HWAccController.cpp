/*
 * Caps the hardware encoders and decoders in use by counting them in the config center, under the
 * same key that holds the limit. A caller takes a slot with an Increase call and, if that returned
 * true, gives it back with the matching Decrease. The controller also remembers codec ids marked
 * as unsupported for decoding. One lock guards the center pointer and the id set.
 */
#include "Sonvix/WVideo/VideoCode/HWAccController.h"

#include "Sonvix/WVideo/WVideo.h"
#include "gantrel/framework/iconfigcenter.h"

namespace {

constexpr const char* kControllerSource = "include/sonvix/HWAccController";
constexpr const char* kEncoderKey = "sonvix.video.gpu.enc.num";
constexpr const char* kDecoderKey = "sonvix.video.gpu.dec.num";

}  // namespace

CHWAccController& CHWAccController::Instance() {
  static CHWAccController controller;
  return controller;
}

void CHWAccController::SetConfigCenter(IConfigCenter* center) {
  WBASELIB::WAutoLock guard(&m_lock);
  // With null, later Increase calls fail and Decrease calls do nothing.
  m_center = center;
}

bool CHWAccController::Increase(const char* key, const char* overflow, const char* taken) {
  // The line is written after the lock is let go: a logger may call back into the controller.
  const char* message = nullptr;
  long long count = 0;
  {
    WBASELIB::WAutoLock guard(&m_lock);
    int64_t limit = 0;
    if (!m_center || !m_center->GetInt64(key, &limit)) return false;
    // Counts first and takes the step back when over: with a limit of 2 and two in use the counter
    // reaches 3, returns to 2 and the call fails. The log shows the 3.
    count = m_center->IncreaseCounter(key, 1);
    message = count > limit ? overflow : taken;
    if (count > limit) m_center->DecreaseCounter(key, 1);
  }
  WVideo_Log(kControllerSource, __LINE__, message, count);
  // Compares pointers, not text: message was set to one of the two arguments.
  return message == taken;
}

void CHWAccController::Decrease(const char* key, const char* message) {
  long long count = 0;
  {
    WBASELIB::WAutoLock guard(&m_lock);
    if (!m_center) return;
    count = m_center->DecreaseCounter(key, 1);
    // A release without a matching take would leave -1 and let one user too many in later, so 0 is
    // restored; the log still shows -1.
    if (count < 0) m_center->IncreaseCounter(key, 1);
  }
  WVideo_Log(kControllerSource, __LINE__, message, count);
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
bool CHWAccController::IncreaseCurHWAccEncoder() {
  return Increase(kEncoderKey, "ERR:CHWAccController:IncreaseCurHWAccEncoder CurrentHWAccEncoder[%lld] overflow!\n",
                  "INF:CHWAccController:IncreaseCurHWAccEncoderline CurrentHWAccEncoder[%lld].\n");
}

void CHWAccController::DecreaseCurHWAccEncoder() {
  Decrease(kEncoderKey, "INF:CHWAccController:DecreaseCurHWAccEncoder CurrentHWAccEncoder[%lld].\n");
}

bool CHWAccController::IncreaseCurHWAccDecoder() {
  return Increase(kDecoderKey, "ERR:CHWAccController:IncreaseCurHWAccDecoder CurrentHWAccDecoder[%lld] overflow!\n",
                  "INF:CHWAccController:IncreaseCurHWAccDecoder CurrentHWAccDecoder[%lld].\n");
}

void CHWAccController::DecreaseCurHWAccDecoder() {
  Decrease(kDecoderKey, "INF:CHWAccEncodeControl:DecreaseCurHWAccDecoder CurrentHWAccDecoder[%lld].\n");
}
#pragma GCC diagnostic pop

void CHWAccController::SetUnSupportedDecCodecID(uint32_t codecId) {
  WVideo_Log(kControllerSource, __LINE__, "INF:CHWAccController:SetUnSupportedDecCodecID codecId[%d].\n",
             int(codecId));
  WBASELIB::WAutoLock guard(&m_lock);
  m_unsupportedDec.insert(codecId);
}

bool CHWAccController::IsUnSupportedDecCodecID(uint32_t codecId) {
  WBASELIB::WAutoLock guard(&m_lock);
  return m_unsupportedDec.count(codecId) != 0;
}

bool CHWAccController::GetInt(const char* key, int64_t* value) {
  WBASELIB::WAutoLock guard(&m_lock);
  // Without a center the result is false and *value stays as it was.
  return m_center && m_center->GetInt64(key, value);
}

bool CHWAccController::GetBool(const char* key, bool* value) {
  WBASELIB::WAutoLock guard(&m_lock);
  return m_center && m_center->GetBool(key, value);
}
