#pragma once
// Many receive-side audio sources mixed into one PCM stream. Writers (network threads)
// push data into a source by id; one reader (the playout thread) pulls the mix, plain
// (every source) or selective (the three loudest plus a force-mix source, held for 80
// reads). The group lock guards the sources, the selection and the accumulators and is
// held around every call into a source; lock order: callers' locks, the group lock,
// a source's own locks.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "Sonvix/waudiofilter/AudioSource.h"
#include "base/WLock.h"

namespace audio_filter {

enum AudioSourceKind : uint32_t { AUDIO_SOURCE_ENCODED = 1, AUDIO_SOURCE_RAW = 2 };

class CAudioGroup {
 public:
  // offline: sources queue by play time instead of by start delay.
  explicit CAudioGroup(bool offline = false);
  virtual ~CAudioGroup();
  CAudioGroup(const CAudioGroup&) = delete;
  CAudioGroup& operator=(const CAudioGroup&) = delete;

  // False unless 16-bit PCM.
  bool Create(const WAVEFORMATEX& format);
  void Destroy();

  // kind 1 encoded, kind 2 raw with parameter a WAVEFORMATEX; 0 when the group is not
  // opened or the source cannot be made.
  uint32_t AddSource(uint32_t kind, const void* parameter, uint32_t streamId);
  bool RemoveSource(uint32_t id);
  bool SetSyncTime(uint32_t id, IPlaySyncTime* clock);
  bool SourceIsExist(uint32_t id);
  bool WriteSourceData(uint32_t id, const uint8_t* data, uint32_t len);
  void SetSourceVolume(uint32_t id, uint32_t volume);
  uint32_t GetSourceVolume(uint32_t id);
  void EnableSourceCalEnergy(uint32_t id, bool enable);
  uint32_t GetSourceEnergy(uint32_t id);
  void SetSourceForceMix(uint32_t id, bool force);
  bool SetReversedDataCallback(uint32_t id, IReversedDataCb* callback);
  bool GetSourceCodecInfo(uint32_t id, uint32_t* rate, uint32_t* channels);
  int32_t StartSourceStatistic(uint32_t id);
  int32_t StopSourceStatistic(uint32_t id);
  int32_t GetSourceStatistic(uint32_t id, uint32_t* rate, uint32_t* delay, uint32_t* decodeMs, uint32_t* reserved);
  int32_t SetSourceReportInterval(uint32_t id, int32_t ms, uint32_t unused);
  int32_t ClearSourceReportInterval(uint32_t id);
  int32_t StartSourceTrace(uint32_t id);
  int32_t StopSourceTrace(uint32_t id);
  int32_t GetSourceTrace(uint32_t id, const char* key, ICartonStatsSink* sink);
  void EnableCalEnergy(bool enable);
  uint32_t GetEnergy();

  // Fills out with len bytes of the mix; returns len.
  uint32_t Mix(bool selective, uint8_t* out, uint32_t len);

  // Whether the source is in the selective mix now (tests, tools).
  bool SourceIsActive(uint32_t id);
  // The source itself, for callers holding no other reference (tests, tools). Valid
  // until it is removed.
  AudioSource* FindSourceForTest(uint32_t id);
  // Frames the last Mix decoded or copied, its reads and its fills ahead together.
  uint32_t FillsInLastMix();

 private:
  static constexpr int32_t kFail = int32_t(0x80004005);
  static constexpr uint32_t kMaxSelected = 3;
  static constexpr uint32_t kCandidateLevel = 39;

  // One source chosen by the selective mix, with the level it was chosen at.
  struct Selected {
    AudioSource* source = nullptr;
    uint32_t level = 0;
  };
  // The selection's order: force-mix sources last, the rest by rising level.
  static bool Before(const Selected& a, const Selected& b);

  AudioSource* Find(uint32_t id);
  uint32_t NewId();
  void PlainMix(uint8_t* out, uint32_t len);
  void SelectiveMix(uint8_t* out, uint32_t len);
  // Sources whose long packets fall due together would decode in the same read: after
  // a read, sources that the next read would make decode are filled ahead until the
  // read has made its mean share of the fills. The offers start after the source that
  // took the last one, so every source takes its turn.
  void SpreadFills(uint32_t len);

  bool m_measure = false;
  std::unique_ptr<CEnergyFilter> m_meter;
  std::vector<int32_t> m_accumulator;
  bool m_opened = false;
  WAVEFORMATEX m_format{};
  WBASELIB::WLock m_lock;
  std::map<uint32_t, std::unique_ptr<AudioSource>> m_sources;
  uint32_t m_nextId = 1;
  AudioBufferPool m_pool{5};
  int32_t m_plainGain = 4095;
  bool m_offline;
  int32_t m_selectiveGain = 1;
  Selected m_selection[kMaxSelected];
  uint32_t m_selectedCount = 0;
  std::vector<int32_t> m_selectiveAccumulator;
  // Mean fills per read, in 1/256, and the fills of the last read.
  uint32_t m_meanFillsQ8 = 0;
  uint32_t m_lastFills = 0;
  // The id the next offer to fill ahead starts from.
  uint32_t m_fillFrom = 0;
};

}  // namespace audio_filter
