#pragma once
// The client configuration's client, room-limit, login, network and caption records
// between the core and the settings objects. Texts follow the shared text rule; 32-bit
// counts widen into the objects' 64-bit properties and narrow back to their low bits.
// A nil object answers false and writes nothing. Main thread only.
#include "clientcommon/meetingcore/ConfRecords.h"
#include "clientcommon/meetingcore/UserConfigRecords.h"
#include "ui/bridges/objects/ConfigObjects.h"

// The edition crosses only into the object. The custom-parameter map is merged: into
// the object an entry replaces the key's value, into the record a held key keeps its own.
bool ClientConfigToClientConfigObj(const ClientConfig& config, ClientConfigObj* object);
bool ClientConfigObjToClientConfig(const ClientConfigObj* object, ClientConfig& config);
bool RoomConfigToRoomConfigObj(const RoomConfig& config, RoomConfigObj* object);
bool RoomConfigObjToRoomConfig(const RoomConfigObj* object, RoomConfig& config);
// Into the object each list is replaced; into the record each list is appended to.
bool LoginParamToLoginParamObj(const LoginParam& param, LoginParamObj* object);
bool LoginParamObjToLoginParam(const LoginParamObj* object, LoginParam& param);
// Without a proxy object the record's proxy fields stay as they were. A proxy text is cut
// at a character boundary to fit its field with the terminator, and zero-padded. The
// proxy address also goes whole into the record's stored address, and comes back from it.
bool NetworkParamToNetworkParamObj(const NetworkParam& param, NetworkParamObj* object);
bool NetworkParamObjToNetworkParam(const NetworkParamObj* object, NetworkParam& param);
bool CaptionParamToCaptionParamObj(const CaptionParam& param, CaptionParamObj* object);
bool CaptionParamObjToCaptionParam(const CaptionParamObj* object, CaptionParam& param);
