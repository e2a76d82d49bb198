/*
 * Keeps cameras and their streams as plain in-memory state, so frames arrive when a caller pushes
 * them. Open creates a StreamState with two holders: the returned stream owns it, while m_streams
 * only watches it through a weak pointer. Start stores a callback in that state, and Push,
 * Running, Lose and LastStartSize reach the states through StreamsOf, taking a set callback to
 * mean a running stream. StreamsOf releases m_mutex before its caller locks a state, so the two
 * kinds of mutex are not held together and a frame callback can still use List or Sizes.
 */
#include "platform/camera/VirtualCameras.h"

#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

namespace platform::camera {
namespace {

// testsrc2's first pictures at each size asked for, made once per process: every push of
// `count` pictures is the same, and starting ffmpeg for each cost a second on a loaded
// machine.
using TestSourcePictures = std::shared_ptr<const std::vector<std::vector<uint8_t>>>;
// One cache entry per size. A longer run replaces `pictures` as a whole and never edits it, so a
// caller still reading the old run keeps it alive through its own pointer.
struct TestSourceSize {
  int width = 0, height = 0;
  TestSourcePictures pictures;
};
std::mutex g_testSourceMutex;
std::vector<TestSourceSize> g_testSourceSizes;  // guarded by g_testSourceMutex

// Reads raw BGRA from ffmpeg's standard output, where pictures follow each other without headers;
// the byte count alone separates them. At 640x480 one picture is 640 * 480 * 4 = 1228800 bytes.
TestSourcePictures MakeTestSource(int width, int height, int count) {
  char command[256];
  snprintf(command, sizeof command,
           "ffmpeg -v error -f lavfi -i testsrc2=size=%dx%d:rate=30 -frames:v %d -pix_fmt bgra -f rawvideo -",
           width, height, count);
  FILE* pipe = popen(command, "r");
  if (!pipe) return nullptr;
  auto pictures = std::make_shared<std::vector<std::vector<uint8_t>>>();
  std::vector<uint8_t> frame(size_t(width) * size_t(height) * 4);
  // The count is tested before the read, so nothing is read past the last picture; a short read
  // means ffmpeg ended early and stops the loop.
  while (int(pictures->size()) < count && fread(frame.data(), 1, frame.size(), pipe) == frame.size())
    pictures->push_back(frame);
  // pclose comes first because it must run on either outcome, to reap the child. A run that failed
  // or came up short is dropped whole.
  if (pclose(pipe) != 0 || int(pictures->size()) != count) return nullptr;
  return pictures;
}

// The first `count` pictures or more; null when ffmpeg fails.
TestSourcePictures TestSourceOf(int width, int height, int count) {
  // Held while ffmpeg runs: a second caller wanting the same size waits here and then finds the
  // pictures made.
  std::lock_guard<std::mutex> lock(g_testSourceMutex);
  TestSourceSize* size = nullptr;
  for (TestSourceSize& known : g_testSourceSizes) {
    if (known.width == width && known.height == height) size = &known;
  }
  // With 30 pictures cached, a request for 10 is answered from them, while one for 60 makes all 60
  // anew and replaces the entry.
  if (size && int(size->pictures->size()) >= count) return size->pictures;
  TestSourcePictures made = MakeTestSource(width, height, count);
  if (!made) return nullptr;
  // The entry is added only after success, so `pictures` is never null when the size check above
  // dereferences it.
  if (!size) size = &g_testSourceSizes.emplace_back(TestSourceSize{width, height, nullptr});
  size->pictures = made;
  return made;
}

// Handle given to the camera's user. It holds the lasting strong reference to the state, so
// destroying it lets the entry in m_streams expire.
class VirtualStream final : public CameraStream {
 public:
  explicit VirtualStream(std::shared_ptr<VirtualCameras::StreamState> state) : m_state(std::move(state)) {}
  ~VirtualStream() override { Stop(); }
  bool Start(int width, int height, FrameCallback callback) override {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    // A second Start without a Stop is refused and leaves the running callback and size as they
    // were.
    if (m_state->callback) return false;
    m_state->width = width;
    m_state->height = height;
    m_state->callback = std::move(callback);
    m_state->lost = false;
    return true;
  }
  // Must not be called from the stream's own callback: Push holds this non-recursive mutex around
  // that call. `lost` is left alone, so a lost stream still reports it after Stop and until the
  // next Start.
  void Stop() override {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->callback = nullptr;
  }
  bool Lost() const override {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->lost;
  }

 private:
  std::shared_ptr<VirtualCameras::StreamState> m_state;
};

}  // namespace

void VirtualCameras::Add(const CameraInfo& info, const std::vector<SizeRange>& sizes, size_t position) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // Clamping turns the default SIZE_MAX into an append; position 5 in a list of two becomes 2.
  position = std::min(position, m_cameras.size());
  m_cameras.insert(m_cameras.begin() + ptrdiff_t(position), Entry{info, sizes, true, 0});
}

void VirtualCameras::Remove(const std::string& uniqueId) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // Only the listing goes. Streams already open stay in m_streams and still receive pushes; use
  // Lose to end them.
  std::erase_if(m_cameras, [&](const Entry& entry) { return entry.info.uniqueId == uniqueId; });
}

void VirtualCameras::Lose(const std::string& uniqueId) {
  for (const std::shared_ptr<StreamState>& state : StreamsOf(uniqueId)) {
    std::lock_guard<std::mutex> lock(state->mutex);
    // A stream that was opened but not started, or was stopped, does not become lost.
    if (!state->callback) continue;
    state->callback = nullptr;
    state->lost = true;
  }
}

