#include "ui/bridges/adaptors/MultiAVMPAdaptor.h"

#include <string>

#include "clientcommon/meetingcore/CConfDataContainer.h"

std::unique_ptr<MultiAVMPAdaptor> MultiAVMPAdaptor::init() {
  CConfDataContainer* container = CConfDataContainer::GetInstance();
  if (!container || !container->m_pMultiAVMP) return nullptr;
  return std::make_unique<MultiAVMPAdaptor>(container->m_pMultiAVMP);
}

int64_t MultiAVMPAdaptor::addSource(uint8_t mediaType, int32_t mediaId, IUnknown* source) {
  return m_processor ? m_processor->AddSourceDefault(mediaType, std::to_string(mediaId).c_str(), source) : 0;
}

int64_t MultiAVMPAdaptor::removeSource(uint8_t mediaType, int32_t mediaId) {
  return m_processor ? m_processor->RemoveSource(mediaType, std::to_string(mediaId).c_str()) : 0;
}

int64_t MultiAVMPAdaptor::removeAllSource() { return m_processor ? m_processor->RemoveAllSources() : 0; }

int64_t MultiAVMPAdaptor::enableAutoAdjust(uint8_t mediaType, int32_t mediaId, bool enable) {
  return m_processor ? m_processor->EnableWinSizeAdaptive(mediaType, std::to_string(mediaId).c_str(), enable) : 0;
}

int64_t MultiAVMPAdaptor::enableSend(uint8_t mediaType, int32_t mediaId, bool enable) {
  return m_processor ? m_processor->EnableSend(mediaType, std::to_string(mediaId).c_str(), enable) : 0;
}

int64_t MultiAVMPAdaptor::startRecvMedia(uint32_t userId, uint8_t mediaType, int32_t mediaId, uint64_t renderId) {
  if (!m_processor) return 0;
  return m_processor->StartRecvMediaDefault(std::to_string(userId).c_str(), mediaType,
                                            std::to_string(mediaId).c_str(), uint32_t(renderId));
}

int64_t MultiAVMPAdaptor::stopRecvMedia(uint32_t userId, uint8_t mediaType, int32_t mediaId) {
  if (!m_processor) return 0;
  return m_processor->StopRecvMedia(std::to_string(userId).c_str(), mediaType, std::to_string(mediaId).c_str());
}

int64_t MultiAVMPAdaptor::pauseRecvMedia(uint32_t userId, uint8_t mediaType, int32_t mediaId, bool pause) {
  if (!m_processor) return 0;
  return m_processor->PauseRecvMedia(std::to_string(userId).c_str(), mediaType, std::to_string(mediaId).c_str(),
                                     pause);
}

int64_t MultiAVMPAdaptor::setDataSink(uint32_t userId, uint64_t userData, uint8_t mediaType, int32_t mediaId,
                                      wmultiavmp::IMediaDataSink* sink) {
  if (!m_processor) return 0;
  return m_processor->SetDataSink(std::to_string(userId).c_str(), userData, mediaType,
                                  std::to_string(mediaId).c_str(), sink);
}

int64_t MultiAVMPAdaptor::getQosState(MultiavQosStateObj* state) {
  if (!m_processor) return 0;
  MediaStatistic statistic{};
  const HRESULT result = m_processor->GetMediaStatistic(&statistic);
  if (state) {
    state->nUpMaxLostRate = statistic.sendMax;
    state->nUpMinLostRate = statistic.sendMin;
    state->nUpAvgLostRate = statistic.sendAvg;
    state->nDownMaxLostRate = statistic.recvMax;
    state->nDownMinLostRate = statistic.recvMin;
    state->nDownAvgLostRate = statistic.recvAvg;
  }
  return result;
}

int64_t MultiAVMPAdaptor::enableReuseUdpPort(bool enable) {
  return m_processor ? m_processor->EnableReuseUdpPort(enable) : 0;
}
