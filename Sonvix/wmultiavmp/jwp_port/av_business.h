#pragma once
// AvBusinessImpl: the stream business of the access connection ("SS" on the access
// point, XML commands on the older gateway). The Multi-AV module asks through it to
// receive streams and answers the server's publish requests; the answers and requests
// go to one IJwpAvListener.
//
// Threads: HandleBusiness and HandleXml run on the connection's session thread, the
// requests on the caller's, Tick on the session executor. The listener pointer is
// atomic: it may be replaced while the session thread calls it.
#include <atomic>
#include <cstdint>

#include "Sonvix/wmultiavmp/jwp_port/IJwpBusinesses.h"

class TiXmlElement;

namespace jwp_port {

class JwpConnectionImpl;

class AvBusinessImpl final : public IJwpAv {
 public:
  explicit AvBusinessImpl(JwpConnectionImpl* connection) : m_connection(connection) {}

  bool HandleBusiness(const char* business, int32_t commandId, const rapidjson::Document& document) override;
  void SetListener(IJwpAvListener* listener) override { m_listener.store(listener); }
  bool ReportStream(const char* streamId, uint16_t width, uint16_t height, int32_t channelType,
                    int32_t reportType) override;
  bool RequestRecv(uint8_t mediaType, const char* mediaId, const char* mediaOwner, const char* groupId,
                   const char* frontUserId, bool recv, const char* srcUserId) override;
  bool PauseMedia(uint8_t mediaType, const char* mediaId, const char* groupId, const char* frontUserId,
                  const char* srcUserId, bool pause) override;
  bool RequestSend(uint8_t mediaType, const char* mediaId, const char* groupId, const char* frontUserId,
                   bool send) override;
  bool SendResult(uint8_t result, const char* streamId, bool send) override;

  // An older-gateway command other than the connection's own; true when taken.
  bool HandleXml(TiXmlElement* element);
  // Once a second, from the connection's tick.
  void Tick();

 private:
  bool SendXml(const TiXmlElement& element);

  JwpConnectionImpl* const m_connection;  // not owned; owns this
  std::atomic<IJwpAvListener*> m_listener{nullptr};
};

}  // namespace jwp_port
