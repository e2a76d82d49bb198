#include "mac/CorvalinkMac/ReceivedDump.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "mac/CorvalinkMac/DumpFiles.h"

namespace corvalinkmac {

namespace {

int64_t SteadyMicroseconds() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

enum SlotState : int { kFree, kFilling, kReady, kWriting };

// The writer looks for sound at least this often when no picture wakes it.
constexpr auto kSoundEvery = std::chrono::milliseconds(20);

size_t ChromaBytes(uint32_t width, uint32_t height) { return size_t((width + 1) / 2) * ((height + 1) / 2); }

}  // namespace

struct ReceivedDump::Slot {
  std::atomic<int> state{kFree};
  uint64_t sequence = 0;
  uint64_t user = 0;
  uint32_t width = 0, height = 0;
  bool yv12 = false;
  size_t capacity = 0;
  std::unique_ptr<uint8_t[]> bytes;
};

struct ReceivedDump::Track {
  uint64_t user = 0;
  uint32_t width = 0, height = 0;
  int number = 0;  // 1 for video-<user>.y4m, then 2, 3, ...
  Y4mFile file;
};

struct ReceivedDump::Files {
  WavFile sound;
  std::vector<int16_t> chunk;
};

ReceivedDump::ReceivedDump(std::string dir, DumpLimits limits) : m_dir(std::move(dir)), m_limits(limits) {
  // The sound ring's index is masked: its size is a power of two.
  size_t size = 1024;
  while (size < m_limits.soundSamples) size <<= 1;
  m_limits.soundSamples = size;
}

ReceivedDump::~ReceivedDump() { Stop(); }

bool ReceivedDump::Start(std::string* error) {
  if (m_running) return true;
  std::error_code failed;
  std::filesystem::create_directories(m_dir, failed);
  if (failed) return *error = m_dir + ": " + failed.message(), false;
  m_files = std::make_unique<Files>();
  if (!m_files->sound.Open(m_dir + "/audio.wav", kSoundRate, 1, m_limits.fileBytes))
    return *error = m_dir + "/audio.wav cannot be written", false;
  m_files->chunk.resize(m_limits.soundSamples);
  // Allocated but not touched: a buffer costs memory once a picture fills it.
  for (size_t i = 0; i < m_limits.pictureSlots; ++i) {
    auto slot = std::make_unique<Slot>();
    slot->capacity = m_limits.slotBytes;
    slot->bytes.reset(new uint8_t[slot->capacity]);
    m_slots.push_back(std::move(slot));
  }
  m_sound.reset(new int16_t[m_limits.soundSamples]);
  m_stop = false;
  m_running = true;
  m_writer = std::thread([this] { Write(); });
  return true;
}

void ReceivedDump::Stop() {
  if (!m_running) return;
  m_stop = true;
  m_ready.release();
  if (m_writer.joinable()) m_writer.join();
  m_running = false;
  m_tracks.clear();
  m_files.reset();
  if (m_playedFromUs || m_capturedFromUs)
    std::fprintf(stderr, "dump: sound from %lld us, microphone from %lld us\n",
                 static_cast<long long>(m_playedFromUs.load()), static_cast<long long>(m_capturedFromUs.load()));
  if (m_droppedPictures || m_droppedSamples)
    std::fprintf(stderr, "dump: %llu pictures and %llu samples dropped while the writer was behind\n",
                 static_cast<unsigned long long>(m_droppedPictures.load()),
                 static_cast<unsigned long long>(m_droppedSamples.load()));
}

void ReceivedDump::Picture(uint64_t user, bool yv12, const uint8_t* data, uint32_t length, uint32_t width,
                           uint32_t height) {
  if (!m_running.load(std::memory_order_acquire) || m_stop.load(std::memory_order_relaxed)) return;
  if (width == 0 || height == 0) return;
  const size_t bytes = size_t(width) * height + 2 * ChromaBytes(width, height);
  if (!data || length < bytes) return;
  for (auto& slot : m_slots) {
    int expected = kFree;
    if (!slot->state.compare_exchange_strong(expected, kFilling, std::memory_order_acquire)) continue;
    if (slot->capacity < bytes) {
      slot->state.store(kFree, std::memory_order_release);
      size_t wanted = m_wantedBytes.load();
      while (wanted < bytes && !m_wantedBytes.compare_exchange_weak(wanted, bytes)) {}
      m_ready.release();  // the writer grows the buffers
      break;
    }
    std::memcpy(slot->bytes.get(), data, bytes);
    slot->user = user;
    slot->width = width;
    slot->height = height;
    slot->yv12 = yv12;
    slot->sequence = m_sequence.fetch_add(1, std::memory_order_relaxed);
    slot->state.store(kReady, std::memory_order_release);
    m_ready.release();
    return;
  }
  m_droppedPictures.fetch_add(1, std::memory_order_relaxed);
}

void ReceivedDump::Played(const int16_t* samples, int frames) {
  if (!m_running.load(std::memory_order_acquire) || frames <= 0 || !samples) return;
  // One producer at a time; a second stream's sound in the same instant is dropped.
  if (m_soundBusy.test_and_set(std::memory_order_acquire)) {
    m_droppedSamples.fetch_add(uint64_t(frames), std::memory_order_relaxed);
    return;
  }
  const uint64_t head = m_soundHead.load(std::memory_order_relaxed);
  const uint64_t tail = m_soundTail.load(std::memory_order_acquire);
  const size_t room = m_limits.soundSamples - size_t(head - tail);
  const size_t take = std::min(room, size_t(frames));
  if (head == 0 && take > 0) m_playedFromUs.store(SteadyMicroseconds(), std::memory_order_relaxed);
  const size_t mask = m_limits.soundSamples - 1;
  for (size_t i = 0; i < take; ++i) m_sound[(head + i) & mask] = samples[i];
  m_soundHead.store(head + take, std::memory_order_release);
  m_soundBusy.clear(std::memory_order_release);
  if (take < size_t(frames)) m_droppedSamples.fetch_add(uint64_t(frames) - take, std::memory_order_relaxed);
}

void ReceivedDump::Captured(int frames, int rate) {
  if (m_capturedFromUs.load(std::memory_order_relaxed) != 0 || frames <= 0 || rate <= 0) return;
  // The buffer's first sample was taken its length before now.
  int64_t expected = 0;
  m_capturedFromUs.compare_exchange_strong(expected, SteadyMicroseconds() - int64_t(frames) * 1000000 / rate);
}

void ReceivedDump::Write() {
  for (;;) {
    const bool stopping = m_stop.load();
    while (WriteOnePicture()) {}
    WriteSound();
    GrowFreeSlots();
    for (auto& track : m_tracks) track->file.Flush();
    m_files->sound.Flush();
    if (stopping) break;
    (void)m_ready.try_acquire_for(kSoundEvery);
  }
}

// The waiting picture taken first, so each user's pictures keep their order.
bool ReceivedDump::WriteOnePicture() {
  Slot* next = nullptr;
  for (auto& slot : m_slots)
    if (slot->state.load(std::memory_order_acquire) == kReady && (!next || slot->sequence < next->sequence))
      next = slot.get();
  if (!next) return false;
  next->state.store(kWriting, std::memory_order_relaxed);
  // A user's latest file takes pictures of its size; another size starts the next file.
  Track* track = nullptr;
  for (auto& candidate : m_tracks)
    if (candidate->user == next->user && (!track || candidate->number > track->number)) track = candidate.get();
  if (!track || track->width != next->width || track->height != next->height) {
    const int number = track ? track->number + 1 : 1;
    if (track) track->file.Close();
    auto made = std::make_unique<Track>();
    made->user = next->user;
    made->width = next->width;
    made->height = next->height;
    made->number = number;
    const std::string name = "video-" + std::to_string(next->user) +
                             (number > 1 ? "-" + std::to_string(number) : std::string()) + ".y4m";
    made->file.Open(m_dir + "/" + name, next->width, next->height, m_limits.fileBytes);
    track = made.get();
    m_tracks.push_back(std::move(made));
  }
  const uint8_t* y = next->bytes.get();
  const size_t luma = size_t(next->width) * next->height, chroma = ChromaBytes(next->width, next->height);
  const uint8_t* first = y + luma;
  const uint8_t* second = first + chroma;
  if (track->file.Append(y, next->yv12 ? second : first, next->yv12 ? first : second)) m_writtenPictures.fetch_add(1);
  next->state.store(kFree, std::memory_order_release);
  return true;
}

void ReceivedDump::WriteSound() {
  const uint64_t tail = m_soundTail.load(std::memory_order_relaxed);
  const uint64_t head = m_soundHead.load(std::memory_order_acquire);
  const size_t count = size_t(head - tail);
  if (count == 0) return;
  const size_t mask = m_limits.soundSamples - 1;
  for (size_t i = 0; i < count; ++i) m_files->chunk[i] = m_sound[(tail + i) & mask];
  m_soundTail.store(head, std::memory_order_release);
  m_files->sound.Append(m_files->chunk.data(), count);
}

// After a picture too large for the buffers: the free ones grow to its size.
void ReceivedDump::GrowFreeSlots() {
  const size_t wanted = m_wantedBytes.load();
  if (wanted == 0) return;
  bool all = true;
  for (auto& slot : m_slots) {
    if (slot->capacity >= wanted) continue;
    int expected = kFree;
    if (!slot->state.compare_exchange_strong(expected, kWriting, std::memory_order_acquire)) {
      all = false;
      continue;
    }
    slot->bytes.reset(new uint8_t[wanted]);
    slot->capacity = wanted;
    slot->state.store(kFree, std::memory_order_release);
  }
  if (all) {
    size_t seen = wanted;
    m_wantedBytes.compare_exchange_strong(seen, 0);
  }
}

}  // namespace corvalinkmac
