#pragma once
// Counts the hardware encoders and decoders open in the process against the limits of the
// configuration centre. One per process; every operation takes its lock, so any thread
// may call them. Outside the video module's set-up it has no centre and every increase
// fails, so only software codecs open.
#include <cstdint>
#include <set>

#include "base/WLock.h"

class IConfigCenter;

class CHWAccController {
 public:
  static CHWAccController& Instance();

  // Not referenced: valid until it is cleared with null.
  void SetConfigCenter(IConfigCenter* center);

  // Takes a slot; false when none is configured or all are taken.
  bool IncreaseCurHWAccEncoder();
  void DecreaseCurHWAccEncoder();
  bool IncreaseCurHWAccDecoder();
  void DecreaseCurHWAccDecoder();
  void SetUnSupportedDecCodecID(uint32_t codecId);
  bool IsUnSupportedDecCodecID(uint32_t codecId);

  // Reads of the configuration centre under the lock; false when absent.
  bool GetInt(const char* key, int64_t* value);
  bool GetBool(const char* key, bool* value);

 private:
  bool Increase(const char* key, const char* overflow, const char* taken);
  void Decrease(const char* key, const char* message);

  WBASELIB::WLock m_lock;
  IConfigCenter* m_center = nullptr;  // guarded by m_lock
  std::set<uint32_t> m_unsupportedDec;  // guarded by m_lock
};
