#include "Sonvix/wmultiavmp/jwp_port/av_business.h"

#include <tinyxml.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Sonvix/wmultiavmp/AvmpLog.h"
#include "Sonvix/wmultiavmp/jwp_port/jwp_connection.h"
#include "Sonvix/wmultiavmp/jwp_port/jwp_messages.h"
#include "base/WXmlParser.h"

namespace jwp_port {

namespace {

enum : int32_t {
  kSsSendRequest = 18000,
  kSsSendResult = 18001,
  kSsRecvRequest = 18002,
  kSsRecvReply = 18003,
  kSsReport = 18004,
};

enum : uint16_t {
  kXmlRecvRequest = 8703,
  kXmlRecvReply = 8704,
  kXmlSendEnable = 8705,
  kXmlSendRequest = 8706,
  kXmlPauseRequest = 8707,
  kXmlPauseReply = 8708,
  kXmlRecvRequestCp = 8715,
  kXmlStreamReply = 8716,
  kXmlSendResult = 8722,
  kXmlReport = 8739,
  kXmlSelectStreamServer = 18000,
};

// The texts the gateway's fixed buffers hold: 127 bytes and the terminator.
constexpr size_t kShortText = 127;
// Orders kept for a listener: a client has a few streams; a server naming ever new ones
// cannot grow the list without end.
constexpr size_t kMaxKeptOrders = 32;

std::string XmlText(TiXmlElement* element, const char* name, size_t limit = std::string::npos) {
  const char* text = WXmlParser_GetStringValue(element, name, nullptr, 0);
  std::string value = text ? text : "";
  if (value.size() > limit) value.resize(limit);
  return value;
}

int XmlInt(TiXmlElement* element, const char* name, int fallback = 0) {
  int value = fallback;
  WXmlParser_GetIntValue(element, name, &value);
  return value;
}

const char* OrEmpty(const char* text) { return text ? text : ""; }

std::optional<std::string> Kept(const char* text) {
  return text ? std::optional<std::string>(text) : std::nullopt;
}

const char* Passed(const std::optional<std::string>& text) { return text ? text->c_str() : nullptr; }

}  // namespace

void AvBusinessImpl::SetListener(IJwpAvListener* listener) {
  WBASELIB::WAutoLock hold(&m_orderLock);
  m_listener.store(listener);
  if (listener == nullptr || m_keptOrders.empty()) return;
  AVMP_LOG(2, "the stream listener takes %d kept send orders", int(m_keptOrders.size()));
  std::vector<SendOrder> orders;
  orders.swap(m_keptOrders);
  for (const SendOrder& order : orders) Deliver(listener, order);
}

void AvBusinessImpl::ForgetOrders() {
  WBASELIB::WAutoLock hold(&m_orderLock);
  m_keptOrders.clear();
}

void AvBusinessImpl::Order(SendOrder order) {
  WBASELIB::WAutoLock hold(&m_orderLock);
  if (IJwpAvListener* listener = m_listener.load()) {
    Deliver(listener, order);
    return;
  }
  // Only the newest order of a stream holds.
  std::erase_if(m_keptOrders, [&](const SendOrder& kept) {
    return kept.mediaType == order.mediaType && kept.mediaId == order.mediaId;
  });
  if (m_keptOrders.size() >= kMaxKeptOrders) {
    AVMP_LOG(3, "send order of mediatype %d, mediaid %s dropped: %d kept already", int(m_keptOrders.front().mediaType),
             OrEmpty(Passed(m_keptOrders.front().mediaId)), int(m_keptOrders.size()));
    m_keptOrders.erase(m_keptOrders.begin());
  }
  AVMP_LOG(2, "send order of mediatype %d, mediaid %s kept until the stream listener is set", int(order.mediaType),
           OrEmpty(Passed(order.mediaId)));
  m_keptOrders.push_back(std::move(order));
}

void AvBusinessImpl::Deliver(IJwpAvListener* listener, const SendOrder& order) {
  if (order.channel)
    listener->OnSendMediaRsp(order.mediaType, Passed(order.mediaId), order.channelId, order.checkCode, order.send);
  else
    listener->OnMediaSendReq_Jwp(order.mediaType, Passed(order.mediaId), order.send, Passed(order.streamServer),
                                 Passed(order.streamId), Passed(order.token));
}

bool AvBusinessImpl::HandleBusiness(const char* business, int32_t commandId, const rapidjson::Document& document) {
  if (business == nullptr || std::strcmp(business, "SS") != 0) return false;
  if (m_connection->GetStatus() != 3) return false;
  if (commandId != kSsSendRequest && commandId != kSsRecvReply) return false;
  const char* streamId = ReadString(document, "stream_id");
  const char* server = ReadString(document, "stream_server");
  const char* mediaId = ReadString(document, "media_id");
  // Read with the type check: a member that is not an integer reads as 0.
  const int32_t mediaType = ReadInt(document, "media_type", 0);
  const char* userId = ReadString(document, "user_id");
  if (commandId == kSsSendRequest) {
    const int32_t send = ReadInt(document, "send", 0);
    AVMP_LOG(2, "ProcessMediaSendReq_Cp streamid:%s, addr:%s, mediaid:%s, mediaType:%d, srcuid:%s, send:%d",
             OrEmpty(streamId), OrEmpty(server), OrEmpty(mediaId), mediaType, OrEmpty(userId), send);
    SendOrder order;
    order.mediaType = uint8_t(mediaType);
    order.mediaId = Kept(mediaId);
    order.send = send;
    order.streamServer = Kept(server);
    order.streamId = Kept(streamId);
    order.token = Kept(ReadString(document, "publish_token"));
    Order(std::move(order));
    return true;
  }
  IJwpAvListener* listener = m_listener.load();
  const int32_t recv = ReadInt(document, "recv", 0);
  const int32_t result = ReadInt(document, "result", 0);
  AVMP_LOG(2, "ProcessRecvOperateRep_Cp streamid:%s, addr:%s, mediaid:%s, mediatype:%d, srcuid:%s, nRecv:%d, result:%d",
           OrEmpty(streamId), OrEmpty(server), OrEmpty(mediaId), mediaType, OrEmpty(userId), recv, result);
  if (listener)
    listener->OnRecvMediaRsp_Jwp(result, userId, uint8_t(mediaType), mediaId, recv, server, streamId,
                                 ReadString(document, "subscribe_token"));
  return true;
}

bool AvBusinessImpl::ReportStream(const char* streamId, uint16_t width, uint16_t height, int32_t channelType,
                                  int32_t reportType) {
  if (m_connection->GetServerType() == JwpConnectionImpl::kAccessPoint) {
    rapidjson::Document document;
    BeginRequest(&document, "SS", kSsReport);
    AddString(&document, "stream_id", streamId);
    AddInt(&document, "width", width);
    AddInt(&document, "height", height);
    AddInt(&document, "channel_type", channelType);
    AddInt(&document, "report_type", reportType);
    return m_connection->SendBusinessData(document) == S_OK;
  }
  TiXmlElement element("cmd");
  WXmlParser_SetCommand(&element, kXmlReport);
  WXmlParser_AddStringValue(&element, "StreamID", OrEmpty(streamId));
  WXmlParser_AddIntValue(&element, "Width", width);
  WXmlParser_AddIntValue(&element, "Height", height);
  WXmlParser_AddIntValue(&element, "ChannelType", channelType);
  WXmlParser_AddIntValue(&element, "ReportType", reportType);
  WXmlParser_AddIntValue(&element, "Result", 0);
  return SendXml(element);
}

bool AvBusinessImpl::RequestRecv(uint8_t mediaType, const char* mediaId, const char* mediaOwner, const char* groupId,
                                 const char* frontUserId, bool recv, const char* srcUserId) {
  const int32_t serverType = m_connection->GetServerType();
  if (serverType == JwpConnectionImpl::kAccessPoint) {
    rapidjson::Document document;
    BeginRequest(&document, "SS", kSsRecvRequest);
    AddString(&document, "group_id", groupId);
    AddString(&document, "user_id", srcUserId);
    AddInt(&document, "media_type", mediaType);
    AddString(&document, "media_id", mediaId);
    if (mediaOwner && mediaOwner[0] != '\0') AddString(&document, "media_owner", mediaOwner);
    AddInt(&document, "recv", recv ? 1 : 0);
    return m_connection->SendBusinessData(document) == S_OK;
  }
  TiXmlElement element("cmd");
  WXmlParser_SetCommand(&element, serverType == JwpConnectionImpl::kOldGatewayCp ? kXmlRecvRequestCp : kXmlRecvRequest);
  WXmlParser_AddIntValue(&element, "Recv", recv ? 1 : 0);
  WXmlParser_AddIntValue(&element, "MediaType", mediaType);
  WXmlParser_AddStringValue(&element, "Guid", OrEmpty(groupId));
  WXmlParser_AddStringValue(&element, "MediaID", OrEmpty(mediaId));
  WXmlParser_AddStringValue(&element, "FrontUserID", OrEmpty(frontUserId));
  WXmlParser_AddStringValue(&element, "SrcUserID", OrEmpty(srcUserId));
  return SendXml(element);
}

bool AvBusinessImpl::PauseMedia(uint8_t mediaType, const char* mediaId, const char* groupId, const char* frontUserId,
                                const char* srcUserId, bool pause) {
  if (m_connection->GetServerType() == JwpConnectionImpl::kAccessPoint) return false;
  TiXmlElement element("cmd");
  WXmlParser_SetCommand(&element, kXmlPauseRequest);
  WXmlParser_AddIntValue(&element, "Pause", pause ? 1 : 0);
  WXmlParser_AddIntValue(&element, "MediaType", mediaType);
  WXmlParser_AddStringValue(&element, "MediaID", OrEmpty(mediaId));
  WXmlParser_AddStringValue(&element, "Guid", OrEmpty(groupId));
  WXmlParser_AddStringValue(&element, "FrontUserID", OrEmpty(frontUserId));
  WXmlParser_AddStringValue(&element, "SrcUserID", OrEmpty(srcUserId));
  return SendXml(element);
}

bool AvBusinessImpl::RequestSend(uint8_t mediaType, const char* mediaId, const char* groupId, const char* frontUserId,
                                 bool send) {
  // The access point has no JSON form of it: the gateway's command on either.
  TiXmlElement element("cmd");
  WXmlParser_SetCommand(&element, kXmlSendRequest);
  WXmlParser_AddIntValue(&element, "Send", send ? 1 : 0);
  WXmlParser_AddIntValue(&element, "MediaType", mediaType);
  WXmlParser_AddStringValue(&element, "MediaID", OrEmpty(mediaId));
  WXmlParser_AddIntValue(&element, "Result", 0);
  WXmlParser_AddStringValue(&element, "Guid", OrEmpty(groupId));
  WXmlParser_AddStringValue(&element, "FrontUserID", OrEmpty(frontUserId));
  return SendXml(element);
}

bool AvBusinessImpl::SendResult(uint8_t result, const char* streamId, bool send) {
  if (m_connection->GetServerType() == JwpConnectionImpl::kAccessPoint) {
    rapidjson::Document document;
    BeginRequest(&document, "SS", kSsSendResult);
    AddInt(&document, "send", send ? 1 : 0);
    AddString(&document, "stream_id", streamId);
    AddInt(&document, "result", result);
    return m_connection->SendBusinessData(document) == S_OK;
  }
  TiXmlElement element("cmd");
  WXmlParser_SetCommand(&element, kXmlSendResult);
  WXmlParser_AddStringValue(&element, "StreamID", OrEmpty(streamId));
  WXmlParser_AddIntValue(&element, "Send", send ? 1 : 0);
  WXmlParser_AddIntValue(&element, "Result", result);
  return SendXml(element);
}

bool AvBusinessImpl::SendXml(const TiXmlElement& element) {
  const std::string text = PrintXml(element);
  return m_connection->SendProtocol(reinterpret_cast<const uint8_t*>(text.data()), uint32_t(text.size())) == S_OK;
}

bool AvBusinessImpl::HandleXml(TiXmlElement* element) {
  uint16_t id = 0;
  if (WXmlParser_GetCommand(element, &id) == nullptr) return false;
  IJwpAvListener* listener = m_listener.load();
  const int mediaTypeRaw = XmlInt(element, "MediaType", -1);
  const uint8_t mediaType = uint8_t(mediaTypeRaw);
  switch (id) {
    case kXmlRecvReply: {
      const std::string src = XmlText(element, "SrcUserID"), media = XmlText(element, "MediaID");
      const int channel = XmlInt(element, "ChannelID"), check = XmlInt(element, "ChannelCheckCode");
      const int recv = XmlInt(element, "Recv"), result = XmlInt(element, "Result");
      AVMP_LOG(2, "OnRecvRep,recv = %d, channelid = %d,srcuserid = %s,mediaid = %s,mediatype = %d, result = %d", recv,
               channel, src.c_str(), media.c_str(), mediaTypeRaw, result);
      if (listener)
        listener->OnRecvMediaRsp(result, src.c_str(), mediaType, media.c_str(), uint32_t(channel), uint32_t(check),
                                 recv);
      return true;
    }
    case kXmlSendEnable: {
      const std::string media = XmlText(element, "MediaID");
      const int send = XmlInt(element, "Send"), channel = XmlInt(element, "ChannelID");
      const int check = XmlInt(element, "ChannelCheckCode");
      AVMP_LOG(2, "OnSendEnable send = %d,channelid = %d,mediaid = %s,mediatype = %d", send, channel, media.c_str(),
               mediaTypeRaw);
      SendOrder order;
      order.channel = true;
      order.mediaType = mediaType;
      order.mediaId = media;
      order.send = send;
      order.channelId = uint32_t(channel);
      order.checkCode = uint32_t(check);
      Order(std::move(order));
      return true;
    }
    case kXmlPauseReply: {
      const std::string src = XmlText(element, "SrcUserID"), media = XmlText(element, "MediaID");
      const int pause = XmlInt(element, "Pause"), result = XmlInt(element, "Result");
      AVMP_LOG(2, "OnPauseRecvRep pause = %d,result = %d,srcuserid = %s,mediaid = %s,mediatype = %d", pause, result,
               src.c_str(), media.c_str(), mediaTypeRaw);
      if (listener) listener->OnRecvMediaNotify(result, src.c_str(), mediaType, media.c_str(), pause);
      return true;
    }
    case kXmlStreamReply: {
      const std::string src = XmlText(element, "SrcUserID"), media = XmlText(element, "MediaID");
      const std::string stream = XmlText(element, "StreamID", kShortText);
      const std::string token = XmlText(element, "SubscribeToken", kShortText);
      const std::string server = XmlText(element, "StreamServer");
      const int result = XmlInt(element, "Result"), recv = XmlInt(element, "Recv");
      AVMP_LOG(2, "GetStreamRep,Result = %d, Recv=%d, srcuserid = %s,mediaid = %s,mediatype = %d, server:%s", result,
               recv, src.c_str(), media.c_str(), mediaTypeRaw, server.c_str());
      if (listener)
        listener->OnRecvMediaRsp_Jwp(result, src.c_str(), mediaType, media.c_str(), recv, server.c_str(),
                                     stream.c_str(), token.c_str());
      return true;
    }
    case kXmlSelectStreamServer: {
      const std::string stream = XmlText(element, "StreamID", kShortText);
      const std::string token = XmlText(element, "PublishToken", kShortText);
      const std::string server = XmlText(element, "StreamServer"), media = XmlText(element, "MediaID");
      const int send = XmlInt(element, "Send");
      // The token is a secret: it never reaches the log.
      AVMP_LOG(2, "Select Stream Server strmID = %s, publishToken = %s, s = [%s], send:%d", stream.c_str(),
               token.empty() ? "" : "***", server.c_str(), send);
      SendOrder order;
      order.mediaType = mediaType;
      order.mediaId = media;
      order.send = send;
      order.streamServer = server;
      order.streamId = stream;
      order.token = token;
      Order(std::move(order));
      return true;
    }
    default:
      return false;
  }
}

void AvBusinessImpl::Tick() {
  if (IJwpAvListener* listener = m_listener.load()) listener->OnReceiverReconnect();
}

}  // namespace jwp_port
