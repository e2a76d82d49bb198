#pragma once
// A chat message between the core's record and the chat objects. The record holds the
// real sender and receiver behind a proxy as its source and destination user type
// (8 bits), live user id and, for the source only, name; these cross as ChatProxyUserObj.
// The four functions always answer true: a nil target object gets nothing, a nil source
// object gives zero numbers and leaves the record's texts. Main thread only.
#include <cstdint>
#include <string>

#include "clientcommon/meetingcore/ConfRecords.h"
#include "ui/foundation/models/ChatFileRightsObjects.h"

// name null: the record has no name for this user; the object's stays.
bool ChatProxyUserToChatProxyUserObj(uint8_t userType, uint32_t userId, const std::string* name,
                                     ChatProxyUserObj* object);
bool ChatProxyUserObjToChatProxyUser(const ChatProxyUserObj* object, uint8_t& userType, uint32_t& userId,
                                     std::string* name);
bool ChatMsgInfoToChatMsgInfoObj(const ChatMsgInfo& chat, ChatMsgInfoObj* object);
bool ChatMsgInfoObjToChatMsgInfo(const ChatMsgInfoObj* object, ChatMsgInfo& chat);
