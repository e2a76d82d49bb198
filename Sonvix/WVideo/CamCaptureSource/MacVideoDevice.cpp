#include "Sonvix/WVideo/CamCaptureSource/MacVideoDevice.h"

#include <libyuv.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "Sonvix/WVideo/CamCaptureSource/VideoCaptureMac.h"
#include "Sonvix/WVideo/WVideo.h"
#include "base/charset.h"

using platform::camera::CameraInfo;
using platform::camera::GetCameraBackend;
using platform::camera::SizeRange;

namespace {

constexpr const char* kMacVideoDeviceSource = "Sonvix/WVideo/CamCaptureSource/MacVideoDevice.cpp";
constexpr int kLowWidth = 192, kLowHeight = 144;

// One UTF-8 text through a zeroed 1024-byte buffer into a record's wide field.
void CopyText(const std::string& text, wchar_t* out) {
  char buffer[1024] = {};
  std::memcpy(buffer, text.data(), std::min<size_t>(text.size(), sizeof buffer - 1));
  WBASELIB::Utf8ToWide(buffer, out, kVideoCapDevTextChars);
}

// The height at which the camera serves a preset of width pw and height ph, nearest
// `wanted`: ph itself, or a lower one down to a 16:9 picture of width pw; 0 when the
// camera offers none. Such frames are not larger than the preset either way, so the
// capture delivers them uncropped.
int PresetHeight(const std::vector<SizeRange>& sizes, int pw, int ph, int wanted) {
  const int lowest = (pw * 9 + 15) / 16;
  int best = 0;
  for (const SizeRange& range : sizes) {
    const bool widthOffered = pw >= range.minWidth && pw <= range.maxWidth &&
                              (range.stepWidth <= 0 || (pw - range.minWidth) % range.stepWidth == 0);
    if (!widthOffered) continue;
    const int lo = std::max(lowest, range.minHeight), hi = std::min(ph, range.maxHeight);
    if (lo > hi) continue;
    const int step = std::max(1, range.stepHeight);
    // The offered heights on either side of `wanted` within [lo, hi].
    const int target = std::clamp(wanted, lo, hi);
    const int below = range.minHeight + (target - range.minHeight) / step * step;
    const int above = below == target ? below : below + step;
    for (int h : {below, above}) {
      if (h < lo || h > hi || !range.Contains(pw, h)) continue;
      if (best == 0 || std::abs(h - wanted) < std::abs(best - wanted) ||
          (std::abs(h - wanted) == std::abs(best - wanted) && h > best))
        best = h;
    }
  }
  return best;
}

}  // namespace

uint32_t VideoCamera::getMacDevicesCount() { return uint32_t(GetCameraBackend().List().size()); }

bool VideoCamera::cameraAtIndex(int index, CameraInfo* out) {
  std::vector<CameraInfo> cameras = GetCameraBackend().List();
  if (index >= 0 && size_t(index) < cameras.size()) {
    *out = cameras[size_t(index)];
    return true;
  }
  return GetCameraBackend().DefaultCamera(out);
}

bool VideoCamera::cameraWithUniqueId(const std::string& uniqueId, CameraInfo* out) {
  for (const CameraInfo& camera : GetCameraBackend().List()) {
    if (camera.uniqueId == uniqueId) {
      *out = camera;
      return true;
    }
  }
  return GetCameraBackend().DefaultCamera(out);
}

int VideoCamera::getMacDevicesName(int index, char* buffer) {
  CameraInfo camera;
  if (!cameraAtIndex(index, &camera)) return -1;
  std::memcpy(buffer, camera.name.data(), std::min<size_t>(camera.name.size(), 1023));
  return 0;
}

uint32_t MacVideoDevice_GetCount() { return VideoCamera().getMacDevicesCount(); }

int MacVideoDevice_GetName(int index, char* buffer) {
  if (!buffer) return -1;
  return VideoCamera().getMacDevicesName(index, buffer);
}

int MacVideoDevice_Enum(VideoCapDevRecord* records, int capacity) {
  if (!records) return 0;
  VideoCamera camera;
  int count = int(camera.getMacDevicesCount());
  int filled = 0;
  for (int visited = 0; filled < capacity && visited < count; ++visited) {
    CameraInfo info;
    if (!camera.cameraAtIndex(filled, &info)) continue;
    VideoCapDevRecord& record = records[filled];
    record.nDevIndex = filled;
    CopyText(info.name, record.szName);
    CopyText(info.uniqueId, record.szUniqueId);
    CopyText(info.description, record.szDescription);
    ++filled;
  }
  return filled;
}

VideoCapture::VideoCapture() = default;

VideoCapture::~VideoCapture() { stop(); }

int VideoCapture::prepareCapWidth(int width, int height, int fps) {
  WVideo_Log(kMacVideoDeviceSource, __LINE__, "prepareCapWidth(%i,%i,%i)", width, height, fps);
  m_CapWidth = width;
  m_CapHeight = height;
  mFps = fps;
  return 0;
}

void VideoCapture::setDelegate(WVideo::CVideoCaptureMac* delegate) { theDelegate.store(delegate); }

