/*
 * Plays a V4L2 capture device in memory, answering the calls a streaming client makes. The client
 * opens the node, negotiates a format, requests, maps and queues buffers, and turns streaming on;
 * a frame fed by the test then moves into the oldest queued buffer when the client dequeues. Test
 * thread and client thread share all changing state under one mutex, and Poll sleeps on the
 * condition variable that feeding and unplugging signal.
 */
#include "tests/camera/FakeV4l2Device.h"

#include <linux/videodev2.h>
#include <sys/mman.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace cameratest {

FakeV4l2Device::FakeV4l2Device(std::string card, std::string busInfo, std::vector<Format> formats,
                               std::string byIdName)
    : m_card(std::move(card)), m_busInfo(std::move(busInfo)), m_byIdName(std::move(byIdName)),
      m_formats(std::move(formats)) {}

// Frames may be fed before streaming starts; they wait in order until a buffer is queued and the
// client dequeues.
void FakeV4l2Device::Feed(std::vector<uint8_t> bytes) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_pending.push_back(std::move(bytes));
  m_changed.notify_all();
}

void FakeV4l2Device::Unplug() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_unplugged = true;
  m_changed.notify_all();
}

// Counts requests made on the valid descriptor, failed ones included, and gives 0 for a request
// never seen.
int FakeV4l2Device::Count(unsigned long request) {
  std::lock_guard<std::mutex> lock(m_mutex);
  for (auto& [r, n] : m_counts) {
    if (r == request) return n;
  }
  return 0;
}

uint32_t FakeV4l2Device::NegotiatedFormat() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_pixelFormat;
}

bool FakeV4l2Device::Streaming() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_streaming;
}

std::vector<platform::camera::DeviceNode> FakeV4l2Device::ListNodes() { return {{"/dev/video0", m_byIdName}}; }

int FakeV4l2Device::Open(const std::string& path) {
  if (path != "/dev/video0") {
    errno = ENOENT;
    return -1;
  }
  std::lock_guard<std::mutex> lock(m_mutex);
  ++m_openCount;
  return kFd;
}

int FakeV4l2Device::Close(int) {
  std::lock_guard<std::mutex> lock(m_mutex);
  --m_openCount;
  return 0;
}

int FakeV4l2Device::Ioctl(int fd, unsigned long request, void* arg) {
  if (fd != kFd) {
    errno = EBADF;
    return -1;
  }
  std::lock_guard<std::mutex> lock(m_mutex);
  // Counted before it is carried out, so a DQBUF that ends in EAGAIN or ENODEV still shows up in
  // Count.
  auto counted = std::find_if(m_counts.begin(), m_counts.end(), [&](const auto& c) { return c.first == request; });
  if (counted == m_counts.end()) {
    m_counts.push_back({request, 1});
  } else {
    ++counted->second;
  }
  return IoctlLocked(request, arg);
}

