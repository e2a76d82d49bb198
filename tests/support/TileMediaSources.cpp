#include "tests/support/TileMediaSources.h"

#include <chrono>
#include <fstream>
#include <iterator>

#include "Sonvix/WAVDevice/VideoRenderManager.h"
#include "Sonvix/WVideo/Render/VideoRenderMac.h"
#include "Sonvix/WVideo/WVideo.h"
#include "gantrel/framework/componentfactory.h"
#include "tests/support/FakeAudioEngine.h"
#include "tools/common/CodedFrames.h"

namespace testsupport {

namespace {

constexpr uint64_t kFrameMs = 40;

void QuietVideoLog(const char*, int, const char*, ...) {}

}  // namespace

std::vector<std::vector<uint8_t>> ClipFrames(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.empty()) return {};
  return tools::CutStampedFrames(std::move(bytes), 1000, kFrameMs);
}

ClipRender::ClipRender(const std::string& renderType) {
  m_framework.centre()->Set("sonvix.mac.render.type", renderType.c_str());
  WVideo_Initialize(nullptr, QuietVideoLog, &m_framework);
  wvideo::InstallPlatformRender();
  HRESULT hr = 0;
  m_manager = new av_device::CVideoRenderManager(nullptr, nullptr, &hr);
  m_manager->NonDelegatingAddRef();
}

ClipRender::~ClipRender() {
  Stop();
  m_manager->NonDelegatingRelease();
  wvideo::SetPlatformRenderFactory(nullptr);
  WVideo_Release();
}

VideoRenderManagerAdaptor::Managers ClipRender::Managers() {
  VideoRenderManagerAdaptor::Managers managers;
  managers.remote = [this]() -> IVideoRenderManager* { return m_manager; };
  return managers;
}

void ClipRender::Feed(uint32_t renderId, std::vector<std::vector<uint8_t>> frames, bool loop) {
  Stop();
  m_stop = false;
  m_feeder = std::thread([this, renderId, frames = std::move(frames), loop] {
    auto next = std::chrono::steady_clock::now();
    uint64_t tick = 1000;
    do {
      for (size_t i = 0; i < frames.size() && !m_stop; ++i, tick += kFrameMs) {
        std::this_thread::sleep_until(next);
        next += std::chrono::milliseconds(kFrameMs);
        // Stamped on from the last frame: a new round goes on in time, not back to 0.
        const std::vector<uint8_t> frame = loop ? tools::WithTick(frames[i], tick) : frames[i];
        m_manager->WriteData(renderId, frame.data(), uint32_t(frame.size()), nullptr);
      }
    } while (loop && !m_stop && !frames.empty());
  });
}

void ClipRender::Stop() {
  m_stop = true;
  if (m_feeder.joinable()) m_feeder.join();
}

VirtualCameraFeed::VirtualCameraFeed(const std::vector<VirtualCamera>& cameras, int width, int height) {
  platform::camera::SetCameraBackend(&m_cameras);
  FakeAudioEngine::Install(true);
  for (const VirtualCamera& camera : cameras)
    m_cameras.Add({camera.id, camera.id, camera.id + " camera"}, {{width, width, 1, height, height, 1}});
  // Each camera serves its colour as a camera does: a frame time apart.
  m_pusher = std::thread([this, cameras, width, height] {
    std::vector<std::vector<uint8_t>> pictures;
    for (const VirtualCamera& camera : cameras) {
      std::vector<uint8_t> bgra(size_t(width) * size_t(height) * 4);
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
          const bool edge = x < camera.edge || y < camera.edge || x >= width - camera.edge || y >= height - camera.edge;
          uint8_t* p = &bgra[(size_t(y) * size_t(width) + size_t(x)) * 4];
          p[0] = edge ? 255 : camera.blue, p[1] = edge ? 255 : camera.green, p[2] = edge ? 255 : camera.red, p[3] = 255;
        }
      pictures.push_back(std::move(bgra));
    }
    while (!m_stop) {
      for (size_t i = 0; i < cameras.size(); ++i) m_cameras.Push(cameras[i].id, pictures[i].data(), width, height, width * 4);
      std::this_thread::sleep_for(std::chrono::milliseconds(kFrameMs));
    }
  });
}

VirtualCameraFeed::~VirtualCameraFeed() {
  m_stop = true;
  if (m_pusher.joinable()) m_pusher.join();
  FakeAudioEngine::Install(false);
  platform::camera::SetCameraBackend(nullptr);
}

CameraPreviews::CameraPreviews(IComponentFactory* framework, const std::vector<Camera>& cameras, int width,
                               int height)
    : m_feed(cameras, width, height) {
  m_ok = framework != nullptr;
  for (size_t i = 0; m_ok && i < cameras.size(); ++i) {
    void* out = nullptr;
    m_ok = framework->CreateComponent(CLSID_VideoDevice, IID_IVideoDevice, nullptr, &out) == S_OK && out;
    if (!m_ok) break;
    auto* device = static_cast<IVideoDevice*>(out);
    m_devices.push_back(device);
    Video_Param param;
    param.CapParam.nCapDevIndex = int(i);
    param.CapParam.nWidth = width;
    param.CapParam.nHeight = height;
    void* preview = nullptr;
    m_ok = device->NotifyCapDeviceChange() == S_OK && device->SetParam(&param) == S_OK &&
           device->QueryInterface(IID_IVideoRenderManager, &preview) == S_OK && preview;
    if (m_ok) m_previews.push_back(static_cast<IVideoRenderManager*>(preview));
  }
}

CameraPreviews::~CameraPreviews() {
  for (IVideoRenderManager* preview : m_previews) preview->Release();
  for (IVideoDevice* device : m_devices) device->Release();
}

VideoRenderManagerAdaptor::Managers CameraPreviews::Managers() {
  VideoRenderManagerAdaptor::Managers managers;
  managers.local = [this](int32_t index) -> IVideoRenderManager* {
    return index >= 0 ? preview(size_t(index)) : nullptr;
  };
  managers.localPerIndex = [] { return true; };
  return managers;
}

}  // namespace testsupport
