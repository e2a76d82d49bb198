#pragma once
// Keeps the lines the VNC media channels write while it lives.
#include <mutex>
#include <string>
#include <vector>

#include "rfb/LogWriter.h"
#include "rfb/Logger.h"

class VncLogRecorder : public rfb::Logger {
 public:
  explicit VncLogRecorder(std::vector<const char*> channels = {"VncMPMsgProcessor", "HostH264Buffer",
                                                                 "VideoParamCaculator"})
      : rfb::Logger("VncMediaTestLog"), m_channels(std::move(channels)) {
    Register();
    for (const char* channelName : m_channels) {
      if (rfb::LogWriter* channel = rfb::LogWriter::find(channelName)) {
        channel->setLog(this);
        channel->setLevel(rfb::LogWriter::LEVEL_DEBUG);
      }
    }
  }
  ~VncLogRecorder() override {
    for (const char* channelName : m_channels)
      if (rfb::LogWriter* channel = rfb::LogWriter::find(channelName)) channel->setLog(nullptr);
  }
  void write(int, const char*, const char* text) override {
    std::lock_guard<std::mutex> guard(m_lock);
    m_lines.emplace_back(text);
  }
  bool Contains(const std::string& part) {
    std::lock_guard<std::mutex> guard(m_lock);
    for (const auto& line : m_lines)
      if (line.find(part) != std::string::npos) return true;
    return false;
  }
  size_t CountOf(const std::string& part) {
    std::lock_guard<std::mutex> guard(m_lock);
    size_t n = 0;
    for (const auto& line : m_lines)
      if (line.find(part) != std::string::npos) ++n;
    return n;
  }

 private:
  std::vector<const char*> m_channels;
  std::mutex m_lock;
  std::vector<std::string> m_lines;
};