std::string VideoCapture::matchPreset(const std::vector<SizeRange>& sizes) {
  static constexpr int kChain[][2] = {{1280, 720}, {960, 540}, {640, 480}, {352, 288}, {320, 240}};
  int w = m_CapWidth, h = m_CapHeight;
  // A preset is skipped from the top only when the request exceeds it both ways, so
  // 800 x 600 starts at 960 x 540 rather than 1280 x 720.
  size_t first = 4;
  if (h > 540 && w > 960) {
    first = 0;
  } else if (h > 480 && w > 640) {
    first = 1;
  } else if (h > 288 && w > 352) {
    first = 2;
  } else if (h > 240 && w > 320) {
    first = 3;
  }
  for (size_t i = first; i < std::size(kChain); ++i) {
    const int pw = kChain[i][0], ph = kChain[i][1];
    // The request's shape at the preset's width: a 640 x 360 request is served by a
    // 640 x 360 picture where the camera offers one, not by 640 x 480.
    const int wanted = w > 0 && h > 0 ? int(int64_t(pw) * h / w) : ph;
    const int height = PresetHeight(sizes, pw, ph, wanted);
    const bool supported = height > 0;
    WVideo_Log(kMacVideoDeviceSource, __LINE__, "Try AVCaptureSessionPreset%d*%d, %s.\n", pw, ph,
               supported ? "supported" : "not supported");
    if (supported) {
      m_CapWidth = pw;
      m_CapHeight = ph;
      m_openWidth = pw;
      m_openHeight = height;
      m_low = false;
      return std::to_string(m_CapWidth) + "*" + std::to_string(m_CapHeight);
    }
  }
  m_CapWidth = kLowWidth;
  m_CapHeight = kLowHeight;
  m_openWidth = kLowWidth;
  m_openHeight = kLowHeight;
  m_low = true;
  return "Low";
}

int VideoCapture::start(const std::string& uniqueId, int index, int /*capture*/) {
  if (m_stream) {
    WVideo_Log(kMacVideoDeviceSource, __LINE__, "Already capturing");
    return 0;
  }
  VideoCamera cameras;
  CameraInfo camera;
  bool found = uniqueId.empty() ? cameras.cameraAtIndex(index, &camera) : cameras.cameraWithUniqueId(uniqueId, &camera);
  if (!found) {
    WVideo_Log(kMacVideoDeviceSource, __LINE__, "Failed to get valide capture device");
    return -1;
  }
  std::vector<SizeRange> sizes = GetCameraBackend().Sizes(camera.uniqueId);
  matchPreset(sizes);
  int openWidth = m_openWidth, openHeight = m_openHeight;
  if (m_low && !sizes.empty()) {
    // The smallest size the camera offers, scaled to the low preset per frame.
    auto area = [](const SizeRange& r) { return int64_t(r.minWidth) * r.minHeight; };
    const SizeRange& smallest = *std::min_element(
        sizes.begin(), sizes.end(), [&](const SizeRange& a, const SizeRange& b) { return area(a) < area(b); });
    openWidth = smallest.minWidth;
    openHeight = smallest.minHeight;
  }
  std::unique_ptr<platform::camera::CameraStream> stream = GetCameraBackend().Open(camera.uniqueId);
  if (!stream) {
    WVideo_Log(kMacVideoDeviceSource, __LINE__, "Failed to get video input: cannot open %s", camera.uniqueId.c_str());
    return -1;
  }
  bool started = stream->Start(openWidth, openHeight, [this](const uint8_t* bgra, int w, int h, int stride, uint64_t) {
    captureOutput(bgra, w, h, stride);
  });
  if (!started) {
    WVideo_Log(kMacVideoDeviceSource, __LINE__, "Failed to get video input: %s does not stream %dx%d",
               camera.uniqueId.c_str(), openWidth, openHeight);
    return -1;
  }
  m_uniqueId = camera.uniqueId;
  m_stream = std::move(stream);
  return 0;
}

int VideoCapture::stop() {
  if (!m_stream) return 0;
  m_stream->Stop();
  m_stream.reset();
  WVideo_Log(kMacVideoDeviceSource, __LINE__, "Video capture stopped");
  return 0;
}

void VideoCapture::captureOutput(const uint8_t* bgra, int width, int height, int stride) {
  if (!theDelegate.load() || !bgra || width <= 0 || height <= 0 || stride < width * 4) return;
  int w = m_CapWidth, h = m_CapHeight;
  if (m_low && (width != w || height != h)) {
    m_scratch.resize(size_t(w) * size_t(h) * 4);
    libyuv::ARGBScale(bgra, stride, width, height, m_scratch.data(), w * 4, w, h, libyuv::kFilterBilinear);
    DeliverPacked(m_scratch.data(), w, h, w * 4);
    return;
  }
  if (width >= w && height >= h && (width > w || height > h)) {
    // The centre w x h, read with the frame's own stride.
    const uint8_t* origin = bgra + size_t((height - h) / 2) * size_t(stride) + size_t((width - w) / 2) * 4;
    DeliverPacked(origin, w, h, stride);
    return;
  }
  DeliverPacked(bgra, width, height, stride);
}

void VideoCapture::DeliverPacked(const uint8_t* bgra, int width, int height, int stride) {
  WVideo::CVideoCaptureMac* delegate = theDelegate.load();
  if (!delegate) return;
  size_t row = size_t(width) * 4;
  if (size_t(stride) != row) {
    // Padded rows are packed here: the sample says nothing of a stride. (The scaled
    // low-preset picture is packed already, so the scratch buffer is free.)
    m_scratch.resize(row * size_t(height));
    for (int y = 0; y < height; ++y) {
      std::memcpy(m_scratch.data() + size_t(y) * row, bgra + size_t(y) * size_t(stride), row);
    }
    bgra = m_scratch.data();
  }
  delegate->SetFrameSize(width, height);
  delegate->WriteVideoSample(bgra, long(row * size_t(height)), 0);
}
