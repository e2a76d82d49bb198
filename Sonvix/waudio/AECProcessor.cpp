/*
 * Pairs microphone frames with queued playout frames, passes each pair through ProcessAEC, which
 * the derived engine supplies, and then through a second noise suppressor. PutPlayData fills the
 * far pool. ProcessCaptureData either does the work at once on the caller's thread or, in thread
 * mode, queues the frame for ThreadProcEx and hands back an earlier result. Both routes end in
 * ProcessFrame, so dumps, detector, engine and suppressor run in the same order. Until InitBase
 * has set m_frameSamples, frames are dropped on both sides. The aligned allocator pair at the top
 * is independent of the rest.
 */
#include "Sonvix/waudio/AECProcessor.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "Sonvix/waudio/WAudioModule.h"
#include "gantrel/framework/iconfigcenter.h"
#include "platform/paths.h"
#include "platform/private_file.h"

// Allocates size + alignment bytes, moves up to an aligned address and stores the distance in the
// byte just before it. With alignment 16 and a raw block at 0x1008 the result is 0x1010, and the
// byte at 0x100F holds 8. The result must go back through AlignedFree, since free() does not know
// this address.
void* AlignedMalloc(size_t size, size_t alignment) {
  // The offset to the raw block is kept in one byte, so 128 is the largest alignment.
  if (alignment == 0 || alignment > 128 || (alignment & (alignment - 1)) != 0) return nullptr;
  // The sum below would wrap for a huge size and yield a block far too small.
  if (size > SIZE_MAX - alignment) return nullptr;
  uint8_t* raw = static_cast<uint8_t*>(std::malloc(size + alignment));
  if (!raw) return nullptr;
  uintptr_t at = (uintptr_t(raw) + alignment - 1) & ~uintptr_t(alignment - 1);
  // An already aligned block still moves up by a whole alignment, because the distance byte needs
  // room inside the block: 0x1000 with alignment 16 becomes 0x1010 and stores 16. The distance is
  // thus 1 to alignment, which the extra bytes cover.
  if (at == uintptr_t(raw)) at += alignment;
  uint8_t* aligned = reinterpret_cast<uint8_t*>(at);
  aligned[-1] = uint8_t(aligned - raw);
  return aligned;
}

// Takes null or a result of AlignedMalloc and nothing else: the byte before the pointer is read as
// the distance back to the raw block. A write just before the block would therefore make this free
// a wrong address.
void AlignedFree(void* pointer) {
  if (!pointer) return;
  uint8_t* aligned = static_cast<uint8_t*>(pointer);
  std::free(aligned - aligned[-1]);
}

