// The table of the models' value-object classes.
#include "ui/foundation/models/ChatFileRightsObjects.h"
#include "ui/foundation/models/FileConvertInfoObj.h"
#include "ui/foundation/models/MediaParamObjects.h"
#include "ui/foundation/models/PresenceObjects.h"
#include "ui/foundation/models/RemoteParamObjects.h"
#include "ui/foundation/models/RoomUserObjects.h"
#include "ui/foundation/models/VNCViewConfigObj.h"
#include "ui/foundation/models/VoteObjects.h"
#include "ui/foundation/models/WFILELISTITEMObj.h"
#include "ui/foundation/models/WndStateObjects.h"

namespace {
template <class T>
std::shared_ptr<ValueObject> Make() {
  return std::make_shared<T>();
}
}  // namespace

#define C(Class) ValueObjectClass{#Class, &Make<Class>}
std::span<const ValueObjectClass> ModelClasses() {
  static const ValueObjectClass classes[] = {
      C(RoomInfoObj), C(RoomServiceInfoObj), C(RoomUserInfoObj), C(AudioChannelObj), C(VideoChannelObj),
      C(GroupRoomInfoObj), C(GroupRoomUserObj), C(DeptNodeInfoObj), C(PrivatetalkInfoObj),
      C(VideoParamObj), C(AudioParamObj), C(CameraParamObj), C(Video_Encoder_ParamObj), C(VideoRender_StateObj),
      C(VideoMaxParamObj), C(VideoMixParamObj), C(AudioMixParamObj),
      C(RemoteAudioParamObj), C(RemoteVideoParamObj), C(RemoteVideoParamItemObj), C(RemoteCameraParamObj),
      C(RoomWndStateObj), C(FullAreaObj), C(AreaDataObj), C(DataBlockObj), C(VideoPollingStateObj),
      C(RoomWndStateObj1), C(RecordMediaItemObj), C(RecordVideoItemPosObj),
      C(ChatMsgInfoObj), C(ChatProxyUserObj), C(FileListItemObj), C(OperateRightsDataObj),
      C(VNCViewConfigObj), C(VoteInfoObj), C(VoteItemObj), C(VoteOptionObj), C(VoteResultItemObj),
      C(UserOnlineInfoObj), C(UserTerminalInfoObj), C(InviteDataObj), C(InviterObj),
      C(WFILELISTITEMObj), C(FileConvertInfoObj),
  };
  return classes;
}
#undef C
