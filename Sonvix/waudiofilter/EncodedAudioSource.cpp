/*
 * Queues encoded packets and turns them into PCM in the group's format, one block at a time. Write
 * checks the fixed header fields, tries to have a matching decoder waiting in m_spare and queues
 * the packet. On the read side, Fill leads to EncReadData, which opens a packet with BeginPacket,
 * decodes it with DecodeNextBlocks and closes it with EndPacket. m_packet carries a partly decoded
 * packet from one call to the next, and ReadyDecoder swaps m_decoder when the stream's parameters
 * change.
 */
#include "Sonvix/waudiofilter/EncodedAudioSource.h"

#include <algorithm>
#include <cstring>

#include "Sonvix/waudiofilter/G7221.h"
#include "Sonvix/waudiofilter/WAudioFilterLog.h"
#include "Sonvix/waudiofilter/audiocodec/AMRWBDecoder.h"
#include "base/WClock.h"
#include "base/log/LogJson.h"

namespace audio_filter {

namespace {

constexpr uint32_t kDecodeReportMs = 5000;
constexpr uint32_t kOpusMaxFrameBytes = 1275;
// The largest AMR-WB storage frame: a header byte and 477 speech bits.
constexpr uint32_t kAmrWbMaxFrameBytes = 61;

bool G7221BlockAllowed(uint32_t blockLen) {
  // bit rate / 400 bytes per 20 ms, for the 8, 12, 24 and 32 kbit/s the send side uses
  return blockLen == 20 || blockLen == 30 || blockLen == 60 || blockLen == 80;
}

// Whether one block of this codec can be that long; unknown codecs hold nothing.
bool CodecHoldsBlock(uint8_t codecId, uint32_t blockLen) {
  switch (codecId) {
    case AUDIO_CODEC_OPUS: return blockLen <= kOpusMaxFrameBytes;
    case AUDIO_CODEC_G7221: return G7221BlockAllowed(blockLen);
    case AUDIO_CODEC_AMRWB: return blockLen <= kAmrWbMaxFrameBytes;
    default: return false;
  }
}

}  // namespace

EncodedAudioSource::EncodedAudioSource(uint32_t sourceId, bool offline, uint32_t streamId)
    : AudioSource(sourceId, offline, true), m_streamId(streamId) {}

// A packet still in decode is no longer in the queue, so its record is handed back separately,
// while m_buffer is still usable. AudioEnc_Destroy is the call that releases decoders here,
// despite its name.
EncodedAudioSource::~EncodedAudioSource() {
  if (m_packet.record) m_buffer->FreeBuffer(m_packet.record);
  AudioEnc_Destroy(m_spare);
  DropDecoder();
  m_meter.reset();
  m_buffer->Clear();
}

bool EncodedAudioSource::Init(AudioBufferPool* pool, const WAVEFORMATEX& outputFormat) {
  // The base Init comes first because the spare's key is read from m_outFormat.
  if (!AudioSource::Init(pool, outputFormat)) return false;
  // Streams mostly arrive as Opus in the group's own format: that decoder is made now,
  // on the creating thread, and waits for the first packet.
  m_spareKey = {AUDIO_CODEC_OPUS, 0, m_outFormat.nSamplesPerSec, m_outFormat.nChannels};
  // A null result does not fail Init: ReadyDecoder then creates the decoder when a packet is read.
  m_spare = AudioDec_Create(AUDIO_CODEC_OPUS, 32000, int(m_spareKey.rate), 16, int(m_spareKey.channels));
  return true;
}

// The converter was set up for this decoder's output format, so it goes too. While it is not
// ready, DecodeNextBlocks passes decoded audio through unconverted.
void EncodedAudioSource::DropDecoder() {
  AudioEnc_Destroy(m_decoder);
  m_decoder = nullptr;
  m_trans.Reset();
}

// With a nonzero level mode the level comes from the packet headers, and Read skips its own
// measurement.
uint32_t EncodedAudioSource::GetEnergy() {
  if (m_energyMode != 0) return m_headerEnergy;
  return AudioSource::GetEnergy();
}

// A packet of header length or less holds no audio and is refused. True does not mean the packet
// will play: the full header and the block length are checked again when it is read.
bool EncodedAudioSource::Write(const uint8_t* data, uint32_t len) {
  AudioPacketHeader header;
  if (!data || len <= kAudioPacketHeaderBytes || !ReadAudioPacketHeaderFields(data, len, &header)) {
    uint32_t held = 0;
    if (CountFault(WBASELIB::WGetTickCount(), &held))
      WAUDIOFILTER_LOG("EncodedAudioSource Write Fail len:%d, dropped=%d", int(len), int(held));
    return false;
  }
  m_energyMode = header.levelMode;
  // Levels are averaged in pairs, so readings of 40 and 60 give 50, and the previous average
  // stands until the second arrives. m_readingCount is 0 or 1 on entry, which keeps the index
  // inside the array.
  if (header.levelMode != 0) {
    m_readings[m_readingCount++] = header.level;
    if (m_readingCount == 2) {
      m_headerEnergy = (m_readings[0] + m_readings[1]) / 2;
      m_readingCount = 0;
    }
  }
  // The outcome is not needed here: the packet is queued either way, and ReadyDecoder makes the
  // decoder later if none is waiting.
  PrepareDecoder(data, len);
  m_buffer->Write(data, len, header.timeStamp, AudioDurationOfCode(header.durationCode));
  if (m_statistics) ++m_received;
  return true;
}

void EncodedAudioSource::EndStallAndReport(uint32_t now) {
  uint32_t start = 0;
  uint32_t duration = 0;
  if (!EndStall(now, &start, &duration)) return;
  if (m_trace.load()) {
    WBASELIB::WAutoLock guard(&m_traceLock);
    // Past the room GetTrace made, a record would allocate here on the playout thread.
    if (m_stalls.size() < kTraceRecords) m_stalls.push_back({start, duration, 0});
  }
  if (now - m_lastStallReport >= kStallReportMs) ReportStalls("stmid", m_streamId, now);
}

// Any non-null request is answered with len bytes, padded with silence where audio is lacking, so
// the return value does not reveal an underrun.
uint32_t EncodedAudioSource::Read(uint8_t* out, uint32_t len) {
  if (!out) return 0;
  const uint32_t now = WBASELIB::WGetTickCount();
  if (!m_buffer->IsReady()) {
    std::memset(out, 0, len);
    CountUnderrun(now);
    return len;
  }
  const uint32_t produced = FillFromStaging(out, len);
  if (produced == len) {
    EndStallAndReport(now);
  } else {
    // Running short clears the ready state, so the buffer must report ready again before more
    // audio is drawn. If 400 of 640 bytes were produced, the last 240 are zeroed.
    m_buffer->ResetReady();
    std::memset(out + produced, 0, len - produced);
    CountUnderrun(now);
  }
  if (produced > 0) ApplyVolume(out, len);
  if (m_energyMode == 0) MeasureLevel(out, len);
  return len;
}

// The drop is counted even when the limiter suppresses its log line.
bool EncodedAudioSource::CountFault(uint32_t now, uint32_t* held) {
  ++m_refused;
  return m_faultLog.Allow(now, held);
}

void EncodedAudioSource::Refuse(uint32_t now, uint32_t len, const AudioPacketHeader& header, uint32_t blockLen) {
  uint32_t held = 0;
  if (!CountFault(now, &held)) return;
  WAUDIOFILTER_LOG("EncReadData bad packet stmid=%d, sourceid=%d, len=%d, codec=%d, blocklen=%d, dropped=%d",
                   int(m_streamId), int(m_sourceId), int(len), int(header.codecId), int(blockLen), int(held));
}

// On entry *room is the capacity, on success the bytes written. A capacity below m_minRoom, one 20
// ms block of the current decoder's format, returns false with *room unchanged; an empty queue
// returns false with *room at 0.
bool EncodedAudioSource::EncReadData(uint8_t* dest, uint32_t* room) {
  if (*room < m_minRoom) return false;
  const uint32_t roomAtEntry = *room;
  *room = 0;
  // A packet that is refused or yields nothing is dropped and the next one is tried:
  // one stray packet costs no silence.
  for (;;) {
    // A packet left unfinished by the previous call is continued before another is taken from the
    // queue.
    if (!m_packet.record) {
      CAudioBuffer* packet = m_buffer->Read();
      if (!packet) return false;
      // BeginPacket stores the record in m_packet only on success, so a refused one is still owned
      // here and must be freed.
      if (!BeginPacket(packet, roomAtEntry)) {
        m_buffer->FreeBuffer(packet);
        continue;
      }
    }
    const uint32_t produced = DecodeNextBlocks(dest, roomAtEntry);
    // DecodeNextBlocks returns 0 only once no block is left, so a silent packet is closed here and
    // the loop moves on to the next one instead of repeating it.
    if (m_packet.next == m_packet.blocks) EndPacket();
    if (produced > 0) {
      *room = produced;
      return true;
    }
  }
}

bool EncodedAudioSource::ReadyDecoder(uint32_t tick, const AudioPacketHeader& header, uint32_t rate,
                                      uint32_t channels, uint32_t blockLen) {
  // Opus and AMR-WB decode any frame length; G.722.1 is made for one bit rate.
  const uint32_t keyLen = header.codecId == AUDIO_CODEC_G7221 ? blockLen : 0;
  // The usual case: the packet matches the running decoder, which keeps its state.
  if (m_decoder && header.codecId == m_codecId && keyLen == m_keyLen && rate == m_rate && channels == m_channels)
    return true;
  const bool sameFailure = m_failedValid && header.codecId == m_failedCodec && keyLen == m_failedKeyLen &&
                           rate == m_failedRate && channels == m_failedChannels;
  // After a failure at tick 5000 the same parameters are refused without another attempt until
  // tick 6000. Different parameters are tried at once.
  if (sameFailure && tick - m_failedTick < kDecoderRetryMs) return false;
  // The new decoder is made before the working one goes: a packet naming a codec or a
  // rate that cannot be had is dropped and the stream plays on.
  IAudioDecoder* made = nullptr;
  // Taking the spare moves its ownership to this function, so m_spare is cleared to prevent a
  // second release.
  if (m_spare && m_spareKey == DecoderKey{header.codecId, keyLen, rate, channels}) {
    made = m_spare;
    m_spare = nullptr;
  } else {
    // The block length gives the bit rate: 60 bytes per 20 ms is 60 * 1000 / 20 * 8 = 24000 bit/s.
    made = AudioDec_Create(header.codecId, int(blockLen * 1000 / 20 * 8), int(rate), 16, int(channels));
  }
  if (!made) {
    m_failedValid = true;
    m_failedCodec = header.codecId;
    m_failedKeyLen = keyLen;
    m_failedRate = rate;
    m_failedChannels = channels;
    m_failedTick = tick;
    if (header.codecId == AUDIO_CODEC_G7221 && !G7221_IsAvailable() && !m_g7221Warned) {
      m_g7221Warned = true;
      // Said once per stream, in the place of this second's fault line.
      uint32_t held = 0;
      m_faultLog.Allow(tick, &held);
      WAUDIOFILTER_LOG("WARNING:G.722.1 decoder unavailable in this build, stmid=%d, sourceid=%d", int(m_streamId),
                       int(m_sourceId));
    }
    return false;
  }
  m_failedValid = false;
  // The old decoder goes before CreateAudioACM runs, because DropDecoder also resets the converter
  // that CreateAudioACM may set up.
  DropDecoder();
  m_decoder = made;
  m_rate = rate;
  m_channels = channels;
  m_keyLen = keyLen;
  CreateAudioACM(header.codecId, rate, 16, channels, 20, blockLen);
  return true;
}

// A 60 ms packet with 180 payload bytes has 3 blocks of 60. The division drops any remainder,
// which BeginPacket checks for. Payloads shorter than the block count give length 0 and fail.
bool EncodedAudioSource::BlockLenOf(const AudioPacketHeader& header, uint32_t payload, uint32_t* blockLen) {
  // A 10 ms packet is one block; longer ones hold one block per 20 ms.
  const uint32_t duration = AudioDurationOfCode(header.durationCode);
  // Durations up to 20 ms are handled apart because 10 / 20 would give 0 blocks and a division by
  // zero.
  const uint32_t blocks = duration <= 20 ? 1 : duration / 20;
  *blockLen = payload / blocks;
  return *blockLen != 0 && CodecHoldsBlock(header.codecId, *blockLen);
}

// The block-length rule must stay the same as in ReadyDecoder, which compares the spare's key with
// one it builds itself; otherwise a G.722.1 spare would not be matched.
EncodedAudioSource::DecoderKey EncodedAudioSource::KeyOf(const AudioPacketHeader& header, uint32_t blockLen) {
  // Opus and AMR-WB decode any frame length; G.722.1 is made for one bit rate.
  return {header.codecId, header.codecId == AUDIO_CODEC_G7221 ? blockLen : 0, AudioRateOfCode(header.rateCode),
          header.stereo ? 2u : 1u};
}

void EncodedAudioSource::PrepareDecoder(const uint8_t* data, uint32_t len) {
  AudioPacketHeader header;
  uint32_t offset = 0;
  uint32_t blockLen = 0;
  // Bad packets are passed over without being counted, since BeginPacket repeats these checks and
  // counts the drop.
  if (!ParseAudioPacketHeader(data, len, &header, &offset) || !BlockLenOf(header, len - offset, &blockLen)) return;
  const DecoderKey key = KeyOf(header, blockLen);
  const DecoderKey current{m_codecId, m_keyLen, m_rate, m_channels};
  // Nothing is made when the running decoder or the waiting spare already fits.
  if ((m_decoder && key == current) || (m_spare && key == m_spareKey)) return;
  const uint32_t tick = WBASELIB::WGetTickCount();
  if (m_spareFailedValid && key == m_spareFailedKey && tick - m_spareFailedTick < kDecoderRetryMs) return;
  // A stream switches codec now and then; one that switches with every packet gets one
  // decoder made ahead per interval, and the rest made when they are read.
  if (m_spareMadeValid && tick - m_spareMadeTick < kSpareIntervalMs) return;
  // The interval starts before the attempt, so a failed creation uses it up too: after one at tick
  // 3000 the next can come at 4000.
  m_spareMadeValid = true;
  m_spareMadeTick = tick;
  IAudioDecoder* made =
      AudioDec_Create(key.codecId, int(blockLen * 1000 / 20 * 8), int(key.rate), 16, int(key.channels));
  if (!made) {
    // ReadyDecoder tries again, and says why, when the packet comes to be decoded.
    m_spareFailedValid = true;
    m_spareFailedKey = key;
    m_spareFailedTick = tick;
    return;
  }
  m_spareFailedValid = false;
  // The previous spare is released only now that its replacement exists, so a failed creation
  // leaves it in place.
  AudioEnc_Destroy(m_spare);
  m_spare = made;
  m_spareKey = key;
}

// The checks run from cheapest to most costly: header, block length, even division, then the
// decoder. m_packet is written only after all have passed, which leaves the record with the caller
// on every false return.
bool EncodedAudioSource::BeginPacket(CAudioBuffer* packet, uint32_t room) {
  const uint32_t tick = WBASELIB::WGetTickCount();
  const uint8_t* data = packet->GetBuffer();
  const uint32_t len = packet->GetDataLen();

  AudioPacketHeader header;
  uint32_t offset = 0;
  const bool parsed = ParseAudioPacketHeader(data, len, &header, &offset);
  const uint32_t payload = parsed ? len - offset : 0;
  uint32_t blockLen = 0;
  if (!parsed || !BlockLenOf(header, payload, &blockLen)) {
    Refuse(tick, len, header, blockLen);
    return false;
  }
  // Checked before the decoder is touched: a stray packet must not cost the stream its decoder.
  uint32_t held = 0;
  // A 60 ms packet with 182 payload bytes gives blocks of 60 and a remainder of 2, so it is
  // dropped.
  if (payload % blockLen != 0) {
    if (CountFault(tick, &held))
      WAUDIOFILTER_LOG("EncReadData  mod blockSize fail stmid=%d, sourceid=%d, nDataLen=%d, blocksize=%d, dropped=%d",
                       int(m_streamId), int(m_sourceId), int(payload), int(blockLen), int(held));
    return false;
  }
  const uint32_t rate = AudioRateOfCode(header.rateCode);
  const uint32_t channels = header.stereo ? 2 : 1;
  // Stored before the decoder is readied, so GetCodecInfo reports the stream's format even when no
  // decoder can be made for it.
  m_headerRate = rate;
  m_headerChannels = channels;

  if (!ReadyDecoder(tick, header, rate, channels, blockLen)) {
    if (CountFault(tick, &held))
      WAUDIOFILTER_LOG("EncReadData Create decoder fail stmid=%d, sourceid=%d, decoder=%d, sample=%d, dropped=%d",
                       int(m_streamId), int(m_sourceId), int(header.codecId), int(rate), int(held));
    return false;
  }
  m_packet = PacketInDecode{};
  m_packet.record = packet;
  m_packet.tick = tick;
  m_packet.offset = offset;
  m_packet.blockLen = blockLen;
  m_packet.blocks = payload / blockLen;
  // This is the output budget for the whole packet, taken from the call that opened it; later
  // calls draw on what is left.
  m_packet.room = room;
  m_packet.codecId = header.codecId;
  m_packet.level = header.level;
  // Counted before ReversedDataReport, which divides by this number.
  ++m_reportPackets;
  ReversedDataReport(header.timeStamp, tick);
  return true;
}

// Each call tries at least one block when any is left, and goes on past blocks that fail or give
// no audio.
uint32_t EncodedAudioSource::DecodeNextBlocks(uint8_t* dest, uint32_t room) {
  PacketInDecode& p = m_packet;
  const uint8_t* data = p.record->GetBuffer();
  const uint32_t started = m_statistics ? WBASELIB::WGetTickCount() : 0;
  uint32_t produced = 0;
  while (produced == 0 && p.next < p.blocks) {
    AudioCodecFrame frame;
    frame.input = data + p.offset + p.next * p.blockLen;
    frame.inputLen = p.blockLen;
    frame.output = dest;
    // Output is bound by both this call's space and the rest of the packet's budget, so p.produced
    // cannot pass p.room and the subtraction cannot wrap.
    frame.outputCapacity = std::min(room, p.room - p.produced);
    // The index moves before decoding, so a block that fails is not tried again.
    ++p.next;
    if (!AudioDec_Decode(m_decoder, &frame, 0) || frame.outputLen > frame.outputCapacity) {
      ++p.failedBlocks;
      continue;
    }
    // dest first serves as scratch for the decoder's output. The converted audio is built in the
    // converter's own buffer, cut to the capacity, copied back over dest and cleared so nothing
    // carries into the next block.
    if (frame.outputLen > 0 && m_trans.IsReady()) {
      m_trans.TransAppend(dest, frame.outputLen);
      produced = m_trans.GetOutLen();
      produced = std::min(produced, frame.outputCapacity);
      std::memcpy(dest, m_trans.GetOutBuffer(), produced);
      m_trans.ClearOut();
    } else {
      produced = frame.outputLen;
    }
    p.produced += produced;
    // Reaching the budget ends the packet: marking all blocks as done makes the caller close it
    // and skips the rest.
    if (p.produced >= p.room) {
      uint32_t held = 0;
      if (m_faultLog.Allow(p.tick, &held)) WAUDIOFILTER_LOG("frame size too big sourceid=%d", int(m_sourceId));
      p.next = p.blocks;
    }
  }
  if (m_statistics) p.decodeMs += WBASELIB::WGetTickCount() - started;
  return produced;
}

void EncodedAudioSource::EndPacket() {
  PacketInDecode& p = m_packet;
  // Failed blocks are counted one by one, but the packet counts as refused only if it produced
  // nothing at all.
  if (p.failedBlocks > 0) {
    m_decodeFailures += p.failedBlocks;
    if (p.produced == 0) ++m_refused;
    uint32_t held = 0;
    if (m_faultLog.Allow(p.tick, &held))
      WAUDIOFILTER_LOG("ReadData Decode failed,stmid=%d, sourceid=%d, codeid = %d,inlen = %d,outsize = %d, failed=%d, "
                       "dropped=%d",
                       int(m_streamId), int(m_sourceId), int(p.codecId), int(p.blockLen), int(p.room),
                       int(p.failedBlocks), int(held));
  }
  if (m_statistics) {
    m_decodeTime += p.decodeMs;
    ++m_decoded;
  }
  DecodeReport(p.level, p.produced, p.tick);
  // The record is freed before the reset clears the pointer to it. The null record then tells
  // EncReadData to fetch another packet.
  m_buffer->FreeBuffer(p.record);
  p = PacketInDecode{};
}

void EncodedAudioSource::CreateAudioACM(uint8_t codecId, uint32_t rate, uint32_t bits, uint32_t channels,
                                        uint32_t duration, uint32_t blockLen) {
  // Audio staged from the previous decoder is discarded, so output restarts with the new one.
  m_stagedLen = 0;
  const uint32_t bitrate = blockLen * 1000 / duration * 8;
  WAUDIOFILTER_LOG(
      "EncodedAudioSource CreateAudioACM sourceid:%d, codecid:%d, sample:%d, bitspersample:%d, channels:%d, "
      "duration:%d, blockLen:%d, br:%d",
      int(m_sourceId), int(codecId), int(rate), int(bits), int(channels), int(duration), int(blockLen),
      int(bitrate));
  m_codecId = codecId;
  m_blockLen = blockLen;
  // For 16 kHz mono at 16 bits, 20 ms is 20 * 32000 / 1000 = 640 bytes.
  m_minRoom = duration * (bits * rate * channels / 8) / 1000;
  // When the decoder already matches the output format, the converter stays in the reset state
  // DropDecoder left.
  if (rate != m_outFormat.nSamplesPerSec || channels != m_outFormat.nChannels) {
    WAVEFORMATEX decoded{};
    MakePcmFormat(&decoded, rate, uint16_t(channels));
    m_trans.Init(decoded, m_outFormat);
  }
}

// Figures gather until a window of at least kDecodeReportMs is full, so neither divisor can be 0.
// Bits over milliseconds give kbit/s of decoded PCM: 160000 bytes in 5000 ms is 256.
void EncodedAudioSource::DecodeReport(uint32_t level, uint32_t produced, uint32_t tick) {
  if (m_decPackets == 0 && m_decWindowStart == 0) m_decWindowStart = tick;
  m_decEnergy += level;
  m_decBytes += produced;
  ++m_decPackets;
  const uint32_t elapsed = tick - m_decWindowStart;
  if (elapsed < kDecodeReportMs) return;
  LogReport("audiodec", {{"stmid", int(m_streamId)},
                         {"sourceid", int(m_sourceId)},
                         {"codid", int(int8_t(m_codecId))},
                         {"decbr", int(m_decBytes * 8 / elapsed)},
                         {"aveng", int(m_decEnergy / m_decPackets)}});
  m_decWindowStart = tick;
  m_decBytes = 0;
  m_decPackets = 0;
  m_decEnergy = 0;
}

void EncodedAudioSource::ReversedDataReport(uint32_t timeStamp, uint32_t tick) {
  const int32_t interval = m_reportInterval.load();
  if (interval <= 0) return;
  if (m_reportStart == 0) m_reportStart = tick;
  const uint32_t elapsed = tick - m_reportStart;
  if (elapsed < uint32_t(interval)) return;
  // The delay is the average time per packet times the queue length: 50 packets in 1000 ms with 5
  // still queued gives 100 ms.
  const uint32_t delay = m_reportPackets ? uint32_t(uint64_t(elapsed) * m_buffer->GetCount() / m_reportPackets) : 0;
  {
    // The callback runs under the lock, so once SetReversedDataCallback has returned, the replaced
    // callback is no longer in use.
    WBASELIB::WAutoLock guard(&m_callbackLock);
    if (m_callback) m_callback->OnReverseTimestamp(timeStamp, delay, m_reserved, 0, 0);
  }
  m_reportStart = tick;
  m_reportPackets = 0;
}

void EncodedAudioSource::SetReversedDataCallback(IReversedDataCb* callback) {
  WBASELIB::WAutoLock guard(&m_callbackLock);
  m_callback = callback;
}

// These are the values of the last packet that passed the header checks, or 0 before the first.
// Either pointer may be null.
void EncodedAudioSource::GetCodecInfo(uint32_t* rate, uint32_t* channels) {
  if (rate) *rate = m_headerRate;
  if (channels) *channels = m_headerChannels;
}

void EncodedAudioSource::Stop() {
  // The rest of the packet in decode is staged, as a whole packet would have been.
  while (m_packet.record) {
    // This has to finish before the decoders are released, since it still decodes. Each pass uses
    // up at least one block, so the loop ends.
    m_stagedLen += DecodeNextBlocks(m_staging.get() + m_stagedLen, kStagingBytes - m_stagedLen);
    if (m_packet.next == m_packet.blocks) EndPacket();
  }
  AudioEnc_Destroy(m_spare);
  m_spare = nullptr;
  DropDecoder();
  AudioSource::Stop();
}

int32_t EncodedAudioSource::StartStatistic() {
  m_statistics = true;
  m_statStart = WBASELIB::WGetTickCount();
  return 0;
}

int32_t EncodedAudioSource::StopStatistic() {
  m_statistics = false;
  return 0;
}

// Reading takes the counters and zeroes them, so each call covers the time since the previous one.
// Over 2000 ms, 100 packets received give a rate of 50 per second; 100 decoded with 5 queued give
// a delay of 100 ms. No elapsed time leaves all four results at 0.
int32_t EncodedAudioSource::GetStatistic(uint32_t* rate, uint32_t* delay, uint32_t* decodeMs, uint32_t* reserved) {
  if (!rate || !delay || !decodeMs || !reserved) return 0;
  *rate = *delay = *decodeMs = *reserved = 0;
  const uint32_t now = WBASELIB::WGetTickCount();
  const int32_t elapsed = int32_t(now - m_statStart.load());
  if (elapsed <= 0) return 0;
  *rate = uint32_t(uint64_t(m_received.exchange(0)) * 1000 / uint32_t(elapsed));
  const uint32_t decoded = m_decoded.exchange(0);
  const uint32_t decodeTime = m_decodeTime.exchange(0);
  if (decoded > 0) {
    *delay = uint32_t(uint64_t(m_buffer->GetCount()) * uint32_t(elapsed) / decoded);
    *decodeMs = decodeTime / decoded;
  }
  m_statStart = now;
  return 0;
}

// Zero and negative values are ignored; ClearReportInterval is what turns the reports off.
int32_t EncodedAudioSource::SetReportInterval(int32_t ms) {
  if (ms > 0) m_reportInterval = ms;
  return 0;
}

int32_t EncodedAudioSource::ClearReportInterval() {
  m_reportInterval = -1;
  m_reportStart = 0;
  return 0;
}

int32_t EncodedAudioSource::StartTrace() {
  m_trace = true;
  WBASELIB::WAutoLock guard(&m_traceLock);
  m_stalls.clear();
  m_stalls.reserve(kTraceRecords);
  return 0;
}

// Stalls already recorded stay until GetTrace collects them or StartTrace clears them.
int32_t EncodedAudioSource::StopTrace() {
  m_trace = false;
  return 0;
}

int32_t EncodedAudioSource::GetTrace(const char* key, ICartonStatsSink* sink) {
  if (!key || !sink) return kFail;
  const uint32_t now = WBASELIB::WGetTickCount();
  std::vector<AudioStallRecord> records;
  {
    WBASELIB::WAutoLock guard(&m_traceLock);
    uint32_t start = m_stallStart.load();
    // A running stall is split: its part so far is reported now, the rest later.
    while (start != 0 && !m_stallStart.compare_exchange_weak(start, now)) {
    }
    if (start != 0) m_stalls.push_back({start, now - start, 0});
    records.swap(m_stalls);
    // Room made here, on the caller's thread, so the playout thread's appends do not allocate.
    m_stalls.reserve(kTraceRecords);
  }
  // The sink is called outside the lock, in the order the stalls were recorded.
  for (const AudioStallRecord& record : records) sink->OnCartonStats(key, 1, record.start, record.duration, record.flag);
  return 0;
}

}  // namespace audio_filter
