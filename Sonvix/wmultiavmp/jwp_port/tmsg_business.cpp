#include "Sonvix/wmultiavmp/jwp_port/tmsg_business.h"

#include <cstring>
#include <string>

#include "Sonvix/wmultiavmp/AvmpLog.h"
#include "Sonvix/wmultiavmp/jwp_port/jwp_connection.h"

namespace jwp_port {

namespace {

enum : int32_t {
  kSgSingle = 11000,
  kSgSingleReply = 11001,
  kSgSingleAck = 11004,
  kSgGroup = 11006,
  kSgGroupReply = 11007,
  kSgGroupAck = 11010,
};

constexpr size_t kSingleIds = 0;
constexpr size_t kGroupIds = 1;

}  // namespace

HRESULT TMsgBusinessImpl::AddListener(sonvix::IJwpTMsgListener* listener) {
  if (!listener) return E_INVALIDARG;
  WBASELIB::WAutoLock hold(&m_lock);
  m_listeners.insert(listener);
  return S_OK;
}

HRESULT TMsgBusinessImpl::RemoveListener(sonvix::IJwpTMsgListener* listener) {
  if (!listener) return E_INVALIDARG;
  WBASELIB::WAutoLock hold(&m_lock);
  m_listeners.erase(listener);
  return S_OK;
}

int32_t TMsgBusinessImpl::SendMsg(const char* dstUserId, const char* text, uint32_t* msgId) {
  const uint32_t id = m_ids.Generate(kSingleIds);
  rapidjson::Document document;
  BeginRequest(&document, "SG", kSgSingle);
  AddString(&document, "dst_user_id", dstUserId);
  AddUint(&document, "msg_id", id);
  AddString(&document, "msg", text);
  if (m_connection->SendBusinessData(document) != S_OK)
    m_ids.Withdraw(kSingleIds, id);
  else if (msgId)
    *msgId = id;
  return 0;
}

int32_t TMsgBusinessImpl::SendGroupMsg(const char* text, uint32_t* msgId) {
  return SendGroup(m_noUsers, m_noUsers, text, msgId);
}

int32_t TMsgBusinessImpl::SendGroupMsgToUsers(const std::vector<sonvix::JwpText>& whiteList, const char* text,
                                              uint32_t* msgId) {
  return SendGroup(whiteList, m_noUsers, text, msgId);
}

int32_t TMsgBusinessImpl::SendGroupMsgExceptUsers(const std::vector<sonvix::JwpText>& blackList, const char* text,
                                                  uint32_t* msgId) {
  return SendGroup(m_noUsers, blackList, text, msgId);
}

int32_t TMsgBusinessImpl::SendGroup(const std::vector<sonvix::JwpText>& whiteList,
                                    const std::vector<sonvix::JwpText>& blackList, const char* text,
                                    uint32_t* msgId) {
  const WBASELIB::TStringBase<char> group = m_connection->GetGroupId();
  if (group.IsEmpty()) {
    AVMP_LOG(2, "fail gropuid is empty");
    return 2;
  }
  const uint32_t id = m_ids.Generate(kGroupIds);
  rapidjson::Document document;
  BeginRequest(&document, "SG", kSgGroup);
  AddString(&document, "group_id", group.c_str());
  AddUint(&document, "msg_id", id);
  AddString(&document, "msg", text);
  if (!whiteList.empty())
    AddStringArray(&document, "white_list", whiteList);
  else if (!blackList.empty())
    AddStringArray(&document, "black_list", blackList);
  if (m_connection->SendBusinessData(document) != S_OK)
    m_ids.Withdraw(kGroupIds, id);
  else if (msgId)
    *msgId = id;
  return 0;
}

bool TMsgBusinessImpl::HandleBusiness(const char* business, int32_t commandId, const rapidjson::Document& document) {
  if (business == nullptr || std::strcmp(business, "SG") != 0) return false;
  switch (commandId) {
    case kSgSingle:
    case kSgGroup: {
      const char* sender = ReadString(document, "src_user_id");
      const char* text = ReadString(document, "msg");
      const uint32_t id = ReadMsgId(document);
      {
        WBASELIB::WAutoLock hold(&m_lock);
        for (auto* listener : std::vector<sonvix::IJwpTMsgListener*>(m_listeners.begin(), m_listeners.end())) {
          if (commandId == kSgSingle)
            listener->OnRecvMsg(sender, id, text);
          else
            listener->OnRecvGroupMsg(sender, id, text);
        }
      }
      rapidjson::Document ack;
      BeginRequest(&ack, "SG", commandId == kSgSingle ? kSgSingleAck : kSgGroupAck);
      AddString(&ack, "src_user_id", sender);
      AddUint(&ack, "msg_id", id);
      m_connection->SendBusinessData(ack);
      return true;
    }
    case kSgSingleReply:
    case kSgGroupReply: {
      const int32_t result = ReadInt(document, "result", 0);
      if (result != 0) {
        const char* info = ReadString(document, "error_info");
        if (commandId == kSgSingleReply)
          AVMP_LOG(2, "send singlemsg error result:%d, info:%s", result, info ? info : "");
        else
          AVMP_LOG(2, "send groupmsg error result:%d, info:%s", result, info ? info : "");
      }
      return true;
    }
    default:
      return true;
  }
}

}  // namespace jwp_port
