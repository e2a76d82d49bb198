#pragma once
// Sorts the linked codec wrappers into the known codec kinds and finds the best one for
// an open request. One per process, reached through the VideoCoder API. The first Init
// runs once under a lock; afterwards the table is read-only and any thread may search.
#include <cstdint>
#include <mutex>
#include <vector>

#include "third/VCodecWrapper/VCodecWrapper.h"

namespace WVideo {

constexpr uint32_t kCodecKinds = 11;
constexpr uint32_t kMaxCodecEntries = 48;
constexpr uint32_t kCodecShortNameChars = 96;

struct VideoCodecEntry {
  uint32_t codecId;
  int32_t priority;
  const VideoCodecDesc* desc;
  char shortName[kCodecShortNameChars];
  uint8_t hardware;
  uint8_t encoder;
  uint8_t reserved;
  uint8_t temporal;
  uint8_t spatial;
};

// The index of the highest-priority entry that fits the request, or -1. Ties go to the
// earlier entry; a priority of 0 or below is never chosen.
int SelectCodecEntry(const VideoCodecEntry* entries, uint32_t count, uint32_t codecId, bool encoder, bool hardware,
                     bool needTemporal, bool needSpatial);

class CVideoCodecLoader {
 public:
  static CVideoCodecLoader& Instance();

  // Loads the wrappers once; later calls return at once. Always succeeds.
  bool Init(void* module);
  bool IsInitialized() const;
  const VideoCodecDesc* FindCodec(uint32_t codecId, bool encoder, bool hardware, bool needTemporal,
                                  bool needSpatial) const;
  const char* GetCodecName(const VideoCodecDesc* desc) const;
  bool IsHWEncoderAllowed() const;
  // Every wrapper is linked in: there is no library to close.
  void Unload() {}
  static void LogBridge(const char* source, int line, int level, const char* text);

  // Test seam: forgets the table so the next Init reads the registry again.
  void ResetForTesting();
  // Test seam, after Init and before any codec opens: adds a hardware decoder entry for
  // `desc` (no wrapper of the system is one) until the next ResetForTesting.
  void AddHardwareDecoderForTesting(const VideoCodecDesc& desc, uint32_t codecId);
  // Test seam, before Init: the software H.264 encoders other than the one of
  // `implementationId` stay out of the table (0 keeps them all).
  void KeepOnlyH264EncoderForTesting(uint32_t implementationId);

 private:
  void InitLocked(void* module, std::vector<const char*>* lines);
  void LoadCodecWrappers(std::vector<const char*>* lines);

  mutable std::mutex m_initLock;
  bool m_initialized = false;  // written under m_initLock; read-only after Init
  void* m_module = nullptr;
  VideoCodecDesc m_slots[kCodecKinds] = {};
  VideoCodecDesc m_testHardwareDecoder = {};
  uint32_t m_onlyH264Encoder = 0;  // guarded by m_initLock
  VideoCodecEntry m_entries[kMaxCodecEntries] = {};
  uint32_t m_entryCount = 0;
};

}  // namespace WVideo