// The caller holds m_mutex; locking it again here would deadlock.
int FakeV4l2Device::IoctlLocked(unsigned long request, void* arg) {
  auto fail = [](int error) {
    errno = error;
    return -1;
  };
  switch (request) {
    case VIDIOC_QUERYCAP: {
      auto* caps = static_cast<v4l2_capability*>(arg);
      *caps = v4l2_capability{};
      std::strncpy(reinterpret_cast<char*>(caps->driver), "fake", sizeof caps->driver - 1);
      std::strncpy(reinterpret_cast<char*>(caps->card), m_card.c_str(), sizeof caps->card - 1);
      std::strncpy(reinterpret_cast<char*>(caps->bus_info), m_busInfo.c_str(), sizeof caps->bus_info - 1);
      caps->capabilities = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING | V4L2_CAP_DEVICE_CAPS;
      caps->device_caps = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING;
      return 0;
    }
    case VIDIOC_ENUM_FMT: {
      auto* desc = static_cast<v4l2_fmtdesc*>(arg);
      // EINVAL past the last index is how V4L2 ends an enumeration, so the client's loop stops
      // here.
      if (desc->index >= m_formats.size()) return fail(EINVAL);
      desc->pixelformat = m_formats[desc->index].pixelFormat;
      return 0;
    }
    case VIDIOC_ENUM_FRAMESIZES: {
      auto* size = static_cast<v4l2_frmsizeenum*>(arg);
      for (const Format& format : m_formats) {
        // The index counts within one pixel format. With two YUYV sizes, indexes 0 and 1 answer
        // and 2 falls through to EINVAL.
        if (format.pixelFormat != size->pixel_format || size->index >= format.sizes.size()) continue;
        size->type = V4L2_FRMSIZE_TYPE_DISCRETE;
        size->discrete.width = uint32_t(format.sizes[size->index].first);
        size->discrete.height = uint32_t(format.sizes[size->index].second);
        return 0;
      }
      return fail(EINVAL);
    }
    case VIDIOC_S_FMT: {
      auto* format = static_cast<v4l2_format*>(arg);
      if (m_streaming) return fail(EBUSY);
      // Takes any format and size without checking m_formats, which lets a test have an odd width
      // such as 321 granted.
      m_pixelFormat = format->fmt.pix.pixelformat;
      m_width = int(format->fmt.pix.width);
      m_height = int(format->fmt.pix.height);
      // Compressed frames have no fixed row length, hence 0 for MJPEG. A 640-pixel YUYV row is
      // 1280 bytes.
      int bytesPerPixel = m_pixelFormat == V4L2_PIX_FMT_MJPEG ? 0 : m_pixelFormat == V4L2_PIX_FMT_RGB24 ? 3 : 2;
      format->fmt.pix.bytesperline = uint32_t(m_width * bytesPerPixel);
      format->fmt.pix.sizeimage = uint32_t(kBufferBytes);
      return 0;
    }
    case VIDIOC_REQBUFS: {
      auto* buffers = static_cast<v4l2_requestbuffers*>(arg);
      m_buffers.assign(buffers->count, std::vector<uint8_t>());
      m_bytesUsed.assign(buffers->count, 0);
      // Full size from the start, so the addresses Mmap hands out stay put until the next REQBUFS
      // replaces the buffers.
      for (auto& buffer : m_buffers) buffer.resize(kBufferBytes);
      m_queued.clear();
      return 0;
    }
    case VIDIOC_QUERYBUF: {
      auto* buffer = static_cast<v4l2_buffer*>(arg);
      if (buffer->index >= m_buffers.size()) return fail(EINVAL);
      buffer->length = uint32_t(kBufferBytes);
      // Mmap divides the offset by kBufferBytes to get the index back: buffer 2 has offset
      // 8388608.
      buffer->m.offset = buffer->index * uint32_t(kBufferBytes);
      return 0;
    }
    case VIDIOC_QBUF: {
      auto* buffer = static_cast<v4l2_buffer*>(arg);
      if (buffer->index >= m_buffers.size()) return fail(EINVAL);
      m_queued.push_back(buffer->index);
      return 0;
    }
    case VIDIOC_DQBUF: {
      auto* buffer = static_cast<v4l2_buffer*>(arg);
      // Checked before the queues, so frames still pending at the unplug are not delivered.
      if (m_unplugged) return fail(ENODEV);
      // Fails at once instead of blocking, as a device opened non-blocking does; waiting is the
      // job of Poll.
      if (!ReadyLocked()) return fail(EAGAIN);
      uint32_t index = m_queued.front();
      m_queued.pop_front();
      std::vector<uint8_t> frame = std::move(m_pending.front());
      m_pending.pop_front();
      // A longer frame is cut to the buffer. A short one keeps its true length in bytesused, which
      // is how the client can tell that it is incomplete.
      size_t bytes = std::min(frame.size(), kBufferBytes);
      std::memcpy(m_buffers[index].data(), frame.data(), bytes);
      buffer->index = index;
      buffer->bytesused = uint32_t(bytes);
      buffer->flags = V4L2_BUF_FLAG_TIMESTAMP_MONOTONIC;
      return 0;
    }
    case VIDIOC_STREAMON:
      m_streaming = true;
      return 0;
    case VIDIOC_STREAMOFF:
      m_streaming = false;
      // Stopping takes the queued buffers back, so a restart has to queue them again. Frames not
      // yet dequeued stay pending.
      m_queued.clear();
      return 0;
    default:
      return fail(ENOTTY);
  }
}

bool FakeV4l2Device::ReadyLocked() const { return m_streaming && !m_queued.empty() && !m_pending.empty(); }

void* FakeV4l2Device::Mmap(size_t length, int fd, off_t offset) {
  std::lock_guard<std::mutex> lock(m_mutex);
  size_t index = size_t(offset) / kBufferBytes;
  if (fd != kFd || index >= m_buffers.size() || length > kBufferBytes) return MAP_FAILED;
  return m_buffers[index].data();
}

// Nothing to release, since the mapped memory belongs to m_buffers.
int FakeV4l2Device::Munmap(void*, size_t) { return 0; }

int FakeV4l2Device::Poll(pollfd* fds, nfds_t count, int timeoutMs) {
  std::unique_lock<std::mutex> lock(m_mutex);
  // The wait releases m_mutex, so Feed and Unplug can get in. Being unplugged counts as ready: the
  // client wakes, calls DQBUF and learns of the loss from ENODEV.
  bool ready = m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_unplugged || ReadyLocked(); });
  for (nfds_t i = 0; i < count; ++i) fds[i].revents = ready ? POLLIN : 0;
  return ready ? 1 : 0;
}

}  // namespace cameratest
