/*
 * Turns a stream of coded frames into pictures in a window. WriteFrame checks and counts each
 * arriving frame and queues it in m_buffer; RenderTick takes frames out when they are due and
 * passes them through SoftDecAndDraw, which decodes and draws under the render lock and sends
 * notifications after letting it go. The decoder is built by the first usable key frame and
 * rebuilt when codec, size or layer changes; a self-rendering decoder also switches the proxy to
 * the built-in render. A pause takes m_decodeToken, which a tick needs before it may touch a
 * frame.
 */
#include "Sonvix/WVideo/Render/render_proxy_coded_video.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>

#include "Sonvix/WVideo/Render/render_clock.h"
#include "Sonvix/WVideo/VideoCode/HWAccController.h"
#include "Sonvix/WVideo/WVideo.h"
#include "base/charset.h"

namespace wvideo {

namespace {

// CheckFrameRateReport treats any interval of 0 or less as off.
constexpr int kNoReport = -1;

std::atomic<CodedTickHook> g_tickHook{nullptr};

uint32_t ReadU32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// Sides are counted in units of 8 pixels: with a limit of 4096, 512 passes and 513, which is 4104
// pixels, does not.
bool SideOk(uint32_t side8) { return side8 != 0 && side8 * 8 <= kMaxCodedPictureSide; }

}  // namespace

void SetCodedTickHookForTesting(CodedTickHook hook) { g_tickHook.store(hook); }

// Walks the items of the header extension. An item's first byte holds its whole length in the top
// 3 bits and its type in the low 5: 0x41 is 2 bytes of type 1 and is stepped over, 0xA0 is 5 bytes
// of type 0 and carries the word. Length 0 would never advance and a length above what is left
// would read past the extension, so both end the walk.
bool GetSvcInfoFromFrame(const uint8_t* data, uint32_t length, uint32_t* info) {
  CodedFrameHeader header;
  if (!ParseCodedFrameHeader(data, length, &header) || header.extensionLength == 0) return false;
  if (kCodedFrameHeaderSize + header.extensionLength > length) return false;
  const uint8_t* item = data + kCodedFrameHeaderSize;
  uint32_t left = header.extensionLength;
  while (left > 0) {
    const uint32_t itemLength = item[0] >> 5;
    const uint32_t type = item[0] & 0x1F;
    if (itemLength == 0) {
      WVideo_Log(__FILE__, __LINE__, "GetSvcInfoFromFrame invalid len %d, %d", int(type), 0);
      return false;
    }
    if (itemLength > left) return false;
    if (type == 0) {
      if (itemLength < 5) return false;  // the item must hold its 4-byte word
      *info = ReadU32(item + 1);
      return true;
    }
    item += itemLength;
    left -= itemLength;
  }
  return false;
}

// m_buffer is given only a raw pool pointer, so m_pool holds a reference for as long as the proxy
// lives and must be initialised before it.
RenderProxyCodecVideo::RenderProxyCodecVideo(uint32_t renderId, void* window, const WBASE_NOTIFY* notify,
                                             uint32_t stmid, std::shared_ptr<jwutil::JwBytesObjectPool> pool)
    : RenderProxyBase(renderId, window, notify),
      m_stmid(stmid),
      m_pool(pool ? std::move(pool) : std::make_shared<jwutil::JwBytesObjectPool>()),
      m_buffer(m_pool.get(), stmid) {
  m_format.biSize = 40;
  m_format.biPlanes = 3;
  m_format.biBitCount = 12;
  m_format.biCompression = WVideo::FOURCC_I420;
}

RenderProxyCodecVideo::~RenderProxyCodecVideo() { Stop(); }

void RenderProxyCodecVideo::Start() {
  WBASELIB::WAutoLock guard(&m_renderLock);
  // Makes the next decoded picture raise the render event, even when its size is the old one.
  m_newSize = true;
  m_buffer.ResetStatistics();
}

// The flag is set first, so a tick that already holds a frame gives up, at the latest when
// DecodeAndDraw checks again under the lock. The render is closed before the decoder because the
// built-in render works through m_decoder. The destructor calls this too, so a second run must
// find nothing left to free.
void RenderProxyCodecVideo::Stop() {
  m_stopped.store(true);
  if (m_paused.load()) PauseRender(false);
  m_buffer.Clear();
  WBASELIB::WAutoLock guard(&m_renderLock);
  m_decodeBuffer.clear();
  m_decodeBuffer.shrink_to_fit();
  if (m_lastKeyFrame) {
    m_lastKeyFrame->Release();
    m_lastKeyFrame = nullptr;
  }
  if (m_render) m_render->Close();
  CloseDecoder();
}

void RenderProxyCodecVideo::CloseDecoder() {
  if (VIDEO_Coder_IsValid(m_decoder)) VIDEO_Decode_StopDecompress(&m_decoder);
  m_decoder = VideoCoderHandle{};
}

void RenderProxyCodecVideo::Flush() { m_buffer.Clear(); }

// A frame needs at least one payload byte after header and extension, otherwise it is dropped
// uncounted. A start tick of 0 means that no measuring period has begun.
void RenderProxyCodecVideo::WriteFrame(const VideoSampleInfo* frame) {
  if (!frame || !frame->data) return;
  CodedFrameHeader header;
  if (!ParseCodedFrameHeader(frame->data, frame->length, &header) || kCodedFrameHeaderSize + header.extensionLength >= frame->length)
    return;
  if (frame->rotation == 180) m_upsideDown.store(true);
  const uint32_t now = RenderTickCount();
  if (m_recvStart == 0) m_recvStart = now;
  m_recvBytes += frame->length;
  ++m_recvFrames;
  const uint32_t elapsed = now - m_recvStart;
  if (elapsed >= 2000) {
    // Bytes times 8000 over milliseconds is bits per second: 250000 bytes in 2000 ms give 1000000.
    // The frame rate works alike, 50 frames giving 25.
    m_recvBitRate.store(uint32_t(double(m_recvBytes) * 8000.0 / elapsed));
    const uint32_t rate = m_recvFrames * 1000 / elapsed;
    m_recvFrameRate.store(rate);
    m_recvStart = now;
    m_recvBytes = 0;
    m_recvFrames = 0;
    m_buffer.SetFrameRate(rate);
  }
  if (m_statisticOn.load()) ++m_statRecv;
  // Paused frames count in the receive rates but are not queued, which is why decoding can only
  // resume from a key frame.
  if (m_paused.load()) return;
  m_buffer.Write(frame->data, frame->length);
}

// One pass of the executor's loop: it handles at most one frame, then reports the time spent in
// elapsed and the delay until the next pass in next. While paused it returns without writing
// either.
void RenderProxyCodecVideo::RenderTick(uint32_t now, uint32_t* elapsed, uint32_t* next) {
  if (!elapsed || !next || m_paused.load()) return;
  {
    WBASELIB::WAutoLock guard(&m_renderLock);
    if (VIDEO_Coder_IsValid(m_decoder)) VIDEO_Decode_SetParam(4, nullptr, m_decoder);
  }
  const uint32_t d = now - m_lastTick;
  if (m_tickInterval > d) {
    m_tickInterval -= d;
    *next = m_tickInterval;
    *elapsed = 0;
    return;
  }
  CalcRenderWinPos();
  // A pause holds the token from the moment it starts; the render sits this pass out
  // rather than hold up the other renders of its executor.
  if (m_decodeToken.Wait(0) != 0) {
    *elapsed = RenderTickCount() - now;
    *next = m_tickInterval;
    return;
  }
  // GetFrame gets the current interval and may change it; the result is kept even when no frame
  // came out. A frame that did come out goes back to the buffer whether or not it was decoded.
  uint32_t wait = m_tickInterval;
  if (jwutil::JwBytesObject* frame = m_buffer.GetFrame(&wait)) {
    if (!m_stopped.load()) SoftDecAndDraw(frame->GetData(), frame->GetDataLen());
    m_buffer.ReleaseFrame(frame);
  }
  m_tickInterval = wait;
  const uint32_t t = RenderTickCount();
  m_lastTick = t;
  const uint32_t spent = t - now;
  // The work is taken off the wait: 40 ms wanted and 12 spent leave 28. When the work used up the
  // whole wait, the next pass comes after 5 ms.
  m_tickInterval = m_tickInterval > spent ? m_tickInterval - spent : 5;
  *elapsed = spent;
  *next = m_tickInterval;
  m_decodeToken.Release(1);
}

bool RenderProxyCodecVideo::SoftDecAndDraw(uint8_t* frame, uint32_t length) {
  DrawNotices notices;
  const bool decoded = DecodeAndDraw(frame, length, &notices);
  // The notifications go out after the render lock is let go: a receiver may call the
  // render back or wait on a thread that does.
  if (notices.formatChanged) RaiseRenderEvent();
  if (notices.firstPicture) {
    if (ICommonDataSink* sink = m_commonSink.load()) sink->OnRenderEvent(1, 1);
  }
  if (notices.report) CheckFrameRateReport(notices.now, notices.timeStamp);
  return decoded;
}

// Each kind of fault has its own limiter, so a stream of bad sizes does not use up the log
// allowance of layer changes.
bool RenderProxyCodecVideo::AllowFrameFaultLog(FrameFault fault) {
  uint32_t held = 0;
  return m_frameFaultLog[fault].Allow(RenderTickCount(), &held);
}

// Checks the sizes without the lock, then decodes, hands out and draws under it. What must be told
// to others is only noted in notices, for SoftDecAndDraw to send once the lock is free.
bool RenderProxyCodecVideo::DecodeAndDraw(uint8_t* frame, uint32_t length, DrawNotices* notices) {
  CodedFrameHeader header;
  if (!ParseCodedFrameHeader(frame, length, &header)) return false;
  uint32_t w8 = header.width8, h8 = header.height8;
  // Sizes come from the network: zero and anything above 4096 pixels are refused
  // before they size a decoder or a buffer.
  if (!SideOk(w8) || !SideOk(h8)) {
    if (AllowFrameFaultLog(kRefusedSize))
      WVideo_Log(__FILE__, __LINE__, "SoftDecAndDraw:width[%d] or height[%d] error", int(w8), int(h8));
    return false;
  }
  // Two sizes are kept apart from here: the header's size is what is shown, while w8 and h8 may
  // become the size of the layer that is decoded.
  const uint32_t shownW8 = w8, shownH8 = h8;
  uint32_t temporal = 1, spatial = 1;
  uint32_t svc = 0;
  if (GetSvcInfoFromFrame(frame, length, &svc)) {
    // The word holds height, width, spatial and temporal layer from the top down: 0x05A0A021 is 90
    // and 160 units, so 1280x720, with spatial 2 and temporal 1.
    w8 = (svc >> 8) & 0xFFF;
    h8 = svc >> 20;
    if (!SideOk(w8) || !SideOk(h8)) {
      if (AllowFrameFaultLog(kRefusedSize))
        WVideo_Log(__FILE__, __LINE__, "SoftDecAndDraw:width[%d] or height[%d] error", int(w8), int(h8));
      return false;
    }
    // Bits 8-31 of the header word take the layer's size.
    frame[1] = uint8_t(svc >> 8);
    // The header is changed in place because ReCreateDecoder parses it again and must see the
    // layer size, not the shown one.
    frame[2] = uint8_t(svc >> 16);
    frame[3] = uint8_t(svc >> 24);
    temporal = svc & 0xF;
    spatial = (svc >> 4) & 0xF;
  }
  const uint32_t now = RenderTickCount();
  // Runs while the render lock is still free, in the gap that the stopped check below covers.
  if (CodedTickHook hook = g_tickHook.load()) hook();
  WBASELIB::WAutoLock guard(&m_renderLock);
  // Stop may have run since the tick's own check; what it freed stays freed.
  if (m_stopped.load()) return false;
  const uint32_t start = m_statisticOn.load() ? now : 0;
  // A frame that is not a key frame depends on earlier ones, so after a layer or size change it is
  // dropped until a key frame comes. The statistics still run, so their line keeps appearing while
  // frames are dropped.
  if (!header.keyFrame &&
      (spatial != m_spatial || temporal != m_temporal || w8 != m_width8 || h8 != m_height8)) {
    if (AllowFrameFaultLog(kLayerChange))
      WVideo_Log(__FILE__, __LINE__, "SoftDecAndDraw change: wh[%d,%d to %d,%d], layer[%d,%d to %d,%d]",
                 int(m_width8), int(m_height8), int(w8), int(h8), int(m_spatial), int(spatial), int(m_temporal),
                 int(temporal));
    LogDecodeStatistics(now);
    return false;
  }
  if (m_needRecreate || header.codecId != m_codecId || temporal != m_temporal || spatial != m_spatial ||
      w8 != m_width8 || h8 != m_height8 || !VIDEO_Coder_IsValid(m_decoder)) {
    // Stored before the decoder is rebuilt, since UpdataRenderWH at the end of ReCreateDecoder
    // computes the picture format from them.
    m_shownWidth8.store(shownW8);
    m_shownHeight8.store(shownH8);
    if (!ReCreateDecoder(frame, temporal, spatial)) {
      LogDecodeStatistics(now);
      return false;
    }
  }
  const uint32_t payload = kCodedFrameHeaderSize + header.extensionLength;
  bool decoded = false;
  VideoDecodeBuffer buffer{};
  // Runs at most twice. The first key frame that a self-rendering decoder fails on is given up;
  // the second failure with no good key frame between marks the codec unsupported and tries the
  // same frame on a new decoder. ReCreateDecoder sets the count to 0, so if that one fails as
  // well, it either is not self-rendering or stands at 1, and both leave the loop.
  for (;;) {
    if (m_decodeBuffer.empty() || !VIDEO_Coder_IsValid(m_decoder)) {
      WVideo_Log(__FILE__, __LINE__, "SoftDecAndDraw:m_pbDecBuffer[%p] or m_hDecoder is null.\n",
                 m_decodeBuffer.empty() ? nullptr : static_cast<void*>(m_decodeBuffer.data()));
      break;
    }
    buffer = VideoDecodeBuffer{};
    buffer.input = frame + payload;
    buffer.inputLength = length - payload;
    buffer.output = m_decodeBuffer.data();
    buffer.outputSize = uint32_t(m_decodeBuffer.size());
    buffer.width8 = uint16_t(m_width8);
    buffer.height8 = uint16_t(m_height8);
    if (VIDEO_Decode_DecompressEx(&buffer, m_decoder.selfRendering ? 0 : 1, m_decoder)) {
      decoded = true;
      break;
    }
    if (!header.keyFrame || !m_decoder.selfRendering) break;
    ++m_hwFailures;
    WVideo_Log(__FILE__, __LINE__, "DecAndDraw:HW Decode failed:stmid[%d] CodecID[%d] dwFailedKFCnt[%d]\n",
               int(m_stmid), int(m_codecId), int(m_hwFailures));
    if (m_hwFailures < 2) break;
    CHWAccController::Instance().SetUnSupportedDecCodecID(m_codecId);
    if (!ReCreateDecoder(frame, temporal, spatial)) break;
  }
  if (decoded) {
    if (m_newSize) {
      m_newSize = false;
      notices->formatChanged = true;
    }
    if (header.keyFrame && m_decoder.selfRendering) m_hwFailures = 0;
    ++m_decodedCount;
  }
  // Attempts are counted whether or not they gave a picture. The time runs from before the render
  // lock was taken, so waiting for the lock is part of it.
  if (m_statisticOn.load()) {
    ++m_statDecoded;
    m_statDecodeTime += RenderTickCount() - start;
  }
  if (decoded && !m_decoder.selfRendering) {
    // Kept for ReadLastFrame, header included. The object is allocated at the first key frame's
    // length and used again, so its capacity is checked before each copy.
    if (header.keyFrame) {
      if (!m_lastKeyFrame) m_lastKeyFrame = m_pool->Alloc(length);
      if (m_lastKeyFrame && m_lastKeyFrame->GetCapacity() >= length) {
        std::memcpy(m_lastKeyFrame->GetData(), frame, length);
        m_lastKeyFrame->SetDataLen(length);
      }
    }
    // The shown size can change while the layer stays the same; then the picture format is renewed
    // and the decoder is kept.
    if (m_shownWidth8.load() != shownW8 || m_shownHeight8.load() != shownH8) {
      m_shownWidth8.store(shownW8);
      m_shownHeight8.store(shownH8);
      UpdataRenderWH();
    }
    // A decoder that gave no picture yet (it holds frames back) has nothing to hand on.
    if (buffer.outputSize != 0 && !m_decodeBuffer.empty()) {
      // The callback gets the picture even when drawing is off, and before DrawPicture writes any
      // text into it. It runs under the render lock, and its data points into the decode buffer,
      // which the next frame overwrites.
      if (m_dataCallback) {
        m_callbackFrame = VideoSampleInfo{};
        m_callbackFrame.dataType = m_format.biCompression;
        m_callbackFrame.data = m_decodeBuffer.data();
        m_callbackFrame.length = m_format.biSizeImage;
        m_callbackFrame.width = uint32_t(m_format.biWidth);
        m_callbackFrame.height = uint32_t(m_format.biHeight);
        m_dataCallback(m_user, &m_callbackFrame);
      }
      if (m_show.load() && !m_forbidRender.load()) {
        notices->firstPicture = DrawPicture();
        // Measured from the same start as the decode time and so includes it; GetStatistic
        // subtracts that part.
        if (m_statisticOn.load()) m_statDrawTime += RenderTickCount() - start;
        ++m_drawnCount;
      }
    }
    notices->report = true;
    notices->now = now;
    notices->timeStamp = header.timestamp;
  }
  LogDecodeStatistics(now);
  return decoded;
}

// Replaces the decoder, its buffer and, if needed, the render. Only a key frame may do this. The
// caller holds the render lock, which SetRender then takes again.
bool RenderProxyCodecVideo::ReCreateDecoder(const uint8_t* frame, uint32_t temporal, uint32_t spatial) {
  CodedFrameHeader header;
  ParseCodedFrameHeader(frame, kCodedFrameHeaderSize, &header);
  // A stream of a codec no decoder takes would otherwise log at every frame: after a
  // failed open its frames are counted, and a key frame tries again once a second. Each
  // codec id keeps its own second, so a sender switching ids at every frame gains nothing.
  const uint32_t now = RenderTickCount();
  const uint32_t codec = header.codecId & 0xF;
  // One bit per codec id: for id 5 the bit is 0x20. While it is set, other frames are only
  // counted, and a key frame gets through once the retry time has passed.
  if ((m_undecodableCodecs & (1u << codec)) &&
      (!header.keyFrame || now - m_undecodableSince[codec] < kUndecodableRetryMs)) {
    ++m_undecodableFrames;
    return false;
  }
  if (!header.keyFrame) {
    if (AllowFrameFaultLog(kFormatChange))
      WVideo_Log(__FILE__, __LINE__,
                 "ReCreateDecoder stmid:%d format changed[src:%d %d %d cur:%d %d %d], but is not keyframe",
                 int(m_stmid), int(m_codecId), int(m_width8 * 8), int(m_height8 * 8), int(header.codecId),
                 int(header.width8 * 8), int(header.height8 * 8));
    return false;
  }
  WVideo_Log(__FILE__, __LINE__, "ReCreateDecoder stmid:%d,  pre[%d,%d,%d] cur[%d,%d,%d]", int(m_stmid),
             int(m_width8 * 8), int(m_height8 * 8), int(m_codecId), int(header.width8 * 8), int(header.height8 * 8),
             int(header.codecId));
  m_hwFailures = 0;
  CloseDecoder();
  // Emptied so that UpdataRenderWH allocates for the new size instead of keeping a larger old
  // buffer.
  m_decodeBuffer.clear();
  m_decodeBuffer.shrink_to_fit();
  m_needRecreate = false;
  m_codecId = header.codecId;
  m_width8 = header.width8;
  m_height8 = header.height8;
  m_temporal = uint8_t(temporal);
  m_spatial = uint8_t(spatial);
  BITMAPINFOHEADER format{};
  format.biSize = 40;
  format.biWidth = int32_t(m_width8 * 8);
  format.biHeight = int32_t(m_height8 * 8);
  format.biPlanes = 3;
  format.biBitCount = 12;
  format.biCompression = m_codecId == 2 ? WVideo::FOURCC_YV12 : WVideo::FOURCC_I420;
  format.biSizeImage = uint32_t(format.biWidth) * uint32_t(format.biHeight) * 3 / 2;
  m_format = format;
  m_decoder = VIDEO_Decode_StartDecompress3(m_codecId, m_window, &format, temporal > 1, spatial > 1);
  if (m_decoder.selfRendering) {
    SetRender(1);
    // The render gets the address of the member, not a copy, so it sees the handle emptied when
    // CloseDecoder resets it. It is set again each time because SetRender may just have made a new
    // render.
    if (m_render) m_render->m_decoder = &m_decoder;
    if (m_upsideDown.load()) {
      uint32_t value = 256;
      VIDEO_Decode_SetParam(5, &value, m_decoder);
    }
  } else {
    SetRender(0);
  }
  // Comes after the decoder pointer is set: the built-in render drops a display mode while it has
  // no decoder.
  if (m_render) m_render->SetDisplayMode(m_displayMode);
  if (!VIDEO_Coder_IsValid(m_decoder)) {
    if (m_undecodableFrames)
      WVideo_Log(__FILE__, __LINE__, "DecAndDraw:stmid:%d %u frames of Encoder Type = %d dropped without a decoder",
                 int(m_stmid), unsigned(m_undecodableFrames), int(m_undecodableCodec));
    WVideo_Log(__FILE__, __LINE__, "DecAndDraw:Start Decompress Failed,Encoder Type = %d,Width = %d,Height = %d",
               int(m_codecId), int(format.biWidth), int(format.biHeight));
    // The bit makes later frames of this codec stop at the check above, without another open or
    // log line, until a key frame may retry.
    m_undecodableCodecs = uint16_t(m_undecodableCodecs | (1u << codec));
    m_undecodableCodec = m_codecId;
    m_undecodableSince[codec] = now;
    m_undecodableFrames = 0;
    return false;
  }
  m_undecodableCodecs = uint16_t(m_undecodableCodecs & ~(1u << codec));
  if (!UpdataRenderWH()) return false;
  WVideo_Log(__FILE__, __LINE__, "ReCreateDecoder sucess stmid:%d Width:%d,Height:%d,CodecID:%d", int(m_stmid),
             int(format.biWidth), int(format.biHeight), int(m_codecId));
  return true;
}

// Sets the picture format from the shown size and makes the buffer large enough for both sizes:
// shown 640x360 needs 345600 bytes, a 1280x720 layer 1382400, so the latter is allocated. With
// sides of at most 4096 pixels the 32-bit product stays in range.
bool RenderProxyCodecVideo::UpdataRenderWH() {
  const uint32_t shownW = m_shownWidth8.load() * 8, shownH = m_shownHeight8.load() * 8;
  m_format.biWidth = int32_t(shownW);
  m_format.biHeight = int32_t(shownH);
  m_format.biSizeImage = shownW * shownH * m_format.biBitCount / 8;
  WVideo_Log(__FILE__, __LINE__, "UpdataRenderWH m_dwDisWidth=%d, m_dwDisWidth=%d, m_dwWidth=%d, m_dwHeight=%d",
             int(shownW), int(shownH), int(m_width8 * 8), int(m_height8 * 8));
  // The picture handed to the render is described by the shown size, the decoder writes
  // the decoded (layer) size: the buffer holds the larger, so neither reads past it.
  const uint64_t decoded = uint64_t(m_width8) * m_height8 * 64 * m_format.biBitCount / 8;
  const uint64_t needed = std::max<uint64_t>(decoded, m_format.biSizeImage);
  if (m_decodeBuffer.size() < needed) {
    try {
      m_decodeBuffer.assign(size_t(needed), 0);
    } catch (const std::bad_alloc&) {
      WVideo_Log(__FILE__, __LINE__, "DecAndDraw:malloc[%d] for decbuffer fail.\n", int(needed));
      m_decodeBuffer.clear();
      return false;
    }
  }
  m_newSize = true;
  // DrawPicture then passes the new format to the render and the text writer before the next
  // picture.
  m_formatSet = false;
  return true;
}

bool RenderProxyCodecVideo::DrawPicture() {
  // A proxy made without a window may have no render; decoding and the data callback go on without
  // one.
  if (!m_render) return false;
  if (!m_formatSet) {
    m_render->SetFormat(&m_format);
    m_textWriter.SetFormat(m_format);
    m_formatSet = true;
  }
  if (m_textWriter.GetCount() > 0) {
    int32_t org[2] = {0, 0};
    m_render->GetVideoOrg(org);
    m_textWriter.DrawScaled(m_decodeBuffer.data(), m_format.biWidth * m_format.biBitCount / 8, org[0], org[1],
                            GetTextHeight(m_render));
  }
  const uint32_t imageSize = m_format.biSizeImage;
  if (m_upsideDown.load()) {
    uint8_t* flip = m_flipBuffer.GetBuffer(imageSize);
    if (flip) {
      // I420 planes, each with its rows in reverse order.
      const uint32_t w = uint32_t(m_format.biWidth), h = uint32_t(m_format.biHeight);
      const uint8_t* src = m_decodeBuffer.data();
      // For a 4x4 picture the planes are 16, 4 and 4 bytes and start at 0, 16 and 20, together the
      // 24 bytes of the image. The flipped copy goes into its own buffer, so the decoded picture
      // keeps its row order.
      const uint32_t planes[3][2] = {{w, h}, {w / 2, h / 2}, {w / 2, h / 2}};
      uint32_t offset = 0;
      for (const auto& plane : planes) {
        for (uint32_t row = 0; row < plane[1]; ++row)
          std::memcpy(flip + offset + row * plane[0], src + offset + (plane[1] - 1 - row) * plane[0], plane[0]);
        offset += plane[0] * plane[1];
      }
      m_flipBuffer.SetDataLen(imageSize);
      m_render->Draw(flip, imageSize);
    }
  } else {
    m_render->Draw(m_decodeBuffer.data(), imageSize);
  }
  // The first picture since a sink was set: the caller tells the sink.
  return m_commonSink.load() && m_firstPicturePending.exchange(false);
}

// The first call only sets the starting tick. Nothing is sent while the decoded rate is 0, which
// it is until LogDecodeStatistics has closed its first period; that also keeps the division valid.
// Ten queued frames at 25 per second are reported as 400 ms.
void RenderProxyCodecVideo::CheckFrameRateReport(uint32_t now, uint32_t timeStamp) {
  const int interval = m_reportInterval.load();
  if (interval <= 0) return;
  if (m_lastReport.load() == 0) m_lastReport.store(now);
  const uint32_t rate = m_decodedFrameRate.load();
  if (now - m_lastReport.load() < uint32_t(interval) || rate == 0) return;
  // The callback is called with this lock held, so SetReversedDataCallback waits for a running
  // call before it replaces the pointer.
  WBASELIB::WAutoLock guard(&m_reportLock);
  if (m_reversed)
    m_reversed->OnReverseTimestamp(timeStamp, m_buffer.Count() * 1000 / rate, m_reportParameter.load(), 0, 0);
  m_lastReport.store(now);
}

// Needs the render lock, as it reads the render and the decoder. It is called on failed frames too
// and acts once 5000 ms have passed: 125 pictures in that time give 25 per second. This is where
// the decoded rate used by the reports is renewed.
void RenderProxyCodecVideo::LogDecodeStatistics(uint32_t now) {
  if (m_decStart == 0) m_decStart = now;
  const uint32_t elapsed = now - m_decStart;
  if (elapsed < 5000) return;
  const uint32_t decodedRate = m_decodedCount * 1000 / elapsed;
  const uint32_t drawnRate = m_drawnCount * 1000 / elapsed;
  m_decodedFrameRate.store(decodedRate);
  int32_t org[2] = {0, 0};
  RenderRect rect{};
  if (m_render) {
    m_render->GetVideoOrg(org);
    m_render->GetRenderRect(&rect);
  }
  char line[512];
  std::snprintf(line, sizeof line,
                "{\"title\":\"vidrenderdec\",\"stmid\":%u,\"dectype\":\"%s\",\"decw\":%u,\"dech\":%u,\"decid\":%u,"
                "\"decfr\":%u,\"renderfr\":%u,\"render\":\"%s\",\"VideoOrg\":[%d,%d],\"DrawRect\":[%d,%d,%d,%d]}",
                unsigned(m_stmid), m_decoder.selfRendering ? "hw" : "soft", unsigned(m_width8 * 8),
                unsigned(m_height8 * 8), unsigned(m_codecId), unsigned(decodedRate), unsigned(drawnRate),
                m_show.load() && !m_forbidRender.load() ? "true" : "false", int(org[0]), int(org[1]), int(rect.left),
                int(rect.top), int(rect.right), int(rect.bottom));
  WVideo_Log(__FILE__, __LINE__, "%s", line);
  m_decStart = now;
  m_decodedCount = 0;
  m_drawnCount = 0;
}

// Returns 1 when the state changed and 0 when it was already as asked. Pausing gives a tick in
// progress up to 1500 ms to finish and keeps the token it obtained, so later ticks turn away;
// resuming gives it back.
int RenderProxyCodecVideo::PauseRender(bool pause) {
  if (pause == m_paused.load()) return 0;
  if (pause) {
    m_buffer.Clear();
    m_decodeToken.Wait(1500);
    m_paused.store(true);
  } else {
    {
      WBASELIB::WAutoLock guard(&m_renderLock);
      // Frames were lost during the pause, so the old decoder cannot simply go on. The mark is set
      // before ticks may run again, and the key frame request below brings the one frame a rebuild
      // accepts.
      m_needRecreate = true;
    }
    m_buffer.ResetStatistics();
    m_paused.store(false);
    WBASELIB::WAutoLock guard(&m_reportLock);
    m_decodeToken.Release(1);
    if (m_reversed) m_reversed->OnReverseKeyframeRequest();
  }
  if (!m_paused.load()) {
    WBASELIB::WAutoLock guard(&m_renderLock);
    m_newSize = true;
  }
  return 1;
}

// At most 255 characters of up to 4 UTF-8 bytes, plus the end mark, make 1021 bytes, which fits
// the 1024. A result of 1 means that the path was usable; without a picture, or while hidden, no
// file is written.
int RenderProxyCodecVideo::SavePicture(const wchar_t* path) {
  if (!path || std::wcslen(path) >= 256) {
    WVideo_Log(__FILE__, __LINE__, "SavePicture, Invalid args");
    return 0;
  }
  WBASELIB::WAutoLock guard(&m_renderLock);
  char utf8[1024];
  if (WBASELIB::WideToUtf8(path, utf8, sizeof utf8) == 0) return 0;
  if (m_show.load() && !m_decodeBuffer.empty())
    WritePicFile(m_decodeBuffer.data(), m_format.biSizeImage, &m_format, utf8);
  return 1;
}

// A null or short buffer returns 0 with the needed size in length, so a caller can ask first and
// then call again. Length 0 means that no key frame is held; self-rendering decoders leave none
// here.
int RenderProxyCodecVideo::ReadLastFrame(uint8_t* buffer, uint32_t* length) {
  if (!length) return 0;
  WBASELIB::WAutoLock guard(&m_renderLock);
  if (!m_lastKeyFrame) {
    *length = 0;
    return 0;
  }
  const uint32_t size = m_lastKeyFrame->GetDataLen();
  if (!buffer || *length < size) {
    *length = size;
    return 0;
  }
  std::memcpy(buffer, m_lastKeyFrame->GetData(), size);
  *length = size;
  return 1;
}

// On entry format->biCompression names the wanted layout: NV21 converts an I420 picture, anything
// else copies it as it is. On return format describes what was written; outLength is set only on
// success.
HRESULT RenderProxyCodecVideo::ReadLastPicture(uint8_t* buffer, uint32_t length, uint32_t* outLength,
                                               BITMAPINFOHEADER* format) {
  if (!outLength || !format) return E_INVALIDARG;
  WBASELIB::WAutoLock guard(&m_renderLock);
  if (m_decodeBuffer.empty()) return E_FAIL;
  const uint32_t imageSize = m_format.biSizeImage;
  if (!buffer || length < imageSize) return E_OUTOFMEMORY;
  const uint32_t w = uint32_t(m_format.biWidth), h = uint32_t(m_format.biHeight);
  if (format->biCompression == WVideo::FOURCC_NV21 && m_format.biCompression == WVideo::FOURCC_I420) {
    // Y plane, then V and U interleaved; destination rows are the width rounded down to 4.
    const uint32_t stride = w & ~3u;
    const uint8_t* y = m_decodeBuffer.data();
    // For an 8x8 picture Y takes bytes 0 to 63, U starts at 64 and V at 80; the output has the
    // same Y and then V, U pairs from 64 on, 96 bytes in both layouts.
    const uint8_t* u = y + w * h;
    const uint8_t* v = u + (w / 2) * (h / 2);
    for (uint32_t row = 0; row < h; ++row) std::memcpy(buffer + row * stride, y + row * w, stride);
    uint8_t* vu = buffer + stride * h;
    for (uint32_t row = 0; row < h / 2; ++row)
      for (uint32_t col = 0; col < stride / 2; ++col) {
        vu[row * stride + 2 * col] = v[row * (w / 2) + col];
        vu[row * stride + 2 * col + 1] = u[row * (w / 2) + col];
      }
    *format = m_format;
    format->biCompression = WVideo::FOURCC_NV21;
  } else {
    std::memcpy(buffer, m_decodeBuffer.data(), imageSize);
    *format = m_format;
  }
  *outLength = imageSize;
  return S_OK;
}

void RenderProxyCodecVideo::SetSyncTime(IPlaySyncTime* clock) { m_buffer.SetSyncTime(clock); }

void RenderProxyCodecVideo::GetState(VideoRenderState* state) {
  if (!state) return;
  *state = VideoRenderState{};
  state->frameRate = m_recvFrameRate.load();
  state->bitRate = m_recvBitRate.load();
  {
    WBASELIB::WAutoLock guard(&m_renderLock);
    state->codecId = m_codecId;
  }
  state->width = m_shownWidth8.load() * 8;
  state->height = m_shownHeight8.load() * 8;
  state->stateFlag = m_stateFlag.load();
}

void RenderProxyCodecVideo::SetReversedDataCallback(IReversedDataCb* callback) {
  WBASELIB::WAutoLock guard(&m_reportLock);
  m_reversed = callback;
}

void RenderProxyCodecVideo::SetCommonDataSink(ICommonDataSink* sink) {
  m_commonSink.store(sink);
  // Lets DrawPicture report the first picture once for this sink; setting a sink again, even the
  // same one, gives another report.
  if (sink) m_firstPicturePending.store(true);
}

HRESULT RenderProxyCodecVideo::StartStatistic() {
  m_statisticOn.store(true);
  m_statStart.store(RenderTickCount());
  return S_OK;
}

HRESULT RenderProxyCodecVideo::StopStatistic() {
  m_statisticOn.store(false);
  return S_OK;
}

// Averages since the last call, then starts a new period. With 2000 ms, 50 frames received and 50
// decoded, 10 queued, 500 ms of decode time and 900 ms of draw time: 25 per second, 400 ms
// buffered, 10 ms to decode and (900 - 500) / 50 = 8 ms to draw. Draw time stays 0 for a
// self-rendering decoder.
HRESULT RenderProxyCodecVideo::GetStatistic(uint32_t* recvFps, uint32_t* bufferMs, uint32_t* decodeMs,
                                            uint32_t* drawMs) {
  if (!recvFps || !bufferMs || !decodeMs || !drawMs) return E_FAIL;
  *recvFps = *bufferMs = *decodeMs = *drawMs = 0;
  const uint32_t now = RenderTickCount();
  const int32_t el = int32_t(now - m_statStart.load());
  // Guards the division below when no time has passed or the start tick is later than now.
  if (el <= 0) return S_OK;
  *recvFps = m_statRecv.exchange(0) * 1000 / uint32_t(el);
  const uint32_t decoded = m_statDecoded.load();
  if (decoded != 0) {
    *bufferMs = m_buffer.Count() * uint32_t(el) / decoded;
    *decodeMs = m_statDecodeTime.load() / decoded;
    bool selfRendering = false;
    {
      WBASELIB::WAutoLock guard(&m_renderLock);
      selfRendering = m_decoder.selfRendering != 0;
    }
    if (!selfRendering) *drawMs = (m_statDrawTime.load() - m_statDecodeTime.load()) / decoded;
  }
  m_statDecoded = 0;
  m_statDecodeTime = 0;
  m_statDrawTime = 0;
  m_statStart = now;
  return S_OK;
}

HRESULT RenderProxyCodecVideo::StartFrameRateReport(uint32_t intervalMs, uint32_t parameter) {
  if (int32_t(intervalMs) > 0) {
    // Stored before the interval, because a positive interval is what turns reporting on and the
    // first report must carry this parameter.
    m_reportParameter.store(parameter);
    m_reportInterval.store(int(intervalMs));
  }
  return S_OK;
}

HRESULT RenderProxyCodecVideo::StopFrameRateReport() {
  m_reportInterval.store(kNoReport);
  // With 0 the next reporting run counts its interval from its own first picture.
  m_lastReport = 0;
  return S_OK;
}

HRESULT RenderProxyCodecVideo::StartStuckStatistic() {
  m_buffer.StartStuckStatistic();
  return S_OK;
}

HRESULT RenderProxyCodecVideo::StopStuckStatistic() {
  m_buffer.StopStuckStatistic();
  return S_OK;
}

HRESULT RenderProxyCodecVideo::GetStuckStatistic(const char* key, ICartonStatsSink* sink) {
  m_buffer.ReportStuck(key, sink);
  return S_OK;
}

// Draws again without decoding. A self-rendering decoder gets no data because the built-in render
// ignores it and asks the decoder to draw.
void RenderProxyCodecVideo::DoDrawLastFrame() {
  WBASELIB::WAutoLock guard(&m_renderLock);
  if (!m_show.load() || m_forbidRender.load() || !m_render) return;
  WVideo_Log(__FILE__, __LINE__, "DoDrawLastFrame, stmid[%d] Begin!!", int(m_stmid));
  if (m_decoder.selfRendering)
    m_render->Draw(nullptr, 0);
  else if (!m_decodeBuffer.empty())
    m_render->Draw(m_decodeBuffer.data(), m_format.biSizeImage);
}

// Only marks the decoder; the next key frame rebuilds it, and frames before that are refused.
// Other decoders are left alone.
void RenderProxyCodecVideo::RecreateHWDecoder() {
  WBASELIB::WAutoLock guard(&m_renderLock);
  if (m_decoder.selfRendering) m_needRecreate = true;
}

uint32_t RenderProxyCodecVideo::DecodeBufferCapacity() {
  WBASELIB::WAutoLock guard(&m_renderLock);
  return uint32_t(m_decodeBuffer.size());
}

BITMAPINFOHEADER RenderProxyCodecVideo::PictureFormat() {
  WBASELIB::WAutoLock guard(&m_renderLock);
  return m_format;
}

}  // namespace wvideo
