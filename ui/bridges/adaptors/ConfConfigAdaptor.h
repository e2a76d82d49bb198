#pragma once
// The user interface's one path to the client configuration: each method reads one group
// of the configuration into its settings object, or writes the object into it. Results
// are the configuration's own; nothing here logs, since the groups carry passwords, the
// login token and the error-report account. The configuration is not owned and outlives
// the adaptor. A size, colour or key code of an object that the configuration's 32 bits
// cannot hold makes its write answer NO and store nothing. Main thread only.
#include <cstdint>
#include <string>

#include "clientcommon/meetingcore/IConfConfig.h"
#include "ui/bridges/objects/ConfigObjects.h"
#include "ui/foundation/models/MediaParamObjects.h"
#include "ui/foundation/models/tagOEMInfoObj.h"

class ConfConfigAdaptor final : public NSObject {
 public:
  explicit ConfConfigAdaptor(IConfConfig* config) : confConfig(config) {}

  IConfConfig* const confConfig;

  bool isHardwareClient();
  bool saveConfig();
  bool loadClientConfig();
  void SetDeviceID(const NSString* deviceId);
  // The value becomes the text found, empty when there is none.
  bool ReadAppCustomParam(const NSString* key, NSMutableString* value);
  // The configuration finds nothing on this platform: true, and the dictionary is left.
  bool SearchP2PSoftware(NSMutableDictionary* software);

  bool ReadClientConfig(ClientConfigObj* object);
  // False when the object does not convert; the configuration is then left.
  bool WriteClientConfig(const ClientConfigObj* object);
  void AdjustByRoomConfig(const RoomConfigObj* object);
  bool ReadLoginParam(LoginParamObj* object);
  bool WriteLoginParam(const LoginParamObj* object);
  bool ReadNetParam(NetworkParamObj* object);
  // A nil proxy keeps the stored proxy.
  bool WriteNetParam(const NetworkParamObj* object);
  void GetDefaultNetParam(NetworkParamObj* object);
  bool WriteCaptionParam(const CaptionParamObj* object);
  bool ReadCaptionParam(CaptionParamObj* object);
  void GetDefaultVideoParam(VideoParamObj* object);
  bool ReadVideoParam(VideoParamObj* object, uint8_t mediaId);
  bool WriteVideoParam(const VideoParamObj* object, uint8_t mediaId);
  // The defaults in the fields the configuration sets, the object's own values elsewhere.
  void GetDefaultAudioParam(AudioParamObj* object);
  bool ReadAudioParam(AudioParamObj* object);
  bool WriteAudioParam(const AudioParamObj* object);

  bool ReadSysParam(SysParamObj* object);
  bool WriteSysParam(const SysParamObj* object);
  bool ReadAVParam(AVParamObj* object);
  bool WriteAVParam(const AVParamObj* object);
  bool ReadCameraParam(CameraParamObj* object, uint8_t mediaId);
  bool WriteCameraParam(const CameraParamObj* object, uint8_t mediaId);
  bool ReadFileParam(FileParamObj* object);
  bool WriteFileParam(const FileParamObj* object);
  bool ReadRecordParam(RecordParamObj* object);
  bool WriteRecordParam(const RecordParamObj* object);
  bool ReadLocalRecordParam(LocalRecordParamObj* object);
  bool WriteLocalRecordParam(const LocalRecordParamObj* object);
  // The object's play list is replaced by the stored one.
  bool ReadMediaShareParam(MediaShareParamObj* object);
  bool WriteMediaShareParam(const MediaShareParamObj* object);
  void GetDefaultMsgNotifyParam(MsgNotifyParamObj* object);
  bool ReadMsgNotifyParam(MsgNotifyParamObj* object);
  bool WriteMsgNotifyParam(const MsgNotifyParamObj* object);
  void GetDefaultOSDParam(VideoOSDParamObj* object);
  bool ReadOSDParam(VideoOSDParamObj* object);
  bool WriteOSDParam(const VideoOSDParamObj* object);
  bool ReadDocShareParam(DocShareParamObj* object);
  bool WriteDocShareParam(const DocShareParamObj* object);
  bool GetDefaultHotKeyDefParam(HotKeyDefObj* object);
  bool ReadHotKeyDefParam(HotKeyDefObj* object);
  bool WriteHotKeyDefParam(const HotKeyDefObj* object);
  bool WriteWaterMarkParam(int64_t value);
  // The stored value reaches the caller through value (left when the read fails).
  bool ReadWaterMarkParam(int64_t* value);
  // An empty stored text leaves the object's string as it was.
  bool ReadOEMInfoParam(tagOEMInfoObj* object);
  bool WriteOEMInfoParam(const tagOEMInfoObj* object);
  bool IsEqualOEMInfo(const tagOEMInfoObj* object);

  // The record copies the rows above use, callable on their own.
  void msgNotifyParam_ToMsgNotifyParamObj(const MsgNotifyParam* param, MsgNotifyParamObj* object);
  void videoOSDParam_ToVideoOSDParam(const VideoOSDParam* param, VideoOSDParamObj* object);
  void hotKeyParam_ToHotKeyParamObj(const HotKeyDef* param, HotKeyDefObj* object);
  // False for a null record; a nil text leaves its field. The switch text stays empty.
  bool octocpp_oemInfo_cppPointer(const tagOEMInfoObj* object, OEMInfo* info);
};
