#pragma once
// AvBusinessImpl: the stream business of the access connection ("SS" on the access
// point, XML commands on the older gateway). The Multi-AV module asks through it to
// receive streams and answers the server's publish requests; the answers and requests
// go to one IJwpAvListener. The server's orders to publish or stop a stream (18000,
// the older gateway's 8705) may come before the Multi-AV module listens (the gateway
// login's answer carries them, and the module is made after the login started): they
// are kept, the newest per stream, and handed to the next listener set, until the
// connection drops.
//
// Threads: HandleBusiness and HandleXml run on the connection's session thread, the
// requests on the caller's, Tick on the session executor. The listener pointer is
// atomic: it may be replaced while the session thread calls it. m_orderLock (recursive)
// guards the kept orders and is held while an order is handed over, so kept and new
// orders reach the listener in the order they came, and a listener unset is called no
// more; the connection's own lock is never held when it is taken.
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Sonvix/wmultiavmp/jwp_port/IJwpBusinesses.h"
#include "base/WLock.h"

class TiXmlElement;

namespace jwp_port {

class JwpConnectionImpl;

class AvBusinessImpl final : public IJwpAv {
 public:
  explicit AvBusinessImpl(JwpConnectionImpl* connection) : m_connection(connection) {}

  bool HandleBusiness(const char* business, int32_t commandId, const rapidjson::Document& document) override;
  // A listener set is first handed the orders kept for it.
  void SetListener(IJwpAvListener* listener) override;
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
  // The connection dropped: the kept orders were for its session.
  void ForgetOrders();

 private:
  // An order to publish or stop one of this client's streams; absent texts stay null.
  struct SendOrder {
    bool channel = false;  // the older gateway's 8705 (channel and check code)
    uint8_t mediaType = 0;
    std::optional<std::string> mediaId, streamServer, streamId, token;
    int32_t send = 0;
    uint32_t channelId = 0, checkCode = 0;
  };

  bool SendXml(const TiXmlElement& element);
  // Hands the order to the listener, or keeps it when none is set.
  void Order(SendOrder order);
  static void Deliver(IJwpAvListener* listener, const SendOrder& order);

  JwpConnectionImpl* const m_connection;  // not owned; owns this
  std::atomic<IJwpAvListener*> m_listener{nullptr};
  WBASELIB::WLock m_orderLock;
  std::vector<SendOrder> m_keptOrders;  // oldest first; guarded by m_orderLock
};

}  // namespace jwp_port
