#pragma once
// A source of encoded packets (the 6-byte audio packet header, then the frames): it
// makes its decoder from each packet's codec id, converts to the group's format,
// measures stalls and reports decode and queue-delay figures. Every packet header is
// checked before use; a packet that fails is returned to the pool and counted. Decoders
// are made when a packet naming them is written, and a long packet is decoded one block
// per refill of the staged audio, so the playout thread's pulls stay short. The group's
// lock is held around every call; the reversed-data callback and the trace list
// have locks of their own, and the statistics counters are atomic.
#include <atomic>
#include <vector>

#include "Sonvix/waudiofilter/AudioPacketHeader.h"
#include "Sonvix/waudiofilter/AudioSource.h"
#include "Sonvix/waudiofilter/audiocodec/AudioCodec.h"
#include "base/LogLimiter.h"
#include "base/WLock.h"

namespace audio_filter {

struct AudioStallRecord {
  uint32_t start = 0;
  uint32_t duration = 0;
  uint8_t flag = 0;
};

class EncodedAudioSource : public AudioSource {
 public:
  // Write makes at most one decoder ahead per this interval.
  static constexpr uint32_t kSpareIntervalMs = 1000;

  EncodedAudioSource(uint32_t sourceId, bool offline, uint32_t streamId);
  ~EncodedAudioSource() override;

  uint32_t GetEnergy() override;
  uint32_t Read(uint8_t* out, uint32_t len) override;
  bool Init(AudioBufferPool* pool, const WAVEFORMATEX& outputFormat) override;
  bool Write(const uint8_t* data, uint32_t len) override;
  void SetReversedDataCallback(IReversedDataCb* callback) override;
  void GetCodecInfo(uint32_t* rate, uint32_t* channels) override;
  void Stop() override;
  int32_t StartStatistic() override;
  int32_t StopStatistic() override;
  int32_t GetStatistic(uint32_t* rate, uint32_t* delay, uint32_t* decodeMs, uint32_t* reserved) override;
  int32_t SetReportInterval(int32_t ms) override;
  int32_t ClearReportInterval() override;
  int32_t StartTrace() override;
  int32_t StopTrace() override;
  int32_t GetTrace(const char* key, ICartonStatsSink* sink) override;

  // Packets dropped since creation: refused by the header checks, naming a decoder that
  // cannot be made, or decoding to nothing.
  uint32_t RefusedPackets() const { return m_refused.load(); }
  // Blocks the decoder refused since creation.
  uint32_t DecodeFailures() const { return m_decodeFailures.load(); }

 protected:
  bool Fill(uint8_t* dest, uint32_t* room) override { return EncReadData(dest, room); }

 private:
  // Failed decoder creations of the same kind are tried again after this long.
  static constexpr uint32_t kDecoderRetryMs = 1000;
  // Stall records the trace holds between two GetTrace calls without growing.
  static constexpr uint32_t kTraceRecords = 256;

  // What a decoder is made for: a packet of other parameters needs another decoder.
  struct DecoderKey {
    uint8_t codecId = 0;
    uint32_t keyLen = 0;  // the block length, for a codec made for one bit rate
    uint32_t rate = 0;
    uint32_t channels = 0;
    bool operator==(const DecoderKey&) const = default;
  };
  // The packet being decoded. Its blocks are decoded one per Fill, as the playout needs
  // them: sources whose long packets fall due in the same pull then spread their
  // decoding over the packet's length instead of decoding all of it in that pull.
  struct PacketInDecode {
    CAudioBuffer* record = nullptr;
    uint32_t tick = 0;
    uint32_t offset = 0;  // where the blocks start
    uint32_t blockLen = 0;
    uint32_t blocks = 0;
    uint32_t next = 0;  // the next block to decode
    uint32_t room = 0;  // the bytes the whole packet may produce
    uint32_t produced = 0;
    uint32_t failedBlocks = 0;
    uint32_t decodeMs = 0;  // spent decoding its blocks, with statistics on
    uint8_t codecId = 0;
    uint8_t level = 0;
  };

