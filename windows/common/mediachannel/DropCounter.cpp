/*
 * Counts each drop, but limits how often a log line reports them.
 */
#include "windows/common/mediachannel/DropCounter.h"

#include "windows/common/mediachannel/ChannelLog.h"

namespace mediachannel {

void DropCounter::Drop(uint32_t channel, const char* reason) {
  ++m_total;
  ++m_unlogged;
  const auto now = std::chrono::steady_clock::now();
  // A zero time means nothing was logged yet, so the first drop is reported at once; later ones
  // within a second only add to m_unlogged.
  if (m_lastLog != std::chrono::steady_clock::time_point{} && now - m_lastLog < std::chrono::seconds(1)) return;
  ChannelLog("%s %u: dropped %llu frame(s) (%s), %llu in all.\n", m_what, channel,
             static_cast<unsigned long long>(m_unlogged), reason, static_cast<unsigned long long>(m_total));
  m_unlogged = 0;
  m_lastLog = now;
}

}  // namespace mediachannel
