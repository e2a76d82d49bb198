#include "Sonvix/WVideo/Render/render_proxy_raw_video.h"

#include <cstdio>
#include <cstring>
#include <cwchar>

#include "Sonvix/WVideo/Render/render_clock.h"
#include "Sonvix/WVideo/WVideo.h"
#include "base/charset.h"

namespace wvideo {

RenderProxyRawVideo::RenderProxyRawVideo(uint32_t renderId, void* window, const WBASE_NOTIFY* notify,
                                         uint32_t stmid)
    : RenderProxyBase(renderId, window, notify), m_stmid(stmid) {}

RenderProxyRawVideo::~RenderProxyRawVideo() { Stop(); }

void RenderProxyRawVideo::Start() { m_framePool.SetStop(false); }

void RenderProxyRawVideo::Stop() {
  m_framePool.SetStop(true);
  WBASELIB::WAutoLock guard(&m_renderLock);
  if (m_render) m_render->Close();
  m_overlayCopy.clear();
  m_overlayCopy.shrink_to_fit();
}

void RenderProxyRawVideo::Flush() {
  m_framePool.SetStop(true);
  m_framePool.FlushDataBuffers(int(m_framePool.GetDataCount()), false);
}

int RenderProxyRawVideo::SavePicture(const wchar_t* path) {
  if (!path || std::wcslen(path) >= 256) {
    WVideo_Log(__FILE__, __LINE__, "SavePicture, Invalid args");
    return 0;
  }
  WBASELIB::WAutoLock guard(&m_renderLock);
  // UTF-8, so folders with names outside ASCII work.
  if (WBASELIB::WideToUtf8(path, m_savePath, sizeof m_savePath) == 0) return 0;
  m_savePending = true;
  return 1;
}

int RenderProxyRawVideo::PauseRender(bool pause) {
  m_paused.store(pause);
  return 0;
}

void RenderProxyRawVideo::GetState(VideoRenderState* state) {
  if (!state) return;
  WBASELIB::WAutoLock guard(&m_renderLock);
  *state = VideoRenderState{};
  state->frameRate = m_drawRate;
  state->width = uint32_t(m_format.biWidth);
  state->height = uint32_t(m_format.biHeight);
}

void RenderProxyRawVideo::WriteFrame(const VideoSampleInfo* frame) {
  if (!frame || !frame->data) return;
  const uint32_t type = frame->dataType;
  if (type != WVideo::FOURCC_I420 && type != WVideo::FOURCC_YV12 && type != WVideo::FOURCC_IYUV) return;
  // The render, the text drawer and the raw-data callback all read width x height from
  // the bytes: a frame too short for its size would have them read or write past it.
  if (frame->width == 0 || frame->height == 0 ||
      uint64_t(frame->length) < uint64_t(frame->width) * frame->height * 3 / 2) {
    WVideo_Log(__FILE__, __LINE__, "WriteFrame, frame of %ux%u with %u bytes dropped", unsigned(frame->width),
               unsigned(frame->height), unsigned(frame->length));
    return;
  }
  BITMAPINFOHEADER candidate{};
  candidate.biWidth = int32_t(frame->width);
  candidate.biHeight = int32_t(frame->height);
  candidate.biBitCount = 12;
  candidate.biCompression = type;
  candidate.biSizeImage = frame->length;

  RenderRawDataCallback callback = nullptr;
  uint64_t user = 0;
  {
    WBASELIB::WAutoLock guard(&m_renderLock);
    callback = m_dataCallback;
    user = m_user;
  }
  if (callback) callback(user, frame);
  if (!m_show.load() || m_forbidRender.load()) return;

  bool changed = false;
  {
    WBASELIB::WAutoLock guard(&m_renderLock);
    if (std::memcmp(&candidate, &m_format, sizeof candidate) != 0) {
      m_format = candidate;
      m_textWriter.SetFormat(candidate);
      m_formatChanged = true;
      changed = true;
      m_rateStart = RenderTickCount();
      m_rateFrames = 0;
    }
  }
  if (changed) RaiseRenderEvent();
  DrawRaw(frame->data, frame->length);

  const uint32_t now = RenderTickCount();
  bool windowDone = false;
  {
    WBASELIB::WAutoLock guard(&m_renderLock);
    ++m_rateFrames;
    const uint32_t elapsed = now - m_rateStart;
    if (elapsed >= 2000) {
      m_drawRate = m_rateFrames * 1000 / elapsed;
      m_rateStart = now;
      m_rateFrames = 0;
      windowDone = true;
    }
  }
  if (windowDone) RaiseRenderEvent();
}

void RenderProxyRawVideo::DrawRaw(const uint8_t* bytes, uint32_t length) {
  WBASELIB::WAutoLock guard(&m_renderLock);
  if (m_formatChanged) {
    if (m_render) m_render->SetFormat(&m_format);
    m_formatChanged = false;
  }
  const uint32_t imageSize = m_format.biSizeImage;
  const uint8_t* draw = bytes;
  if (m_textWriter.GetCount() == 0) {
    m_overlayCopy.clear();
    m_overlayCopy.shrink_to_fit();
  } else if (length >= imageSize) {
    if (m_overlayCopy.size() != imageSize) m_overlayCopy.assign(imageSize, 0);
    std::memcpy(m_overlayCopy.data(), bytes, imageSize);
    int32_t org[2] = {0, 0};
    if (m_render) m_render->GetVideoOrg(org);
    m_textWriter.DrawScaled(m_overlayCopy.data(), m_format.biWidth * m_format.biBitCount / 8, org[0], org[1],
                            GetTextHeight(m_render));
    draw = m_overlayCopy.data();
  }
  if (m_savePending) {
    WritePicFile(draw, imageSize, &m_format, m_savePath);
    m_savePending = false;
  }
  if (length == imageSize && m_render) {
    m_render->Draw(draw, length);
    ++m_drawnCount;
  }
}

void RenderProxyRawVideo::RenderTick(uint32_t now, uint32_t* elapsed, uint32_t* next) {
  if (!elapsed || !next) return;
  const uint32_t d = now - m_lastTick;
  if (m_tickInterval > d) {
    m_tickInterval -= d;
    *next = m_tickInterval;
    *elapsed = 0;
    return;
  }
  // Nothing queues buffers here (pictures are drawn as they are written), so never wait:
  // a wait would hold up every other render of this executor.
  WBASELIB::WFlexBuffer* buffer = m_framePool.GetDataBuffer(0);
  if (!buffer) {
    *elapsed = 0;
    *next = m_tickInterval;
    return;
  }
  DrawRaw(buffer->GetBuffer(), buffer->GetDataLen());
  m_framePool.PutFreeBuffer(buffer);
  const uint32_t t = RenderTickCount();
  m_lastTick = t;
  const uint32_t spent = t - now;
  m_tickInterval = m_tickInterval > spent ? m_tickInterval - spent : 5;
  *elapsed = spent;
  *next = m_tickInterval;
  LogRawStatistics(m_lastTick);
}

void RenderProxyRawVideo::LogRawStatistics(uint32_t now) {
  BITMAPINFOHEADER format{};
  uint32_t rate = 0;
  {
    WBASELIB::WAutoLock guard(&m_renderLock);
    if (m_statStart == 0) m_statStart = now;
    const uint32_t elapsed = now - m_statStart;
    if (elapsed < 5000) return;
    rate = m_drawnCount * 1000 / elapsed;
    format = m_format;
    m_statStart = now;
    m_drawnCount = 0;
  }
  char line[256];
  std::snprintf(line, sizeof line,
                "{\"title\":\"vidrenderraw\",\"stmid\":%u,\"rawBitCount\":%u,\"raww\":%d,\"rawh\":%d,\"renderfr\":%u,"
                "\"render\":%s}",
                m_stmid, unsigned(format.biBitCount), format.biWidth, format.biHeight, rate,
                m_show.load() ? "true" : "false");
  WVideo_Log(__FILE__, __LINE__, "%s", line);
}

}  // namespace wvideo
