#pragma once
// --dump-received DIR: every remote picture the client decoded, as DIR/video-<userid>.y4m
// (a new file, video-<userid>-2.y4m and on, when its size changes), and the sound it
// handed to its speaker as DIR/audio.wav (48 kHz mono 16-bit, what the sound system
// plays). When it stops it tells, on the steady clock every process of the machine
// shares, when the first sample of audio.wav was handed to the speaker and when the
// microphone took its first sample: "dump: sound from P us, microphone from M us".
//
// Threads: Picture from any decode thread, Played from the audio thread; both copy into
// buffers made at Start and never wait: a picture with no free buffer, or sound with no
// room, is dropped and counted. A thread of its own writes the files. Start and Stop on
// one control thread.
#include <atomic>
#include <cstdint>
#include <memory>
#include <semaphore>
#include <string>
#include <thread>
#include <vector>

namespace corvalinkmac {

struct DumpLimits {
  uint64_t fileBytes = uint64_t(2) << 30;
  size_t pictureSlots = 8;
  // Each buffer's first size: a 1280 x 720 picture. A larger picture is dropped, and the
  // writer grows the free buffers for the next.
  size_t slotBytes = 1280 * 720 * 3 / 2;
  // Played sound waiting for the writer: 2.7 s at 48 kHz (a power of two).
  size_t soundSamples = size_t(1) << 17;
};

class ReceivedDump {
 public:
  static constexpr int kSoundRate = 48000;

  explicit ReceivedDump(std::string dir, DumpLimits limits = {});
  ~ReceivedDump();
  ReceivedDump(const ReceivedDump&) = delete;
  ReceivedDump& operator=(const ReceivedDump&) = delete;

  // False, with the reason in *error, when the folder cannot be made or written.
  bool Start(std::string* error);
  // Writes what is waiting and closes the files.
  void Stop();

  // An I420 (or YV12: V before U) picture of user's, rows packed.
  void Picture(uint64_t user, bool yv12, const uint8_t* data, uint32_t length, uint32_t width, uint32_t height);
  // Mono samples at kSoundRate as handed to the speaker.
  void Played(const int16_t* samples, int frames);
  // A buffer of frames at rate the microphone took (any audio thread).
  void Captured(int frames, int rate);

  uint64_t droppedPictures() const { return m_droppedPictures.load(); }
  uint64_t droppedSamples() const { return m_droppedSamples.load(); }
  uint64_t writtenPictures() const { return m_writtenPictures.load(); }
  const std::string& dir() const { return m_dir; }

 private:
  struct Slot;
  struct Track;
  void Write();
  bool WriteOnePicture();
  void WriteSound();
  void GrowFreeSlots();

  std::string m_dir;
  DumpLimits m_limits;
  std::vector<std::unique_ptr<Slot>> m_slots;
  std::vector<std::unique_ptr<Track>> m_tracks;  // writer thread only
  std::unique_ptr<int16_t[]> m_sound;
  std::atomic<uint64_t> m_soundHead{0};  // written by the audio thread
  std::atomic<uint64_t> m_soundTail{0};  // written by the writer
  std::atomic_flag m_soundBusy = ATOMIC_FLAG_INIT;
  std::atomic<uint64_t> m_sequence{0};
  std::atomic<size_t> m_wantedBytes{0};
  std::atomic<uint64_t> m_droppedPictures{0}, m_droppedSamples{0}, m_writtenPictures{0};
  // Steady-clock microseconds, 0 until known.
  std::atomic<int64_t> m_playedFromUs{0}, m_capturedFromUs{0};
  std::atomic<bool> m_running{false};
  std::atomic<bool> m_stop{false};
  std::counting_semaphore<> m_ready{0};
  std::thread m_writer;
  struct Files;
  std::unique_ptr<Files> m_files;  // writer thread only while it runs
};

}  // namespace corvalinkmac