namespace waudio {

namespace {

constexpr const char* kRecordKey = "sonvix.test.audio.engine.record";
constexpr const char* kEchoTimeKey = "sonvix.audio.aec.echotime";
constexpr int kPostNsPolicy = 2;

// Off unless the config center exists, holds a local value and that value is true.
bool AecRecordSwitch() {
  IConfigCenter* config = WAudio_GetConfigCenter();
  bool on = false;
  // Local value only: a server must never be able to start recording a user's audio.
  return config && config->LocalGetBool(kRecordKey, &on) && on;
}

void AppendDump(FILE* file, const void* data, uint32_t bytes) {
  if (file && data) fwrite(data, 1, bytes, file);
}

}  // namespace

// The dumps are opened all together or not at all. If one fails, CloseDumps drops the others,
// which is why IsRecording can look at m_nearFile alone.
CAECProcessor::CAECProcessor() {
  if (AecRecordSwitch()) {
    const std::string folder = platform::DataDir();
    if (platform::EnsureDir(folder)) {
      m_outFile = platform::OpenPrivateFile(folder + "out.pcm", false);
      m_nearFile = platform::OpenPrivateFile(folder + "near.pcm", false);
      m_farFile = platform::OpenPrivateFile(folder + "far.pcm", false);
    }
    if (m_outFile && m_nearFile && m_farFile) {
      WAUDIO_LOG("CAECProcessor record file created");
    } else {
      WAUDIO_LOG("CAECProcessor record file not created in %s", folder.c_str());
      CloseDumps();
    }
  }
  m_delayDetect = std::make_unique<EchoDelayDetect>();
  WAUDIO_LOG("CAECProcessor::CAECProcessor created!\n");
}

// By now the derived engine is gone and ProcessAEC can no longer be called, so the engine's own
// destructor must already have ended the worker. The dumps and m_ns go after the threads because
// ProcessFrame uses them.
CAECProcessor::~CAECProcessor() {
  StopThreads();
  CloseDumps();
  if (m_ns) WebRtcNs_Free(m_ns);
}

void CAECProcessor::StopThreads() {
  // The worker waits in GetDataBuffer without a timeout. Stopping the pool first wakes it; joining
  // first could wait forever for a frame that does not come.
  m_nearPool.SetStop(true);
  // The join precedes the release of the detector, since ProcessFrame on the worker still feeds
  // m_delayDetect.
  if (IsRunning()) StopThread();
  // The detector reports on its own thread into this object: it goes with the worker.
  m_delayDetect.reset();
}

void CAECProcessor::CloseDumps() {
  for (FILE** file : {&m_nearFile, &m_farFile, &m_outFile}) {
    if (*file) fclose(*file);
    *file = nullptr;
  }
}

// The three rates must be equal, while channel counts may differ. False also when the frame size
// is out of range, the silence cannot be allocated or the worker does not start. A missing noise
// suppressor is not a failure.
bool CAECProcessor::InitBase(bool useThread, const WAVEFORMATEX& nearFormat, const WAVEFORMATEX& farFormat,
                             const WAVEFORMATEX& outFormat) {
  if (nearFormat.nSamplesPerSec != farFormat.nSamplesPerSec || nearFormat.nSamplesPerSec != outFormat.nSamplesPerSec) {
    WAUDIO_LOG("nearSamples=%d, farSamples=%d, outSampels=%d", int(nearFormat.nSamplesPerSec),
               int(farFormat.nSamplesPerSec), int(outFormat.nSamplesPerSec));
    return false;
  }
  m_nearFormat = nearFormat;
  m_farFormat = farFormat;
  m_outFormat = outFormat;
  m_useThread = useThread;
  m_farStarted.store(false);
  // Samples per channel in 10 ms: 480 at 48000 Hz, 441 at 44100 Hz. A rate below 100 gives 0 and
  // is refused, as is a frame longer than the suppressor's buffers.
  m_frameSamples = nearFormat.nSamplesPerSec / 100;
  if (m_frameSamples == 0 || m_frameSamples > kNsBufferValues) {
    WAUDIO_LOG("Init rate %d not taken", int(nearFormat.nSamplesPerSec));
    return false;
  }

  // One zeroed far frame, used as the reference whenever no playout frame is at hand.
  m_silence.reset(new (std::nothrow) int16_t[size_t(std::max<uint16_t>(farFormat.nChannels, 1)) * m_frameSamples]());
  for (int channel = 0; channel < 2; ++channel) {
    m_nsIn[channel].reset(new (std::nothrow) float[kNsBufferValues]());
    m_nsOut[channel].reset(new (std::nothrow) float[kNsBufferValues]());
  }
  // Only the silence is required, because ProcessFrame is called with it in place of a missing far
  // frame. PostNoiseSuppress checks its own buffers and does without.
  if (!m_silence) return false;

  // A repeated init replaces the suppressor. If the new one refuses the rate, m_ns stays null and
  // PostNoiseSuppress leaves frames as they are.
  if (m_ns) WebRtcNs_Free(m_ns);
  m_ns = WebRtcNs_Create();
  if (m_ns && (WebRtcNs_Init(m_ns, nearFormat.nSamplesPerSec) != 0 || WebRtcNs_set_policy(m_ns, kPostNsPolicy) != 0)) {
    WAUDIO_LOG("post noise suppressor not taken at %d Hz", int(nearFormat.nSamplesPerSec));
    WebRtcNs_Free(m_ns);
    m_ns = nullptr;
  }

  // Without a configured, measured or preset delay this yields 20 ms with the delay-agnostic mode
  // on. It calls the engine's EnableDelayAgnostic, so the engine must be able to take that call
  // while InitBase is still running.
  SetUpdateDelay(0);
  WAUDIO_LOG("Init useThread:%d, near:%d,%d; far:%d,%d; out:%d,%d", useThread ? 1 : 0, int(nearFormat.nSamplesPerSec),
             int(nearFormat.nChannels), int(farFormat.nSamplesPerSec), int(farFormat.nChannels),
             int(outFormat.nSamplesPerSec), int(outFormat.nChannels));
  // The worker starts last because it reads the formats, the silence and the suppressor set up
  // above.
  if (useThread) return StartThread() != 0;
  return true;
}

void CAECProcessor::PutPlayData(const int16_t* farSamples, uint32_t samples) {
  if (!farSamples || samples != m_frameSamples || m_frameSamples == 0) return;
  // Counted before this frame is added; the start rule at the end depends on that.
  const uint32_t queued = m_farPool.GetDataCount();
  CAECBuffer* buffer = m_farPool.GetFreeBuffer(0);
  if (!buffer) return;
  if (!buffer->SetData(farSamples, m_farFormat.nBlockAlign * samples)) {
    // A buffer taken from the pool has to go back on every path, or the pool shrinks by one for
    // good.
    m_farPool.PutFreeBuffer(buffer);
    return;
  }
  buffer->m_timeStamp = WBASELIB::WGetTickCount();
  m_farPool.PutDataBuffer(buffer);
  // In mode 0 the far end opens only with a small cushion: the first two frames find 0 and 1
  // queued, the third finds 2 and sets the flag. InnerProcessCaptureData takes nothing before
  // that. ThreadProcEx does not look at the flag.
  if (m_farMode.load() == 0 && queued >= 2 && !m_farStarted.load()) m_farStarted.store(true);
}

void CAECProcessor::ProcessCaptureData(const int16_t* nearSamples, uint32_t samples, int16_t* out, void* reserved) {
  if (!nearSamples || samples != m_frameSamples || m_frameSamples == 0) return;
  if (m_useThread) {
    ProcessThreadedCapture(nearSamples, samples, out);
  } else {
    InnerProcessCaptureData(nearSamples, samples, out, reserved);
  }
}

// Chooses the far frame for direct processing. Mode 1 takes a waiting frame at once, mode 0 only
// after PutPlayData has opened the far end, and other modes run against silence.
void CAECProcessor::InnerProcessCaptureData(const int16_t* nearSamples, uint32_t samples, int16_t* out,
                                            void* reserved) {
  CAECBuffer* far = nullptr;
  const int mode = m_farMode.load();
  if (mode == 1) {
    if (m_farPool.PeekDataBuffer()) far = m_farPool.GetDataBuffer(0);
  } else if (mode == 0 && m_farStarted.load()) {
    const uint32_t queued = m_farPool.GetDataCount();
    if (queued >= kFarResetCount) {
      WAUDIO_LOG("InnerProcessCaptureData, Reset, playbuffer[%d]", int(queued));
      // Seven queued frames are 70 ms of playout that capture has not kept up with. Reset throws
      // them away and closes the far end, so capture runs against silence until the cushion is
      // built again.
      Reset();
    }
    if (m_farPool.PeekDataBuffer()) far = m_farPool.GetDataBuffer(0);
  }
  const int16_t* farSamples = far ? reinterpret_cast<const int16_t*>(far->GetBuffer()) : m_silence.get();
  ProcessFrame(nearSamples, farSamples, samples, out, reserved);
  // Returned only now, because farSamples points into this buffer during ProcessFrame.
  if (far) m_farPool.PutFreeBuffer(far);
}

void CAECProcessor::ProcessFrame(const int16_t* nearSamples, const int16_t* farSamples, uint32_t samples,
                                 int16_t* out, void* reserved) {
  AppendDump(m_nearFile, nearSamples, m_nearFormat.nBlockAlign * samples);
  AppendDump(m_farFile, farSamples, m_farFormat.nBlockAlign * samples);
  // PutData gets one sample count for both signals, and the detector is fed only when their
  // channel counts agree.
  if (m_detectRunning.load() && m_nearFormat.nChannels == m_farFormat.nChannels && m_delayDetect) {
    m_delayDetect->PutData(nearSamples, farSamples, samples);
  }
  // The delay is read anew for each frame, so a change by SetUpdateDelay takes effect at the next
  // frame without a lock on this path.
  ProcessAEC(nearSamples, farSamples, out, samples, reserved, m_nAecDelay.load());
  PostNoiseSuppress(out, samples);
  AppendDump(m_outFile, out, m_outFormat.nBlockAlign * samples);
}

// Queues the near frame and returns the oldest finished one, so the output lags behind the input.
// While the worker has nothing ready the caller gets silence. With no free near buffer the input
// frame is lost, but finished output is still collected.
void CAECProcessor::ProcessThreadedCapture(const int16_t* nearSamples, uint32_t samples, int16_t* out) {
  if (CAECBuffer* buffer = m_nearPool.GetFreeBuffer(0)) {
    if (buffer->SetData(nearSamples, m_nearFormat.nBlockAlign * samples)) {
      m_nearPool.PutDataBuffer(buffer);
    } else {
      m_nearPool.PutFreeBuffer(buffer);
    }
  }
  const uint32_t outBytes = m_outFormat.nBlockAlign * samples;
  CAECBuffer* done = m_outPool.PeekDataBuffer() ? m_outPool.GetDataBuffer(0) : nullptr;
  if (done) {
    if (out) std::memcpy(out, done->GetBuffer(), std::min(outBytes, done->GetDataLen()));
    m_outPool.PutFreeBuffer(done);
  } else if (out) {
    std::memset(out, 0, outBytes);
  }
}

// Near frames set the pace: each one is paired with at most one far frame, or with silence. The
// loop ends when the stopped pool returns null.
int CAECProcessor::ThreadProcEx() {
  WAUDIO_LOG("enter ThreadProcEx");
  while (!IsStopSignalled()) {
    CAECBuffer* nearBuffer = m_nearPool.GetDataBuffer(WBASELIB::WPoolTemplate<CAECBuffer>::kWaitForever);
    if (!nearBuffer) {
      WAUDIO_LOG("ThreadProcEx ReadCapBuffer Break");
      break;
    }
    CAECBuffer* far = m_farPool.PeekDataBuffer() ? m_farPool.GetDataBuffer(0) : nullptr;
    CAECBuffer* outBuffer = m_outPool.GetFreeBuffer(0);
    if (!outBuffer) {
      WAUDIO_LOG("ThreadProcEx: AEC buffer full, clear");
      // All output buffers are waiting for a capture caller that does not collect them. The old
      // frames are discarded so that the newest one can still be stored.
      m_outPool.FlushDataBuffers(0, false);
      outBuffer = m_outPool.GetFreeBuffer(0);
    }
    const uint32_t outBytes = m_outFormat.nBlockAlign * m_frameSamples;
    if (outBuffer && outBuffer->Reserve(outBytes)) {
      int16_t* out = reinterpret_cast<int16_t*>(outBuffer->GetBuffer());
      int flag = 0;
      const int16_t* farSamples = far ? reinterpret_cast<const int16_t*>(far->GetBuffer()) : m_silence.get();
      ProcessFrame(reinterpret_cast<const int16_t*>(nearBuffer->GetBuffer()), farSamples, m_frameSamples, out, &flag);
      outBuffer->SetDataLen(outBytes);
      m_outPool.PutDataBuffer(outBuffer);
    } else if (outBuffer) {
      m_outPool.PutFreeBuffer(outBuffer);
    }
    if (far) m_farPool.PutFreeBuffer(far);
    m_nearPool.PutFreeBuffer(nearBuffer);
  }
  WAUDIO_LOG("leave ThreadProcEx");
  return 0;
}

// Works in place on interleaved samples: splits the channels, suppresses in blocks of 160 and
// writes back. At 48000 Hz a frame is three blocks; at 44100 Hz it is two, and the last 121 of 441
// samples pass unchanged. The channel count comes from the near format, so the frame must be laid
// out that way.
void CAECProcessor::PostNoiseSuppress(int16_t* frame, uint32_t samples) {
  if (!m_nANS.load() || !m_ns || !frame) return;
  const uint32_t channels = m_nearFormat.nChannels == 2 ? 2 : 1;
  if (samples > kNsBufferValues) return;
  for (uint32_t channel = 0; channel < channels; ++channel) {
    float* in = m_nsIn[channel].get();
    float* out = m_nsOut[channel].get();
    if (!in || !out) return;
    for (uint32_t i = 0; i < samples; ++i) in[i] = frame[i * channels + channel];
    // Samples after the last whole block are not suppressed: they pass through as they came.
    std::memcpy(out, in, samples * sizeof(float));
    for (uint32_t at = 0; at + kNsBlock <= samples; at += kNsBlock) {
      const float* block = in + at;
      float* result = out + at;
      WebRtcNs_Analyze(m_ns, block);
      WebRtcNs_Process(m_ns, &block, 1, &result);
    }
  }
  // Written back only after all channels are done, so the early return above leaves the frame
  // untouched.
  for (uint32_t channel = 0; channel < channels; ++channel) {
    const float* out = m_nsOut[channel].get();
    for (uint32_t i = 0; i < samples; ++i) {
      // Converting a float outside the int16 range is undefined, hence the clamp: 40000.0 becomes
      // 32767.
      frame[i * channels + channel] = int16_t(std::clamp(out[i], -32768.0f, 32767.0f));
    }
  }
}

void CAECProcessor::Reset() {
  m_farPool.FlushDataBuffers(0, false);
  m_farStarted.store(false);
}

// Setting the same mode again must not flush, as that would cost queued reference audio. On a real
// change the frames queued under the old mode are dropped.
void CAECProcessor::SetLoopbackRef(int mode) {
  if (m_farMode.load() == mode) return;
  m_farMode.store(mode);
  Reset();
}

// The first source that applies wins: configured echo time, measured delay, preset delay, then
// base + 20. Only the last turns the delay-agnostic mode on, and the middle two ignore
// baseDelayMs. With base 0, a configured 100 gives 70 and a configured 10 is raised from -20 to 0.
// HandleDelayDetectCallback calls this with m_delayLock held, so that lock must allow re-entry by
// its thread.
void CAECProcessor::SetUpdateDelay(int baseDelayMs) {
  WBASELIB::WAutoLock guard(&m_delayLock);
  IConfigCenter* config = WAudio_GetConfigCenter();
  int64_t echoTime = 0;
  int delay = 0;
  bool agnostic = false;
  if (config && config->GetInt64(kEchoTimeKey, &echoTime)) {
    WAUDIO_LOG("get echotime succ,nAecDevDelay = %d\n", int(echoTime));
    delay = int(std::max<int64_t>(0, int64_t(baseDelayMs) + echoTime - 30));
  } else if (m_nAecDetectDelay.load() > 0) {
    delay = m_nAecDetectDelay.load();
  } else if (m_echoDelayTime > 0) {
    delay = m_echoDelayTime;
  } else {
    delay = std::max(0, baseDelayMs + 20);
    agnostic = true;
  }
  m_nAecDelay.store(delay);
  EnableDelayAgnostic(agnostic);
  WAUDIO_LOG("SetUpdateDelay m_nAecDetectDelay = %d,m_nAecDelay = %d,enbleAecDelayAgnostic=%d.\n",
             m_nAecDetectDelay.load(), delay, agnostic ? 1 : 0);
}

// Zero or a negative value withdraws the preset, because SetUpdateDelay counts only positive ones.
// A configured or measured delay still outranks it.
void CAECProcessor::SetEchoDelayTime(int delayMs) {
  WAUDIO_LOG("SetEchoDelayTime,delay = %d\n", delayMs);
  {
    WBASELIB::WAutoLock guard(&m_delayLock);
    m_echoDelayTime = delayMs;
  }
  SetUpdateDelay(0);
}

void CAECProcessor::StartDelayDetect(void* user, AECDelayDetectCallback callback) {
  WAUDIO_LOG("StartDelayDetect");
  bool started = false;
  {
    // The lock is held across Start and the store of m_detectRunning. A detector that reports
    // quickly then waits in HandleDelayDetectCallback; otherwise its "false" could be overwritten
    // by the "true" set here.
    WBASELIB::WAutoLock guard(&m_delayLock);
    m_detectUser = user;
    m_detectCallback = callback;
    started = m_delayDetect &&
              m_delayDetect->Start(this, int(m_nearFormat.nSamplesPerSec), int(m_nearFormat.nChannels),
                                   int(m_farFormat.nSamplesPerSec), int(m_farFormat.nChannels), DelayDetectCallback);
    m_detectRunning.store(started);
  }
  // Told outside the lock: the caller's callback may come back into this processor.
  if (!started && callback) callback(user, 0, -1);
}

// Returns 1 when a run was stopped and 0 when none was active. A report that gets the lock after
// this finds no callback and ends with -1.
int CAECProcessor::StopDelayDetect() {
  WBASELIB::WAutoLock guard(&m_delayLock);
  if (!m_detectRunning.load()) return 0;
  m_detectRunning.store(false);
  m_detectCallback = nullptr;
  m_detectUser = nullptr;
  // This is the detector's own Reset; the object stays for the next run.
  if (m_delayDetect) m_delayDetect->Reset();
  return 1;
}

int CAECProcessor::DelayDetectCallback(void* processor, int result, int delayMs) {
  WAUDIO_LOG("CAudioManagerBase::DelayDetectCallback nDelay:%d \n", delayMs);
  return static_cast<CAECProcessor*>(processor)->HandleDelayDetectCallback(result, delayMs);
}

// Only result 1 changes the delay; any other result keeps an earlier measurement and is passed on
// with delay 0. The callback is copied under the lock and called after its release, so it may call
// back into this object.
int CAECProcessor::HandleDelayDetectCallback(int result, int delayMs) {
  AECDelayDetectCallback callback = nullptr;
  void* user = nullptr;
  {
    WBASELIB::WAutoLock guard(&m_delayLock);
    m_detectRunning.store(false);
    if (result == 1) {
      WAUDIO_LOG("HandleDelayDetectCallback succ nDelay = %d", delayMs);
      m_nAecDetectDelay.store(delayMs);
      SetUpdateDelay(0);
    } else {
      WAUDIO_LOG("HandleDelayDetectCallback  failed");
      delayMs = 0;
    }
    callback = m_detectCallback;
    user = m_detectUser;
  }
  return callback ? callback(user, result, delayMs) : -1;
}

}  // namespace waudio
