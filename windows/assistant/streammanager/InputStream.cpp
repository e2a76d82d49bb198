#include "windows/assistant/streammanager/InputStream.h"

#include "base/wtypes.h"
#include "windows/assistant/AssistantLog.h"

namespace streammanager {

using kelpdesk::AssistantLog;

InputStream::~InputStream() {
  StopReceive();
  m_channel.Close();
}

int32_t InputStream::StartReceive() {
  if (!m_channel.Open(m_mediaType, m_port)) return E_FAIL;
  m_stop.store(0);
  return StartThread() != 0 ? 0 : E_FAIL;
}

void InputStream::StopReceive() {
  AssistantLog("%s()\n", "streammanager::InputStream::StopReceive");
  m_stop.exchange(1);
  StopThread();
}

int InputStream::ThreadProcEx() {
  AssistantLog("InputStream::ThreadProcEx:%x begin.\n", m_mediaType);
  AssistantLog("shared memory address:%#x \n", static_cast<unsigned>(reinterpret_cast<uintptr_t>(m_channel.base())));
  while (m_stop.load() == 0) {
    mediachannel::Descriptor d;
    const uint8_t* data = nullptr;
    if (m_channel.Take(kWaitSliceMs, &d, &data) != mediachannel::ChannelReader::Next::kFrame) continue;
    if (m_sink != nullptr) m_sink->OnChannelFrame(m_reader, d, data);
    m_channel.Done();
  }
  AssistantLog("InputStream::ThreadProcEx:%x end.\n", m_mediaType);
  return 0;
}

}  // namespace streammanager
