#pragma once
// Presence records of the online service to value objects and back. Texts cross as
// UTF-8; the value objects' strings are written in place. Any thread, each caller
// owning what it passes.
#include "clientcommon/onlinemanager/IUserOnline.h"
#include "ui/foundation/models/PresenceObjects.h"

void UserOnlineInfoToUserOnlineInfoObj(const onlinemanager::UserOnlineInfo& info, UserOnlineInfoObj& obj);
void InviteDataToInviteDataObj(const onlinemanager::InviteData& data, InviteDataObj& obj);
void InviteDataObjToInviteData(const InviteDataObj& obj, onlinemanager::InviteData& data);