  bool EncReadData(uint8_t* dest, uint32_t* room);
  // Checks a packet's header and readies its decoder; false when it is dropped (the
  // record then still belongs to the caller).
  bool BeginPacket(CAudioBuffer* packet, uint32_t room);
  // Decodes blocks of the packet in decode into dest (room bytes) until one yields sound
  // or none is left; the bytes produced.
  uint32_t DecodeNextBlocks(uint8_t* dest, uint32_t room);
  // Reports the finished packet and hands its record back.
  void EndPacket();
  // The block length of a packet's payload, false when its header does not allow one.
  static bool BlockLenOf(const AudioPacketHeader& header, uint32_t payload, uint32_t* blockLen);
  static DecoderKey KeyOf(const AudioPacketHeader& header, uint32_t blockLen);
  // Makes the decoder a written packet will need, so the playout thread finds it made.
  void PrepareDecoder(const uint8_t* data, uint32_t len);
  // A decoder for the packet's stream parameters: the current one, or a new one that
  // replaces it. False (the current one kept) when none can be made.
  bool ReadyDecoder(uint32_t tick, const AudioPacketHeader& header, uint32_t rate, uint32_t channels,
                    uint32_t blockLen);
  // Takes a new decoder's parameters: staged audio goes, the converter follows the rate.
  void CreateAudioACM(uint8_t codecId, uint32_t rate, uint32_t bits, uint32_t channels, uint32_t duration,
                      uint32_t blockLen);
  void DropDecoder();
  // Counts a dropped packet; true when a line may be logged, with *held the faults not
  // logged since the last line (one line a second per source).
  bool CountFault(uint32_t now, uint32_t* held);
  // Counts and logs a packet whose header fails the checks.
  void Refuse(uint32_t now, uint32_t len, const AudioPacketHeader& header, uint32_t blockLen);
  void DecodeReport(uint32_t level, uint32_t produced, uint32_t tick);
  void ReversedDataReport(uint32_t timeStamp, uint32_t tick);
  void EndStallAndReport(uint32_t now);

  uint32_t m_streamId;
  uint8_t m_codecId = 0;
  IAudioDecoder* m_decoder = nullptr;
  uint32_t m_blockLen = 0;
  uint32_t m_rate = 0;
  uint32_t m_channels = 0;
  uint32_t m_minRoom = 0;
  uint32_t m_headerRate = 0;
  uint32_t m_headerChannels = 0;

  uint32_t m_energyMode = 0;
  uint32_t m_headerEnergy = 0;
  uint32_t m_readings[2] = {0, 0};
  uint32_t m_readingCount = 0;

  uint32_t m_keyLen = 0;  // block length the decoder was made for, when it depends on it
  PacketInDecode m_packet;

  // A decoder made by Write for the parameters of a written packet, taken by ReadyDecoder
  // when the packet comes to be decoded; one that cannot be made is tried again after
  // kDecoderRetryMs.
  IAudioDecoder* m_spare = nullptr;
  DecoderKey m_spareKey;
  bool m_spareFailedValid = false;
  DecoderKey m_spareFailedKey;
  uint32_t m_spareFailedTick = 0;
  // When Write last made a decoder: at most one is made per kSpareIntervalMs.
  bool m_spareMadeValid = false;
  uint32_t m_spareMadeTick = 0;

  // The last decoder that could not be made, kept so it is tried once a second at most.
  bool m_failedValid = false;
  uint8_t m_failedCodec = 0;
  uint32_t m_failedKeyLen = 0;
  uint32_t m_failedRate = 0;
  uint32_t m_failedChannels = 0;
  uint32_t m_failedTick = 0;
  bool m_g7221Warned = false;

  std::atomic<uint32_t> m_refused{0};
  std::atomic<uint32_t> m_decodeFailures{0};
  WBASELIB::LogLimiter m_faultLog;

  uint32_t m_decWindowStart = 0;
  uint64_t m_decBytes = 0;
  uint32_t m_decPackets = 0;
  uint64_t m_decEnergy = 0;

  WBASELIB::WLock m_callbackLock;
  IReversedDataCb* m_callback = nullptr;
  std::atomic<int32_t> m_reportInterval{-1};
  uint32_t m_reportStart = 0;
  uint32_t m_reportPackets = 0;
  uint32_t m_reserved = 0xFFFFFFFFu;

  bool m_statistics = false;
  std::atomic<uint32_t> m_statStart{0};
  std::atomic<uint32_t> m_received{0};
  std::atomic<uint32_t> m_decoded{0};
  std::atomic<uint32_t> m_decodeTime{0};

  std::atomic<bool> m_trace{false};
  WBASELIB::WLock m_traceLock;
  std::vector<AudioStallRecord> m_stalls;
};

}  // namespace audio_filter