void VirtualCameras::SetOpenable(const std::string& uniqueId, bool openable) {
  std::lock_guard<std::mutex> lock(m_mutex);
  for (Entry& entry : m_cameras) {
    // Affects later Open calls only; existing streams carry on.
    if (entry.info.uniqueId == uniqueId) entry.openable = openable;
  }
}

std::vector<std::shared_ptr<VirtualCameras::StreamState>> VirtualCameras::StreamsOf(const std::string& uniqueId) {
  std::lock_guard<std::mutex> lock(m_mutex);
  std::vector<std::shared_ptr<StreamState>> out;
  // Pruning here keeps the table from growing with every stream ever opened.
  std::erase_if(m_streams, [](const std::weak_ptr<StreamState>& weak) { return weak.expired(); });
  for (const std::weak_ptr<StreamState>& weak : m_streams) {
    // The strong reference keeps the state alive once m_mutex is released. It can still be null,
    // as a stream may be destroyed on another thread after the pruning.
    std::shared_ptr<StreamState> state = weak.lock();
    if (state && state->uniqueId == uniqueId) out.push_back(state);
  }
  return out;
}

int VirtualCameras::Running(const std::string& uniqueId) {
  int running = 0;
  for (const std::shared_ptr<StreamState>& state : StreamsOf(uniqueId)) {
    std::lock_guard<std::mutex> lock(state->mutex);
    if (state->callback) ++running;
  }
  return running;
}

bool VirtualCameras::LastStartSize(const std::string& uniqueId, int* width, int* height) {
  bool found = false;
  for (const std::shared_ptr<StreamState>& state : StreamsOf(uniqueId)) {
    std::lock_guard<std::mutex> lock(state->mutex);
    // States come in opening order and later ones overwrite earlier ones, so among several running
    // streams the one opened last decides. With none running, the outputs stay unwritten.
    if (!state->callback) continue;
    *width = state->width;
    *height = state->height;
    found = true;
  }
  return found;
}

int VirtualCameras::Push(const std::string& uniqueId, const uint8_t* bgra, int width, int height, int stride,
                         uint64_t monotonicNs) {
  // Zero stands for "now". The time is read once before the loop, so all streams get the same
  // stamp for one frame.
  if (monotonicNs == 0) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    monotonicNs = uint64_t(now.tv_sec) * 1000000000u + uint64_t(now.tv_nsec);
  }
  int reached = 0;
  for (const std::shared_ptr<StreamState>& state : StreamsOf(uniqueId)) {
    std::lock_guard<std::mutex> lock(state->mutex);
    if (!state->callback) continue;
    state->callback(bgra, width, height, stride, monotonicNs);
    ++reached;
  }
  return reached;
}

bool VirtualCameras::PushTestSource(const std::string& uniqueId, int width, int height, int count) {
  // The upper bound limits a picture to 8192 * 8192 * 4 = 268435456 bytes and keeps the stride
  // within an int.
  if (width <= 0 || height <= 0 || width > 8192 || height > 8192 || count <= 0) return false;
  const TestSourcePictures pictures = TestSourceOf(width, height, count);
  if (!pictures) return false;
  // The cached run may be longer than asked, so `count` ends the loop. Each picture is stamped as
  // it is pushed, without pacing, and having no running stream is not a failure.
  for (int i = 0; i < count; ++i) Push(uniqueId, (*pictures)[size_t(i)].data(), width, height, width * 4);
  return true;
}

int VirtualCameras::Opened(const std::string& uniqueId) {
  std::lock_guard<std::mutex> lock(m_mutex);
  for (const Entry& entry : m_cameras) {
    if (entry.info.uniqueId == uniqueId) return entry.opened;
  }
  return 0;
}

std::vector<CameraInfo> VirtualCameras::List() {
  std::lock_guard<std::mutex> lock(m_mutex);
  std::vector<CameraInfo> out;
  for (const Entry& entry : m_cameras) out.push_back(entry.info);
  return out;
}

std::vector<SizeRange> VirtualCameras::Sizes(const std::string& uniqueId) {
  std::lock_guard<std::mutex> lock(m_mutex);
  for (const Entry& entry : m_cameras) {
    if (entry.info.uniqueId == uniqueId) return entry.sizes;
  }
  return {};
}

std::unique_ptr<CameraStream> VirtualCameras::Open(const std::string& uniqueId) {
  std::lock_guard<std::mutex> lock(m_mutex);
  for (Entry& entry : m_cameras) {
    if (entry.info.uniqueId != uniqueId) continue;
    // Counted before the openable check, so a refused attempt raises the number too.
    ++entry.opened;
    if (!entry.openable) {
      CameraLog("cannot open %s: the camera is busy", uniqueId.c_str());
      return nullptr;
    }
    auto state = std::make_shared<StreamState>();
    state->uniqueId = uniqueId;
    m_streams.push_back(state);
    return std::make_unique<VirtualStream>(state);
  }
  return nullptr;
}

void VirtualCameras::SetAccessDenied(bool denied) {
  std::lock_guard<std::mutex> hold(m_mutex);
  m_accessDenied = denied;
}

bool VirtualCameras::AccessDenied() {
  std::lock_guard<std::mutex> hold(m_mutex);
  return m_accessDenied && !m_cameras.empty();
}

}  // namespace platform::camera
