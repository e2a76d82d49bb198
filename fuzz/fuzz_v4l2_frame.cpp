// A camera frame as a V4L2 device hands it over: the device answers the format
// negotiation (pixel format, size, row stride) and the frame's byte count from the
// input, and the frame's bytes are the rest. The stream's negotiation and conversion
// to BGRA must stay inside what the device mapped.
#include <linux/videodev2.h>
#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/camera/V4l2Backend.h"
#include "platform/camera/V4l2Io.h"

namespace {

// An in-memory V4l2Io stands in for the camera driver, so the backend and its stream run without
// hardware. The leading bytes of the input become a Header that Ioctl answers from, and the bytes
// after it become the single frame that VIDIOC_DQBUF copies into the one mapped buffer. The entry
// point opens and starts the stream, spins until that frame has been dequeued, then stops it. The
// mutex guards the delivered flag, which the entry point polls while the stream runs.
constexpr uint32_t kFormats[] = {V4L2_PIX_FMT_YUYV, V4L2_PIX_FMT_UYVY, V4L2_PIX_FMT_NV12, V4L2_PIX_FMT_RGB24,
                                 V4L2_PIX_FMT_MJPEG};

// Packed, so it takes exactly 13 input bytes (1 + 2 + 2 + 4 + 4) and the frame starts at byte 13.
struct Header {
  uint8_t format;
  uint16_t width, height;
  uint32_t bytesPerLine;
  uint32_t bytesUsed;
} __attribute__((packed));

class OneFrameDevice final : public platform::camera::V4l2Io {
 public:
  OneFrameDevice(const Header& header, const uint8_t* data, size_t size)
      : m_header(header), m_frame(data, data + size) {}
  std::vector<platform::camera::DeviceNode> ListNodes() override { return {{"/dev/video0", ""}}; }
  int Open(const std::string&) override { return 3; }
  int Close(int) override { return 0; }
  void* Mmap(size_t length, int, off_t) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Only a mapping of the whole buffer succeeds, the length VIDIOC_QUERYBUF reports. The pointer
    // is into the device's own storage, so the device must outlive the mapping.
    if (length != m_buffer.size()) return MAP_FAILED;
    return m_buffer.data();
  }
  int Munmap(void*, size_t) override { return 0; }
  int Poll(pollfd* fds, nfds_t, int) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Once the frame is gone this returns 0 at once, as an expired timeout would.
    fds[0].revents = m_delivered ? 0 : POLLIN;
    return m_delivered ? 0 : 1;
  }
  int Ioctl(int, unsigned long request, void* arg) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The remainder makes any byte a valid index: 7 % 5 = 2 picks NV12.
    uint32_t format = kFormats[m_header.format % std::size(kFormats)];
    switch (request) {
      case VIDIOC_QUERYCAP: {
        auto* caps = static_cast<v4l2_capability*>(arg);
        *caps = v4l2_capability{};
        caps->capabilities = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING;
        return 0;
      }
      case VIDIOC_ENUM_FMT: {
        auto* desc = static_cast<v4l2_fmtdesc*>(arg);
        if (desc->index != 0) return -1;
        desc->pixelformat = format;
        return 0;
      }
      case VIDIOC_S_FMT: {
        auto* pix = &static_cast<v4l2_format*>(arg)->fmt.pix;
        pix->pixelformat = format;
        pix->width = m_header.width % 1024;
        pix->height = m_header.height % 1024;
        // Unlike the size, the stride is passed on unreduced, so it may be shorter than a row or
        // larger than the buffer.
        pix->bytesperline = m_header.bytesPerLine;
        return 0;
      }
      case VIDIOC_REQBUFS:
        static_cast<v4l2_requestbuffers*>(arg)->count = 1;
        return 0;
      case VIDIOC_QUERYBUF: {
        auto* buffer = static_cast<v4l2_buffer*>(arg);
        buffer->length = uint32_t(m_buffer.size());
        buffer->m.offset = 0;
        return 0;
      }
      case VIDIOC_DQBUF: {
        if (m_delivered) {
          errno = EAGAIN;
          return -1;
        }
        m_delivered = true;
        // The copy stops at the smaller of the two sizes, and bytes past a short frame stay zero.
        // The count reported below comes from the header and need not match what was copied.
        std::memcpy(m_buffer.data(), m_frame.data(), std::min(m_frame.size(), m_buffer.size()));
        auto* buffer = static_cast<v4l2_buffer*>(arg);
        buffer->index = 0;
        buffer->bytesused = m_header.bytesUsed;
        return 0;
      }
      case VIDIOC_QBUF:
      case VIDIOC_STREAMON:
      case VIDIOC_STREAMOFF:
        return 0;
      default:
        errno = ENOTTY;
        return -1;
    }
  }
  bool Delivered() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_delivered;
  }

 private:
  std::mutex m_mutex;
  Header m_header;
  std::vector<uint8_t> m_frame;
  std::vector<uint8_t> m_buffer = std::vector<uint8_t>(1 << 20);
  bool m_delivered = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < sizeof(Header)) return 0;
  Header header;
  std::memcpy(&header, data, sizeof header);
  OneFrameDevice device(header, data + sizeof header, size - sizeof header);
  platform::camera::SetCameraLogSink([](const char*) {});
  platform::camera::V4l2Backend backend(device);
  std::unique_ptr<platform::camera::CameraStream> stream = backend.Open("0:");
  if (!stream) return 0;
  volatile uint32_t sum = 0;
  if (stream->Start(header.width % 1024, header.height % 1024,
                    [&](const uint8_t* bgra, int w, int h, int stride, uint64_t) {
                      // Reads the last byte of the last row: with w 4, h 2 and stride 16 that is
                      // offset 31. The volatile sum keeps the read from being optimised away.
                      sum = sum + bgra[size_t(h - 1) * size_t(stride) + size_t(w) * 4 - 1];
                    })) {
    while (!device.Delivered()) {
    }
    stream->Stop();
  }
  return 0;
}
