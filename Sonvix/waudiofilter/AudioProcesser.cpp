/*
 * Turns captured PCM into packets ready to send. Create fixes formats, codec and encoder; after
 * that Process converts input to the output format, collects whole frames, shifts pitch, drops
 * packets that are silent throughout, measures the level, writes the header and encodes.
 * SetBitrate can change codec, rate and channels between packets, and then the converter, encoder,
 * frame sizes, pitch shifter and silence detector have to follow the new format together. One lock
 * guards this state and is taken again by nested calls, as when Release calls EnableVAD, so it has
 * to be recursive.
 */
#include "Sonvix/waudiofilter/AudioProcesser.h"

#include <soundtouch/SoundTouch.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "Sonvix/waudiofilter/AudioPacketHeader.h"
#include "Sonvix/waudiofilter/G7221.h"
#include "Sonvix/waudiofilter/WAudioFilterLog.h"
#include "base/WClock.h"
#include "base/log/LogJson.h"
#include "gantrel/framework/iconfigcenter.h"

namespace audio_filter {

namespace {

// The level is what a request is compared with, the bitrate is what the encoder gets; the two can
// differ, as in 12000 and 12650.
struct LevelRow {
  int level;
  int bitrate;
  uint8_t codec;
  uint16_t channels;
  uint32_t rate;
};

// Row order matters: among usable rows equally far from the request the first one wins, so moving
// rows changes which codec and format are chosen.
constexpr LevelRow kBitrateLevelTable[] = {
    {6000, 6600, 3, 1, 16000},       {8000, 8000, 2, 1, 16000},       {12000, 12000, 1, 1, 16000},
    {12000, 12650, 3, 1, 16000},     {12000, 12000, 2, 1, 16000},     {16000, 16000, 1, 1, 48000},
    {16000, 16000, 1, 1, 16000},     {16000, 18250, 3, 1, 16000},     {24000, 24000, 1, 2, 48000},
    {24000, 24000, 1, 2, 16000},     {24000, 24000, 1, 1, 48000},     {24000, 24000, 1, 1, 16000},
    {24000, 23850, 3, 1, 16000},     {24000, 24000, 2, 1, 16000},     {32000, 32000, 1, 2, 48000},
    {32000, 32000, 1, 2, 16000},     {32000, 32000, 1, 1, 48000},     {32000, 32000, 1, 1, 16000},
    {32000, 32000, 2, 1, 16000},     {48000, 48000, 1, 2, 48000},     {64000, 64000, 1, 2, 48000},
    {128000, 128000, 1, 2, 48000},
};

struct CodecRow {
  uint8_t codec;
  uint16_t channels;
  uint32_t rate;
  int bitrate;
};

// The rates a fixed codec and format can run at. Within each group they rise, so a request halfway
// between two rates gets the lower one.
constexpr CodecRow kCodecBitrateTable[] = {
    {3, 1, 16000, 6600},   {3, 1, 16000, 12650},  {3, 1, 16000, 18250},  {3, 1, 16000, 23850},
    {2, 1, 16000, 8000},   {2, 1, 16000, 12000},  {2, 1, 16000, 24000},  {2, 1, 16000, 32000},
    {1, 1, 16000, 8000},   {1, 1, 16000, 12000},  {1, 1, 16000, 24000},  {1, 1, 16000, 32000},
    {1, 1, 48000, 8000},   {1, 1, 48000, 12000},  {1, 1, 48000, 24000},  {1, 1, 48000, 32000},
    {1, 1, 48000, 48000},  {1, 1, 48000, 64000},  {1, 2, 16000, 12000},  {1, 2, 16000, 24000},
    {1, 2, 16000, 32000},  {1, 2, 16000, 48000},  {1, 2, 48000, 24000},  {1, 2, 48000, 32000},
    {1, 2, 48000, 48000},  {1, 2, 48000, 64000},  {1, 2, 48000, 96000},  {1, 2, 48000, 128000},
    {1, 2, 48000, 256000},
};

constexpr const char* kUseOpusKey = "sonvix.trans.audioheader.v1";
constexpr const char* kUseStereoKey = "sonvix.audio.channel.stereo";
constexpr const char* kUse48kKey = "sonvix.audio.sample.48k";

bool ValidRate(uint32_t rate) { return rate == 8000 || rate == 16000 || rate == 44100 || rate == 48000; }

// A missing config, a failed read and a stored false all count as off.
bool ReadFlag(IConfigCenter* config, const char* key) {
  bool value = false;
  return config && config->GetBool(key, &value) && value;
}

}  // namespace

// Picks the usable row whose level is nearest to the request. For level 48000 with Opus on, stereo
// off and 48 kHz allowed, the nearest mono rows are at 32000, and the first of them is Opus at 48
// kHz. When no row fits, the default choice is returned, which callers detect by its negative row.
AudioBitrateChoice LookupBitrateLevel(int level, bool useOpus, bool useStereo, bool use48k, bool g7221Available) {
  AudioBitrateChoice choice;
  int64_t best = -1;
  for (int row = 0; row < int(std::size(kBitrateLevelTable)); ++row) {
    const LevelRow& r = kBitrateLevelTable[row];
    if (r.codec == AUDIO_CODEC_AMRWB) continue;
    if (r.codec == AUDIO_CODEC_G7221 && !g7221Available) continue;
    // With the Opus key off its rows still count when G.722.1 is unavailable; otherwise no row
    // could be left.
    if (r.codec == AUDIO_CODEC_OPUS && !useOpus && g7221Available) continue;
    if (r.channels == 2 && !useStereo) continue;
    if (r.rate == 48000 && !use48k) continue;
    // Requests come in unchecked through SetParam, so the difference is taken in 64 bits, where no
    // int can overflow it.
    const int64_t distance = std::llabs(int64_t(r.level) - level);
    if (best >= 0 && distance >= best) continue;
    best = distance;
    choice = {row, r.bitrate, r.codec, r.channels, r.rate};
  }
  return choice;
}

// Nearest listed bitrate for a codec and format that stay as they are; -1 when that combination
// has no row. Mono Opus at 48 kHz asked for 40000 is 8000 away from both 32000 and 48000 and gets
// 32000.
int LookupCodecBitrate(uint8_t codecId, uint16_t channels, uint32_t rate, int requested) {
  int bitrate = -1;
  int64_t best = -1;
  for (const CodecRow& r : kCodecBitrateTable) {
    if (r.codec != codecId || r.channels != channels || r.rate != rate) continue;
    const int64_t distance = std::llabs(int64_t(r.bitrate) - requested);
    if (best >= 0 && distance >= best) continue;
    best = distance;
    bitrate = r.bitrate;
  }
  return bitrate;
}

// Milliseconds times bits per second, divided by 8000, gives bytes. If that is not whole, the
// truncated value plus 2 is used: a product of 253000 gives 31 and so 33. Process requires encoded
// frames of exactly this size.
uint32_t EncodedBytesPerFrame(int bitrate) {
  const uint64_t bits = uint64_t(CAudioProcesser::kFrameMs) * uint64_t(std::max(bitrate, 0));
  const uint64_t bytes = bits / 8000;
  return uint32_t(bytes * 8000 == bits ? bytes : bytes + 2);
}

CAudioProcesser::CAudioProcesser(IConfigCenter* config, uint32_t streamId) : m_config(config), m_streamId(streamId) {
  m_meter = std::make_unique<CEnergyFilter>();
  m_meter->Init();
  if (m_config) {
    m_config->AddRef();
    m_useOpus = ReadFlag(m_config, kUseOpusKey);
    // The stereo and 48 kHz keys are read only when the Opus key is on.
    if (m_useOpus) {
      m_useStereo = ReadFlag(m_config, kUseStereoKey);
      m_use48k = ReadFlag(m_config, kUse48kKey);
    }
  }
  MakePcmFormat(&m_inputFormat, 48000, 1);
  MakePcmFormat(&m_outputFormat, 48000, 1);
  WAUDIOFILTER_LOG("INF:Create CAudioProcesser UseOpus[%d] UseStereo[%d] Use48K[%d].\n", m_useOpus, m_useStereo,
                   m_use48k);
}

CAudioProcesser::~CAudioProcesser() {
  // The config reference taken in the constructor is given back last.
  Release();
  if (m_config) m_config->Release();
}

// Has to run after each change of output format or bitrate, since Process cuts frames and sizes
// packets by these values. Rate and channels are also copied to their own members for GetParam,
// which does not take the lock.
void CAudioProcesser::UpdateFrameSizes() {
  m_inputFrameBytes = PcmBytesForMs(m_inputFormat, kFrameMs);
  m_outputFrameBytes = PcmBytesForMs(m_outputFormat, kFrameMs);
  m_encodedBytes = EncodedBytesPerFrame(m_bitrate);
  m_outRate = m_outputFormat.nSamplesPerSec;
  m_outChannels = m_outputFormat.nChannels;
}

bool CAudioProcesser::BuildConverter() { return m_converter.Init(m_inputFormat, m_outputFormat); }

// Sets the starting bitrate for a codec that was chosen by the caller; false when the codec has
// none for the output format.
bool CAudioProcesser::SetDefaultBitrate() {
  const uint16_t channels = m_outputFormat.nChannels;
  const uint32_t rate = m_outputFormat.nSamplesPerSec;
  switch (m_codecId.load()) {
    case AUDIO_CODEC_PCM:
      m_bitrate = int(m_outputFormat.nAvgBytesPerSec * 8);
      // PCM at 48 kHz mono is 768000 bits per second, so one frame. Process does not use this
      // count for PCM: it sends all whole frames it has.
      m_framesPerPacket = m_bitrate > 64000 ? 1 : 2;
      return true;
    case AUDIO_CODEC_OPUS:
      if (channels == 2 && rate == 48000) m_bitrate = 64000;
      else if (channels == 2 && rate == 16000) m_bitrate = 32000;
      else if (channels == 1 && rate == 48000) m_bitrate = 32000;
      else if (channels == 1 && rate == 16000) m_bitrate = 24000;
      else return false;
      break;
    case AUDIO_CODEC_G7221: m_bitrate = 32000; break;
    case AUDIO_CODEC_AMRWB: m_bitrate = 23850; break;
    default: return false;
  }
  m_framesPerPacket = 2;
  return true;
}

bool CAudioProcesser::Create(bool automatic, const AudioProcesserParam* param) {
  WBASELIB::WLock* lock = &m_lock;
  lock->Lock();
  // Unlocks on each of the many returns below.
  struct Unlock {
    WBASELIB::WLock* lock;
    ~Unlock() { lock->UnLock(); }
  } unlock{lock};
  if (!param) return false;
  m_codecId = param->codecId;
  m_inputFormat = param->inputFormat;
  m_automatic = automatic;
  NormalizePcmFormat(&m_inputFormat);
  // The send side always runs mono at 48 kHz, whatever the record and the keys said.
  m_useStereo = false;
  m_use48k = true;
  MakePcmFormat(&m_outputFormat, 48000, 1);
  if (m_inputFormat.nChannels < 1 || m_inputFormat.nChannels > 2 || !ValidRate(m_inputFormat.nSamplesPerSec)) {
    return false;
  }
  if (automatic) {
    // With the two flags as set above this is 48000.
    const int level = m_use48k ? (m_useStereo ? 64000 : 48000) : (m_useStereo ? 48000 : 24000);
    if (!m_useOpus && !G7221_IsAvailable()) {
      WAUDIOFILTER_LOG("WARNING:G.722.1 unavailable, automatic choice uses Opus although %s is off, stmid:%u.\n",
                       kUseOpusKey, m_streamId);
    }
    const AudioBitrateChoice choice = LookupBitrateLevel(level, m_useOpus, m_useStereo, m_use48k, G7221_IsAvailable());
    if (choice.row < 0) return false;
    m_bitrate = choice.bitrate;
    m_codecId = choice.codecId;
    MakePcmFormat(&m_outputFormat, choice.rate, choice.channels);
    m_framesPerPacket = 2;
  } else {
    const uint16_t channels = m_outputFormat.nChannels;
    const uint32_t rate = m_outputFormat.nSamplesPerSec;
    const uint8_t codec = m_codecId;
    if (channels < 1 || channels > 2 || !ValidRate(rate)) return false;
    // The output format was set to 48 kHz mono above, so a caller's fixed choice of either of
    // these codecs ends here.
    if ((codec == AUDIO_CODEC_G7221 || codec == AUDIO_CODEC_AMRWB) && (channels != 1 || rate != 16000)) return false;
    if (codec == AUDIO_CODEC_OPUS && rate != 48000 && rate != 16000) return false;
    if (!SetDefaultBitrate()) return false;
  }
  UpdateFrameSizes();
  if (!BuildConverter()) return false;
  // PCM is copied into the packet and needs no encoder. For the others the old encoder goes first,
  // so a failed creation leaves none.
  if (m_codecId != AUDIO_CODEC_PCM) {
    AudioEnc_Destroy(m_encoder);
    m_encoder = AudioEnc_Create(m_codecId, m_bitrate, int(m_outputFormat.nSamplesPerSec),
                                m_outputFormat.wBitsPerSample, m_outputFormat.nChannels);
    if (!m_encoder) {
      WarnIfG7221Missing(m_codecId);
      WAUDIOFILTER_LOG("AudioEnc_Create failed,codecid = %d.\n", int(m_codecId.load()));
      return false;
    }
  }
  WAUDIOFILTER_LOG("Start sucess stmid:%d, codecid:%d, outchannle:%d, outsamplerate:%d", int(m_streamId),
                   int(m_codecId.load()), int(m_outputFormat.nChannels), int(m_outputFormat.nSamplesPerSec));
  return true;
}

void CAudioProcesser::WarnIfG7221Missing(uint8_t codec) {
  // The exchange comes last, so the flag is used up only when the warning really applies; it is
  // then logged once per processor.
  if (codec != AUDIO_CODEC_G7221 || G7221_IsAvailable() || m_g7221Warned.exchange(true)) return;
  WAUDIOFILTER_LOG("WARNING:G.722.1 encoder unavailable in this build, stmid=%d", int(m_streamId));
}

// Moves to the nearest supported bitrate. With automatic choice the codec, rate and channels may
// change too; otherwise only the bitrate does. PCM is left alone, and a failure on the way keeps
// the running setup.
void CAudioProcesser::SetBitrate(int requested) {
  m_lock.Lock();
  const uint8_t codec = m_codecId;
  if (codec == AUDIO_CODEC_PCM) {
    m_lock.UnLock();
    return;
  }
  int bitrate = -1;
  uint8_t newCodec = codec;
  uint16_t channels = m_outputFormat.nChannels;
  uint32_t rate = m_outputFormat.nSamplesPerSec;
  if (m_automatic) {
    const AudioBitrateChoice choice =
        LookupBitrateLevel(requested, m_useOpus, m_useStereo, m_use48k, G7221_IsAvailable());
    if (choice.row >= 0) {
      bitrate = choice.bitrate;
      newCodec = choice.codecId;
      channels = choice.channels;
      rate = choice.rate;
    }
  } else {
    bitrate = LookupCodecBitrate(codec, channels, rate, requested);
  }
  // Nothing suitable, or nothing new: returning here spares a needless rebuild of converter and
  // encoder.
  if (bitrate < 0 || (bitrate == m_bitrate && newCodec == codec && channels == m_outputFormat.nChannels &&
                      rate == m_outputFormat.nSamplesPerSec)) {
    m_lock.UnLock();
    return;
  }
  WAUDIOFILTER_LOG("SetBitrate changed stmid:%d, br:%d, codecid:%d, channels:%d, samplrate:%d", int(m_streamId),
                   bitrate, int(newCodec), int(channels), int(rate));
  // The new encoder is made first: when it cannot be made, the processor keeps sending
  // with the codec it has.
  IAudioEncoder* encoder = nullptr;
  if (newCodec != AUDIO_CODEC_PCM) {
    encoder = AudioEnc_Create(newCodec, bitrate, int(rate), 16, channels);
    if (!encoder) {
      WarnIfG7221Missing(newCodec);
      WAUDIOFILTER_LOG("AudioEnc_Create failed, stmid=%d, codecid = %d", int(m_streamId), int(newCodec));
      m_lock.UnLock();
      return;
    }
  }
  const WAVEFORMATEX previousOutput = m_outputFormat;
  MakePcmFormat(&m_outputFormat, rate, channels);
  // Init has already worked on the live converter when it fails, so the old format is put back and
  // the converter built again for it; the new encoder is dropped.
  if (!m_converter.Init(m_inputFormat, m_outputFormat)) {
    WAUDIOFILTER_LOG("SetBitrate cannot convert to %u Hz x%u, stmid=%d", rate, unsigned(channels), int(m_streamId));
    m_outputFormat = previousOutput;
    BuildConverter();
    AudioEnc_Destroy(encoder);
    m_lock.UnLock();
    return;
  }
  // Converter and new encoder are both ready by now, so the old one can go.
  AudioEnc_Destroy(m_encoder);
  m_encoder = encoder;
  m_bitrate = bitrate;
  m_codecId = newCodec;
  UpdateFrameSizes();
  // 64000 still gives two frames per packet, 128000 gives one.
  m_framesPerPacket = bitrate > 64000 ? 1 : 2;
  // The shifter's buffers and the VAD are sized for the output frame, which may have changed.
  if (m_shifter) SetChangePitch(m_pitch);
  if (m_silence) m_silence->Init(int(m_outputFrameBytes / 2), int(m_outputFormat.nSamplesPerSec));
  m_lock.UnLock();
}

// Shifts the pitch of one output frame in place, then tells whether it holds sound. The detector
// therefore judges the shifted samples. With voice detection off each frame counts as sound. The
// float buffers hold one output frame, so bytes must not exceed that.
bool CAudioProcesser::PreProcess(uint8_t* frame, uint32_t bytes) {
  m_lock.Lock();
  if (m_shifter) {
    const uint32_t channels = std::max<uint32_t>(m_outputFormat.nChannels, 1);
    const uint32_t samples = bytes / 2;
    const auto* pcm = reinterpret_cast<int16_t*>(frame);
    for (uint32_t i = 0; i < samples; ++i) m_pitchIn[i] = float(pcm[i]) / 32768.0f;
    // SoundTouch counts samples per channel, while the loops here count interleaved values, hence
    // the division and multiplication by channels.
    m_shifter->putSamples(m_pitchIn.data(), samples / channels);
    const uint32_t got = m_shifter->receiveSamples(m_pitchOut.data(), samples / channels) * channels;
    // Until the shifter has filled its window the frame starts with silence.
    auto* out = reinterpret_cast<int16_t*>(frame);
    const uint32_t lead = samples - got;
    std::fill(out, out + lead, int16_t(0));
    for (uint32_t i = 0; i < got; ++i) {
      // Clamped before the cast, because converting a float outside the 16-bit range is undefined.
      const float v = std::clamp(m_pitchOut[i] * 32768.0f, -32768.0f, 32767.0f);
      out[lead + i] = int16_t(v);
    }
  }
  const bool silent = m_vad && m_silence && m_silence->IsSilence(reinterpret_cast<const int16_t*>(frame), int(bytes / 2));
  m_lock.UnLock();
  return !silent;
}

// Takes in all the input and gives out at most one packet. False often just means that no packet
// is due: too little audio is collected yet, or all of it was silent. Samples short of a packet
// wait in the converter, and a call without input can still fetch a packet from them.
bool CAudioProcesser::Process(AudioCodecFrame* frame) {
  if (!frame) return false;
  m_lock.Lock();
  struct Unlock {
    WBASELIB::WLock* lock;
    ~Unlock() { lock->UnLock(); }
  } unlock{&m_lock};
  frame->inputConsumed = frame->inputLen;
  frame->outputLen = 0;
  if (!m_converter.IsReady() || m_outputFrameBytes == 0) return false;
  if (frame->input && frame->inputLen > 0 && !m_converter.TransAppend(frame->input, frame->inputLen)) return false;
  const uint32_t available = m_converter.GetOutLen() / m_outputFrameBytes;
  const uint8_t codec = m_codecId;
  uint32_t frames = available;
  if (codec != AUDIO_CODEC_PCM) {
    // An encoded packet holds exactly m_framesPerPacket frames; any beyond that stay for the next
    // call.
    if (m_framesPerPacket > available) return false;
    frames = m_framesPerPacket;
  }
  if (frames == 0) return false;
  const uint32_t used = frames * m_outputFrameBytes;
  const uint32_t payloadPerFrame = codec == AUDIO_CODEC_PCM ? m_outputFrameBytes : m_encodedBytes;
  // From here on the frames are used up on every return, so an output buffer that is too small,
  // silence or a failed encode drops them instead of trying them again. Declared after the unlock
  // guard, this one is destroyed first, while the lock is still held.
  struct Consume {
    AudioWaveFormatTrans* converter;
    uint32_t bytes;
    ~Consume() { converter->ConsumeOut(bytes); }
  } consume{&m_converter, used};
  const uint32_t packetBytes = frames * payloadPerFrame + kAudioPacketHeaderBytes;
  if (!frame->output || frame->outputCapacity < packetBytes) return false;

  const uint32_t start = m_encStat ? WBASELIB::WGetTickCount() : 0;
  uint8_t* pcm = m_converter.GetOutBuffer();
  bool anySound = false;
  for (uint32_t k = 0; k < frames; ++k) {
    // No early exit on the first sound: each frame has to pass through the pitch shifter. One
    // frame with sound is enough to send the whole packet.
    if (PreProcess(pcm + k * m_outputFrameBytes, m_outputFrameBytes)) anySound = true;
  }
  if (!anySound) return false;

  int level = 0;
  if (m_meter) {
    const uint32_t block = PcmBytesForMs(m_outputFormat, 10);
    // The packet's level is that of its loudest 10 ms block. The check on block keeps the loop
    // from standing still at size 0.
    for (uint32_t at = 0; block > 0 && at + block <= used; at += block) {
      level = std::max(level, m_meter->CalcEnergy(pcm + at, block));
    }
  }
  const uint32_t durationMs = frames * kFrameMs;
  AudioPacketHeader header;
  header.codecId = codec;
  header.levelMode = 1;
  header.rateCode = AudioRateCode(m_outputFormat.nSamplesPerSec);
  header.stereo = m_outputFormat.nChannels == 2;
  header.level = uint8_t(level);
  // The time at which the packet's audio began: now less its duration. In 27 bits of milliseconds
  // this wraps after about 37 hours.
  header.timeStamp = (WBASELIB::WGetTickCount() - durationMs) & kAudioTimeStampMask;
  header.durationCode = AudioDurationCode(durationMs);
  WriteAudioPacketHeader(header, frame->output);
  m_level = uint32_t(level);

  uint8_t* payload = frame->output + kAudioPacketHeaderBytes;
  if (codec == AUDIO_CODEC_PCM) {
    std::memcpy(payload, pcm, used);
  } else {
    for (uint32_t k = 0; k < frames; ++k) {
      AudioCodecFrame codecFrame;
      codecFrame.input = pcm + k * m_outputFrameBytes;
      codecFrame.inputLen = m_outputFrameBytes;
      // Frames sit at fixed steps in the payload, which is why a frame of another length is
      // refused below.
      codecFrame.output = payload + k * m_encodedBytes;
      codecFrame.outputCapacity = m_encodedBytes;
      if (!AudioEnc_Encode(m_encoder, &codecFrame)) {
        WAUDIOFILTER_LOG("Encode audio failed,codecid = %d,inlen = %d,outsize = %d", int(codec),
                         int(codecFrame.inputLen), int(codecFrame.outputCapacity));
        return false;
      }
      if (codecFrame.outputLen != m_encodedBytes) return false;
    }
  }
  // Set only once every frame is encoded; earlier returns leave it at 0.
  frame->outputLen = packetBytes;
  if (m_encStat) {
    const uint32_t elapsed = WBASELIB::WGetTickCount() - start;
    m_encTimeSum += elapsed;
    m_encPackets += 1;
    uint32_t seen = m_encMax.load();
    // Raises the maximum without losing a change made meanwhile: a failed exchange reloads seen
    // and the comparison runs again. GetStatistic resets this value without taking the lock.
    while (elapsed > seen && !m_encMax.compare_exchange_weak(seen, elapsed)) {
    }
    m_encBytes += packetBytes;
  }
  LogStatistic(level, packetBytes);
  return true;
}

// Adds up sent packets and logs their average once the window is over, then starts a new one. It
// runs only when a packet goes out, so silence stretches the window. Called with m_lock held.
void CAudioProcesser::LogStatistic(int level, uint32_t bytes) {
  const uint32_t now = WBASELIB::WGetTickCount();
  if (!m_statStarted) {
    m_statStarted = true;
    m_statStart = now;
  }
  m_statPackets += 1;
  m_statLevels += uint64_t(level);
  m_statBytes += bytes;
  const uint32_t elapsed = now - m_statStart;
  if (elapsed < kStatisticWindowMs) return;
  Corvalink::LogJson json;
  json.StartObject();
  json.AddString("title", "audioenc");
  json.AddInt("stmid", int(m_streamId));
  json.AddInt("codid", int(m_codecId.load()));
  // Bits per millisecond equal kbit/s: 40000 bytes in 10000 ms give 32.
  json.AddInt("encbr", int(m_statBytes * 8 / elapsed));
  json.AddInt("aveng", int(m_statLevels / m_statPackets));
  json.EndObject();
  WAUDIOFILTER_LOG("%s", json.ToString());
  m_statStart = now;
  m_statBytes = 0;
  m_statPackets = 0;
  m_statLevels = 0;
}

// Zero removes the shifter; other values create it or set up the present one anew. SetBitrate
// calls this with the unchanged pitch to fit it to a new output format.
void CAudioProcesser::SetChangePitch(int semitones) {
  m_lock.Lock();
  m_pitch = semitones;
  if (semitones != 0) {
    if (!m_shifter) m_shifter = std::make_unique<soundtouch::SoundTouch>();
    const uint32_t channels = std::max<uint32_t>(m_outputFormat.nChannels, 1);
    m_shifter->setChannels(channels);
    m_shifter->setSampleRate(m_outputFormat.nSamplesPerSec);
    m_shifter->setTempoChange(0);
    m_shifter->setPitchSemiTones(semitones);
    m_shifter->setRateChange(0);
    m_shifter->setSetting(SETTING_USE_QUICKSEEK, 0);
    m_shifter->setSetting(SETTING_USE_AA_FILTER, 1);
    // A copy: the format record is packed, so its fields cannot bind to references.
    const uint32_t avgBytes = m_outputFormat.nAvgBytesPerSec;
    const uint32_t bytesPerSecond = std::max<uint32_t>(avgBytes, 1);
    // The length of one output frame in milliseconds: 1920 bytes at 96000 bytes per second give
    // 20, and so 10 for seek window and overlap.
    const int sequenceMs = int(uint64_t(m_outputFrameBytes) * 1000 / bytesPerSecond);
    m_shifter->setSetting(SETTING_SEQUENCE_MS, sequenceMs);
    m_shifter->setSetting(SETTING_SEEKWINDOW_MS, sequenceMs / 2);
    m_shifter->setSetting(SETTING_OVERLAP_MS, sequenceMs / 2);
    m_pitchIn.assign(m_outputFrameBytes / 2, 0.0f);
    m_pitchOut.assign(m_outputFrameBytes / 2, 0.0f);
  } else {
    m_shifter.reset();
  }
  WAUDIOFILTER_LOG("SetChangePitch %d.\n", semitones);
  m_lock.UnLock();
}

// Switching on again keeps the present detector, which is set up for the current output frame;
// SetBitrate repeats that setup when the frame changes.
void CAudioProcesser::EnableVAD(bool on) {
  m_lock.Lock();
  m_vad = on;
  if (on && !m_silence) {
    m_silence = std::make_unique<CSilenceDetectionWebRTC>();
    m_silence->Init(int(m_outputFrameBytes / 2), int(m_outputFormat.nSamplesPerSec));
  } else if (!on && m_silence) {
    m_silence->Release();
    m_silence.reset();
  }
  WAUDIOFILTER_LOG("Enable VAD %d.\n", on ? 1 : 0);
  m_lock.UnLock();
}

void CAudioProcesser::Release() {
  m_lock.Lock();
  AudioEnc_Destroy(m_encoder);
  // Cleared because the destructor calls Release again, which must not destroy the encoder twice.
  m_encoder = nullptr;
  if (m_vad || m_silence) EnableVAD(false);
  // Process checks for the meter and writes level 0 without it.
  m_meter.reset();
  if (m_shifter) SetChangePitch(0);
  m_lock.UnLock();
}

// Each parameter is a 4-byte integer, copied out so that value need not be aligned. For the
// bitrate, true means the request was passed on; GetParam tells which rate is in effect.
bool CAudioProcesser::SetParam(uint32_t id, const void* value, uint32_t size) {
  if (!value || size != 4) return false;
  int32_t v;
  std::memcpy(&v, value, 4);
  switch (id) {
    case AUDIO_PARAM_VAD: EnableVAD(v != 0); return true;
    case AUDIO_PARAM_PITCH: SetChangePitch(v); return true;
    case AUDIO_PARAM_BITRATE:
      if (m_codecId == AUDIO_CODEC_PCM) return false;
      SetBitrate(v);
      return true;
    default: return false;
  }
}

bool CAudioProcesser::GetParam(uint32_t id, void* value, uint32_t size) {
  if (!value || size != 4) return false;
  int32_t v;
  switch (id) {
    case AUDIO_PARAM_VAD: v = m_vad ? 1 : 0; break;
    case AUDIO_PARAM_ENCODER_ID: v = m_codecId; break;
    case AUDIO_PARAM_CONST_ONE: v = 1; break;
    case AUDIO_PARAM_OUT_SAMPLE_RATE: v = int32_t(m_outRate.load()); break;
    case AUDIO_PARAM_OUT_CHANNELS: v = m_outChannels; break;
    case AUDIO_PARAM_BITRATE: v = m_bitrate; break;
    default: return false;
  }
  std::memcpy(value, &v, 4);
  return true;
}

// The counters are not cleared here; GetStatistic does that when it reports.
void CAudioProcesser::StartStatistic(uint32_t now) {
  m_encStart = now;
  m_encStat = true;
}

void CAudioProcesser::StopStatistic() { m_encStat = false; }

// Reports averages since the last report and starts a new period. With no packets or no time
// passed the three outputs stay untouched, so the caller has to preset them.
void CAudioProcesser::GetStatistic(uint32_t now, uint32_t* averageMs, uint32_t* maximumMs, uint32_t* kbps) {
  // The signed difference stays right when the tick counter wraps, and catches a start later than
  // now.
  const int32_t elapsed = int32_t(now - m_encStart.load());
  const uint32_t packets = m_encPackets.load();
  if (elapsed <= 0 || packets == 0) return;
  *averageMs = m_encTimeSum.load() / packets;
  *maximumMs = m_encMax.load();
  *kbps = uint32_t(uint64_t(m_encBytes.load()) * 8 / uint32_t(elapsed));
  m_encPackets = 0;
  m_encBytes = 0;
  m_encMax = 0;
  m_encTimeSum = 0;
  m_encStart = now;
}

}  // namespace audio_filter
