#include "ui/bridges/conversions/ChatConversions.h"

#include "ui/bridges/conversions/ConversionText.h"

bool ChatProxyUserToChatProxyUserObj(uint8_t userType, uint32_t userId, const std::string* name,
                                     ChatProxyUserObj* object) {
  if (!object) return true;
  object->user_type = userType;
  object->user_id = userId;
  if (name) TextToProperty(*name, object->display_name);
  return true;
}

bool ChatProxyUserObjToChatProxyUser(const ChatProxyUserObj* object, uint8_t& userType, uint32_t& userId,
                                     std::string* name) {
  userType = object ? uint8_t(object->user_type) : 0;
  userId = object ? uint32_t(object->user_id) : 0;
  if (object && name) PropertyToText(object->display_name, *name);
  return true;
}

bool ChatMsgInfoToChatMsgInfoObj(const ChatMsgInfo& chat, ChatMsgInfoObj* object) {
  if (!object) return true;
  // The serial number is signed in the record (-1: none yet).
  object->msg_number = chat.nSerialNumber;
  TextToProperty(chat.strText, object->msg);
  object->color = chat.dwColor;
  object->need_check = int8_t(chat.bNeedCheck);
  object->src_user_id = chat.dwSrcUserID;
  ChatProxyUserToChatProxyUserObj(chat.bSrcUserType, chat.dwSrcLiveUserID, &chat.strSrcLiveUserName,
                                  object->src_real_user.get());
  object->dst_user_id = chat.dwDstUserID;
  ChatProxyUserToChatProxyUserObj(chat.bDstUserType, chat.dwDstLiveUserID, nullptr, object->dst_real_user.get());
  return true;
}

bool ChatMsgInfoObjToChatMsgInfo(const ChatMsgInfoObj* object, ChatMsgInfo& chat) {
  chat.nSerialNumber = object ? int32_t(object->msg_number) : 0;
  if (object) PropertyToText(object->msg, chat.strText);
  chat.dwColor = object ? uint32_t(object->color) : 0;
  chat.bNeedCheck = object ? uint8_t(object->need_check) : 0;
  chat.dwSrcUserID = object ? uint32_t(object->src_user_id) : 0;
  ChatProxyUserObjToChatProxyUser(object ? object->src_real_user.get() : nullptr, chat.bSrcUserType,
                                  chat.dwSrcLiveUserID, &chat.strSrcLiveUserName);
  chat.dwDstUserID = object ? uint32_t(object->dst_user_id) : 0;
  ChatProxyUserObjToChatProxyUser(object ? object->dst_real_user.get() : nullptr, chat.bDstUserType,
                                  chat.dwDstLiveUserID, nullptr);
  return true;
}
