/*
 * Builds a table of codec entries from the linked wrappers and searches it by codec id, direction,
 * hardware use and layer support. Init takes m_initLock, copies every usable descriptor into the
 * slots of the kinds it fits, and then turns the filled slots into entries in kKinds order.
 * FindCodec and GetCodecName read that table without the lock, so Init has to finish before they
 * are called. The entries, and the descriptors handed out, point into the loader's own slots and
 * stay meaningful until ResetForTesting clears them.
 */
#include "Sonvix/WVideo/VideoCode/VideoCodecLoader.h"

#include <cstring>

#include "Sonvix/WVideo/VideoCode/HWAccController.h"
#include "Sonvix/WVideo/WVideo.h"

namespace WVideo {

namespace {

constexpr const char* kLoaderSource = "Sonvix/WVideo/VideoCode/VideoCodecLoader";

// One known codec kind: its entry and the identity of the descriptor that fills it.
struct CodecKind {
  const char* name;
  uint32_t codecId;
  int32_t priority;
  uint8_t hardware;
  uint8_t encoder;
  uint8_t temporal;
  uint8_t spatial;
  uint32_t implementation;
  // When set, the descriptor must also report canEncode or canDecode; when false, that ability is
  // not checked here.
  bool needsEncode;
  bool needsDecode;
  // Null logs nothing: the openh264 decoder row is covered by the encoder row's line.
  const char* loadedLine;
};

// In append order, which breaks ties in FindCodec.
constexpr CodecKind kKinds[kCodecKinds] = {
    {"mxstsvc Encoder", 3, 35, 0, 1, 1, 1, kImplMxStSvc, false, false, "Load vcodec wrapper mxstsvc Enc success."},
    {"openh264 Encoder", 3, 40, 0, 1, 1, 0, kImplOpenH264, false, false, "Load openh264 Enc/Decoder Success."},
    {"openh264 Decoder", 3, 40, 0, 0, 1, 1, kImplOpenH264, false, false, nullptr},
    {"X264 Encoder", 3, 50, 0, 1, 0, 0, kImplX264, false, false, "Load x264 Encoder Success."},
    {"FFmpeg H.264 Decoder", 3, 50, 0, 0, 1, 0, kImplFFmpegDecoder, false, true, "Load ffmpeg H264 decoder Success."},
    {"FFmpeg H.265 Decoder", 9, 50, 0, 0, 0, 0, kImplFFmpegDecoder, false, true, "Load ffmpeg H265 decoder Success."},
    {"FFmpeg WMV9 Decoder", 2, 50, 0, 0, 0, 0, kImplFFmpegDecoder, false, false, "Load ffmpeg wmv9 decoder Success."},
    {"FFmpeg VP8 Decoder", 6, 60, 0, 0, 0, 0, kImplFFmpegDecoder, false, false, "Load ffmpeg VP8 decoder success."},
    {"FFmpeg VP9 Decoder", 7, 60, 0, 0, 0, 0, kImplFFmpegDecoder, false, false, "Load ffmpeg VP9 decoder success."},
    {"FFmpeg MAC/IOS VT H.264 Encoder", 3, 50, 1, 1, 0, 0, kImplVideoToolbox, true, false,
     "Load ffmpeg H264 VideoToolBox Encoder Success."},
    {"FFmpeg MAC/IOS VT H.265 Encoder", 9, 50, 1, 1, 0, 0, kImplVideoToolbox, true, false,
     "Load ffmpeg H265 VideoToolBox Encoder Success."},
};

// One descriptor can fit two rows: both openh264 rows carry the same codec id and implementation.
// Which direction a slot really serves is settled at the end of LoadCodecWrappers from its open
// functions.
bool Fits(const CodecKind& kind, const VideoCodecInfo& info) {
  return info.codecId == kind.codecId && info.implementationId == kind.implementation &&
         (!kind.needsEncode || info.canEncode) && (!kind.needsDecode || info.canDecode);
}

// The hardware probe's request: 640 x 480 I420 at 15 frames per second, 250 kbit/s.
bool ProbeOpens(const VideoCodecDesc& desc) {
  Video_Encoder_Param param{};
  param.nEncoderID = 3;
  param.nEncoderMode = 1;
  param.nVBRQuality = 80;
  param.nKeyFrameInterval = 50;
  param.nSpatialLayers = 0;
  param.svc = EncoderSvcInfo{};
  param.svc.nTemporalLayers[0] = 0;
  param.svc.nFrameRate[0] = 15;
  param.svc.nBitrate[0][0] = 250000;
  BITMAPINFOHEADER format = I420Header(640, 480);
  // Only whether the encoder opens matters, so it is closed at once. The probe takes no slot from
  // CHWAccController.
  void* handle = desc.OpenEncoder(&param, &format);
  if (!handle) return false;
  desc.CloseEncoder(handle);
  return true;
}

}  // namespace

CVideoCodecLoader& CVideoCodecLoader::Instance() {
  static CVideoCodecLoader loader;
  return loader;
}

bool CVideoCodecLoader::Init(void* module) {
  // The loader's lines are written after the lock is let go: a logger may call back in.
  std::vector<const char*> lines;
  {
    // A second caller waits here until the first has finished the table, then returns; its module
    // argument is ignored.
    std::lock_guard<std::mutex> guard(m_initLock);
    if (m_initialized) return true;
    InitLocked(module, &lines);
  }
  for (const char* line : lines) WVideo_Log(kLoaderSource, __LINE__, "%s", line);
  return true;
}

// The caller holds m_initLock. Messages go into lines instead of the log, because the lock is
// still held.
void CVideoCodecLoader::InitLocked(void* module, std::vector<const char*>* lines) {
  m_module = module;
  m_entryCount = 0;
  LoadCodecWrappers(lines);
  for (uint32_t k = 0; k < kCodecKinds && m_entryCount < kMaxCodecEntries; ++k) {
    // Empty slots are skipped, so an entry's index is not its kind's index.
    if (!m_slots[k].present) continue;
    const CodecKind& kind = kKinds[k];
    if (m_onlyH264Encoder && kind.encoder && !kind.hardware && kind.codecId == kCodecH264 &&
        kind.implementation != m_onlyH264Encoder)
      continue;
    VideoCodecEntry& entry = m_entries[m_entryCount++];
    entry = VideoCodecEntry{};
    entry.codecId = kind.codecId;
    entry.priority = kind.priority;
    // The entry borrows the slot, which therefore must not move or be cleared while the entry is
    // in use.
    entry.desc = &m_slots[k];
    // The entry was zeroed above and at most 95 of its 96 characters are written, so the name is
    // terminated even when it is cut.
    std::strncpy(entry.shortName, kind.name, kCodecShortNameChars - 1);
    entry.hardware = kind.hardware;
    entry.encoder = kind.encoder;
    entry.temporal = kind.temporal;
    entry.spatial = kind.spatial;
  }
  m_initialized = true;
}

bool CVideoCodecLoader::IsInitialized() const {
  std::lock_guard<std::mutex> guard(m_initLock);
  return m_initialized;
}

void CVideoCodecLoader::LoadCodecWrappers(std::vector<const char*>* lines) {
  // Installed before the registry is walked, so that wrapper messages from the enumeration and the
  // probes can reach LogBridge.
  VCodecWrapper_SetLogCallback(LogBridge);
  const bool hardwareAllowed = IsHWEncoderAllowed();
  int32_t count = 0;
  VCodecWrapper_GetCodecCount(&count);
  for (int32_t index = 0; index < count; ++index) {
    VideoCodecDesc desc{};
    // A descriptor without GetCodecInfo cannot be matched to a kind, so it is passed over like a
    // failed read.
    if (VCodecWrapper_GetCodecDesc(index, &desc) != 0 || !desc.GetCodecInfo) continue;
    VideoCodecInfo info{};
    desc.GetCodecInfo(&info);
    // A hardware encoder is test-opened only when the configuration allows hardware. If the test
    // fails, the whole descriptor is dropped for every kind; if hardware is not allowed, it is
    // kept untested.
    if (hardwareAllowed && desc.OpenEncoder && desc.CloseEncoder && info.hardware && info.canEncode &&
        !ProbeOpens(desc)) {
      continue;
    }
    // The loop does not stop at the first match, since a descriptor may fill several slots. If a
    // later descriptor fits the same kind, it replaces the earlier one.
    for (uint32_t k = 0; k < kCodecKinds; ++k) {
      if (!Fits(kKinds[k], info)) continue;
      m_slots[k] = desc;
      if (kKinds[k].loadedLine) lines->push_back(kKinds[k].loadedLine);
    }
  }
  for (uint32_t k = 0; k < kCodecKinds; ++k) {
    // Whatever present value the descriptor brought is overwritten. A slot nobody filled has null
    // functions and so becomes 0.
    const bool opens = kKinds[k].encoder ? m_slots[k].OpenEncoder != nullptr : m_slots[k].OpenDecoder != nullptr;
    m_slots[k].present = opens ? 1 : 0;
  }
  lines->push_back("Load  vcodec wrapper Success.\n");
}

// For a software H.264 encoder with no layer needs, priorities 35, 40 and 50 compete and X264
// wins. Needing temporal layers rules X264 out, so openh264 wins with 40; needing spatial layers
// too leaves only mxstsvc with 35.
int SelectCodecEntry(const VideoCodecEntry* entries, uint32_t count, uint32_t codecId, bool encoder, bool hardware,
                     bool needTemporal, bool needSpatial) {
  int best = -1;
  for (uint32_t i = 0; i < count; ++i) {
    const VideoCodecEntry& entry = entries[i];
    if (entry.codecId != codecId || bool(entry.encoder) != encoder || bool(entry.hardware) != hardware) continue;
    // A need that is not set compares against 0 and excludes nothing; one that is set excludes
    // entries whose flag is 0.
    if (entry.temporal < uint8_t(needTemporal) || entry.spatial < uint8_t(needSpatial)) continue;
    if (entry.priority <= 0) continue;
    // The strict comparison is what keeps the earlier entry on equal priority.
    if (best < 0 || entry.priority > entries[best].priority) best = int(i);
  }
  return best;
}

// The result belongs to the loader and must not be freed. A failed hardware search is logged, a
// failed software search returns null silently.
const VideoCodecDesc* CVideoCodecLoader::FindCodec(uint32_t codecId, bool encoder, bool hardware, bool needTemporal,
                                                   bool needSpatial) const {
  const int index = SelectCodecEntry(m_entries, m_entryCount, codecId, encoder, hardware, needTemporal, needSpatial);
  const VideoCodecEntry* best = index >= 0 ? &m_entries[index] : nullptr;
  if (best) {
    WVideo_Log(kLoaderSource, __LINE__, "cszShortName:%s, isEncoder:%d, isHWAccel:%d,bSupportSVC_S:%d\n",
               best->shortName, best->encoder, best->hardware, best->spatial);
    return best->desc;
  }
  if (hardware) {
    WVideo_Log(kLoaderSource, __LINE__, "not find hw codec codecid:%d, isencoder:%d", int(codecId), int(encoder));
  }
  return nullptr;
}

const char* CVideoCodecLoader::GetCodecName(const VideoCodecDesc* desc) const {
  for (uint32_t i = 0; i < m_entryCount; ++i) {
    // Compares addresses, not contents: a copy of a descriptor, or null, gets the fallback name.
    if (m_entries[i].desc == desc) return m_entries[i].shortName;
  }
  return "Unknown codec";
}

// Reads the configuration at each call, so the answer can change while the table stays as loaded.
// A missing value counts as not allowed.
bool CVideoCodecLoader::IsHWEncoderAllowed() const {
  int64_t allowed = 0;
  return CHWAccController::Instance().GetInt("sonvix.video.gpu.enc.num", &allowed) && allowed > 0;
}

void CVideoCodecLoader::LogBridge(const char* source, int line, int, const char* text) {
  // The text is passed as an argument, so percent signs in it are not taken as format codes. The
  // level is dropped.
  WVideo_Log(source, line, "%s", text);
}

// Clears the slots behind descriptors already handed out, so codecs have to be closed first. It
// also lifts the H.264 restriction, so KeepOnlyH264EncoderForTesting belongs after this call and
// before Init.
void CVideoCodecLoader::ResetForTesting() {
  std::lock_guard<std::mutex> guard(m_initLock);
  m_initialized = false;
  m_entryCount = 0;
  for (VideoCodecDesc& slot : m_slots) slot = VideoCodecDesc{};
  m_testHardwareDecoder = VideoCodecDesc{};
  m_onlyH264Encoder = 0;
}

void CVideoCodecLoader::KeepOnlyH264EncoderForTesting(uint32_t implementationId) {
  std::lock_guard<std::mutex> guard(m_initLock);
  m_onlyH264Encoder = implementationId;
}

void CVideoCodecLoader::AddHardwareDecoderForTesting(const VideoCodecDesc& desc, uint32_t codecId) {
  std::lock_guard<std::mutex> guard(m_initLock);
  // Before Init the entry would be lost, because InitLocked starts counting from 0 again.
  if (!m_initialized || m_entryCount >= kMaxCodecEntries) return;
  m_testHardwareDecoder = desc;
  m_testHardwareDecoder.present = 1;
  VideoCodecEntry& entry = m_entries[m_entryCount++];
  entry = VideoCodecEntry{};
  entry.codecId = codecId;
  entry.priority = 50;
  entry.desc = &m_testHardwareDecoder;
  std::strncpy(entry.shortName, "Test HW Decoder", kCodecShortNameChars - 1);
  entry.hardware = 1;
  // With both layer flags set the entry fits any layer request; encoder stays 0, which makes it a
  // decoder.
  entry.temporal = 1;
  entry.spatial = 1;
}

}  // namespace WVideo
