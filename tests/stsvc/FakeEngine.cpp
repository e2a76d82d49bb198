/*
 * Stands in for a real encoder behind the engine interface: it collects log lines, sets up a tiny
 * configuration and turns each frame into packets with predictable contents. The log list is
 * shared between threads, so it is read and written under one lock.
 */
#include "tests/stsvc/FakeEngine.h"

using namespace qvt::stsvcencoder;

namespace stsvctest {

std::vector<std::string> FakeEngine::Lines() {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_lines;
}

bool FakeEngine::Logged(const std::string& text) {
  // Lines returns a copy, so the search runs without holding the lock and Log can go on appending.
  for (const std::string& line : Lines()) {
    if (line.find(text) != std::string::npos) return true;
  }
  return false;
}

uint32_t FakeEngine::OpenPrepared(uint16_t fps, const char* dump0, const char* dump1) {
  int32_t level = 4;
  SetConfig(kConfigLogLevel, &level, sizeof level);
  SvcParamsBase params;
  params.SetSpatialLayers(dump1 ? 2 : 1);
  params.GetSpatialParams(0)->SetFps(fps);
  params.GetSpatialParams(0)->SetWidth(16);
  params.GetSpatialParams(0)->SetHeight(16);
  params.GetSpatialParams(0)->SetDumpFile(dump0);
  params.GetSpatialParams(1)->SetFps(fps);
  params.GetSpatialParams(1)->SetDumpFile(dump1);
  SvcParams* pointer = &params;
  // This setting takes the address of a pointer to the parameters, hence the pointer's size.
  SetConfig(kConfigSvc, &pointer, sizeof pointer);
  const uint32_t opened = Open();
  return opened != kOk ? opened : Prepare();
}

void FakeEngine::Log(int, const char* text) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_lines.emplace_back(text);
}

uint32_t FakeEngine::_Encode(FrameBase* frame, SvcPacketBase* out) {
  if (skips.load() > 0) {
    --skips;
    return kFailed;
  }
  for (uint32_t i = 0; i < packetsPerFrame; ++i) {
    m_bytes[i][0] = frame->GetData()[0];
    PacketBase* packet = out->Entry(i);
    packet->SetSpatialId(uint8_t(i));
    packet->SetTemporalId(0);
    packet->SetData(m_bytes[i]);
    packet->SetLength(sizeof m_bytes[i]);
    // With keyLayers at 2 (binary 10), a key frame marks packet 1 as key but not packet 0.
    packet->SetKeyFrame(frame->IsKeyFrame() && (keyLayers.load() >> i) & 1);
  }
  out->SetCount(packetsPerFrame);
  return kOk;
}

void PointAt(FrameBase& frame, std::vector<uint8_t>& bytes) {
  frame.SetData(bytes.data());
  frame.SetLength(uint32_t(bytes.size()));
}

}  // namespace stsvctest
