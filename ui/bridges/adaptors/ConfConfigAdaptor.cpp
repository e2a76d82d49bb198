/*
 * Moves client settings between the interface's objects and the configuration's records. A read
 * fetches a record, copies it into the object and answers whether the fetch succeeded; a write
 * builds a record from the object and hands it to confConfig. Some writes begin with the stored
 * record, to keep fields the object lacks, while others begin with a new one, so what the object
 * leaves out takes the record's initial value. Conversions work on a local record, so a refused
 * write returns before anything is stored. Larger groups use shared converters, the small ones
 * copy field by field.
 */
#include "ui/bridges/adaptors/ConfConfigAdaptor.h"

#include <cstdint>
#include <initializer_list>

#include "ui/bridges/conversions/ConfigConversions.h"
#include "ui/bridges/conversions/ParamConversions.h"
#include "ui/bridges/conversions/StringBridging.h"

namespace {

// Record to object for the adaptor's own groups: the stored text, empty or not.
void StoredText(const std::string& text, const ConfigText& property) {
  // A property the object was made without is skipped; no string is created for it.
  if (property) property->setString(text);
}

// Object to record: the string's bytes; nil leaves the field.
void ObjectText(const ConfigText& property, std::string& text) { NSStringToStdString(property.get(), text); }

// The configuration keeps sizes, colours and key codes in 32 bits: a larger value of an
// object is refused rather than stored cut to its low bits.
bool FitsRecord(std::initializer_list<uint64_t> values) {
  // The limit itself passes: 4294967295 fits, while 4294967296 is refused, since its low 32 bits
  // alone would be 0. One value over the limit refuses the whole group.
  for (uint64_t value : values)
    if (value > UINT32_MAX) return false;
  return true;
}

// A missing item object is skipped, so an OSD object may carry just one of its two items.
void OSDItemToObject(const VideoOSDItem& item, OSDSettingObj* object) {
  if (!object) return;
  object->nPos = item.nPos;
  object->nSize = item.nSize;
  object->dwColor = item.dwColor;
}

// Nil leaves the item as the caller's record had it. The colour cast keeps the low 32 bits, so the
// caller has to pass the colour through FitsRecord first, as WriteOSDParam does.
void OSDObjectToItem(const OSDSettingObj* object, VideoOSDItem& item) {
  if (!object) return;
  item.nPos = object->nPos;
  item.nSize = object->nSize;
  item.dwColor = uint32_t(object->dwColor);
}

}  // namespace

bool ConfConfigAdaptor::isHardwareClient() { return confConfig->IsHardwareClient(); }

bool ConfConfigAdaptor::saveConfig() { return confConfig->SaveUserConfig() != 0; }

bool ConfConfigAdaptor::loadClientConfig() { return confConfig->LoadConfigXml(); }

// A nil id leaves the text empty, so the configuration receives an empty string and not a null
// pointer.
void ConfConfigAdaptor::SetDeviceID(const NSString* deviceId) {
  std::string text;
  NSStringToStdString(deviceId, text);
  confConfig->SetDeviceID(text.c_str());
}

bool ConfConfigAdaptor::ReadAppCustomParam(const NSString* key, NSMutableString* value) {
  std::string name, text;
  NSStringToStdString(key, name);
  const bool found = confConfig->ReadAppCustomParam(name.c_str(), &text);
  // The text is replaced even when the key was not found, so the caller must go by the answer and
  // not by what the string held before.
  if (value) value->setString(text);
  return found;
}

bool ConfConfigAdaptor::SearchP2PSoftware(NSMutableDictionary*) { return confConfig->SearchP2PSoftware() != 0; }

bool ConfConfigAdaptor::ReadClientConfig(ClientConfigObj* object) {
  ClientConfig config;
  const bool result = confConfig->GetClientConfig(&config) != 0;
  // The object is filled before the result is known to the caller; after a failed read it shows
  // whatever the local record holds.
  ClientConfigToClientConfigObj(config, object);
  return result;
}

bool ConfConfigAdaptor::WriteClientConfig(const ClientConfigObj* object) {
  // Start from the stored record, so that what the object does not carry (the device id,
  // the entrance application, the edition) is kept; the lists and the map are the object's.
  ClientConfig config;
  confConfig->GetClientConfig(&config);
  // These two are emptied after the read and before the conversion. Otherwise a server or custom
  // parameter that the user has removed could survive from the stored record and be saved again.
  config.lsDefServer.clear();
  config.mapAppCustomParam.clear();
  // A refused conversion may leave the local record half changed; returning here keeps that out of
  // the stored configuration.
  if (!ClientConfigObjToClientConfig(object, config)) return false;
  return confConfig->SetClientConfig(config) != 0;
}

void ConfConfigAdaptor::AdjustByRoomConfig(const RoomConfigObj* object) {
  RoomConfig config;
  // An object that cannot be converted changes nothing, and the caller is not told.
  if (RoomConfigObjToRoomConfig(object, config)) confConfig->AdjustByRoomConfig(config);
}

bool ConfConfigAdaptor::ReadLoginParam(LoginParamObj* object) {
  LoginParam param;
  const bool result = confConfig->GetLoginInfo(&param) != 0;
  // The conversion stands left of && so that it runs even after a failed read. With the operands
  // swapped, a failed read would leave the object with its old contents.
  return LoginParamToLoginParamObj(param, object) && result;
}

bool ConfConfigAdaptor::WriteLoginParam(const LoginParamObj* object) {
  // Start from the stored record: the meeting model and the last room are not the object's.
  LoginParam param;
  confConfig->GetLoginInfo(&param);
  // The three lists are emptied so that the saved addresses and names come from the object, while
  // the rest of the stored record stays underneath.
  param.lsServerAddr.clear();
  param.lsUserName.clear();
  param.lsNickName.clear();
  if (!LoginParamObjToLoginParam(object, param)) return false;
  return confConfig->SetLoginInfo(param) != 0;
}

bool ConfConfigAdaptor::ReadNetParam(NetworkParamObj* object) {
  NetworkParam param;
  const bool result = confConfig->GetNetworkParam(&param) != 0;
  return NetworkParamToNetworkParamObj(param, object) && result;
}

bool ConfConfigAdaptor::WriteNetParam(const NetworkParamObj* object) {
  // Start from the stored record, so that what the object does not carry is kept.
  NetworkParam param;
  confConfig->GetNetworkParam(&param);
  // The stored parameters stay as they were when the object is refused, because only the local
  // copy has been touched.
  if (!NetworkParamObjToNetworkParam(object, param)) return false;
  return confConfig->SetNetworkParam(param) != 0;
}

void ConfConfigAdaptor::GetDefaultNetParam(NetworkParamObj* object) {
  NetworkParam param;
  confConfig->GetNetworkParam(&param);
  NetworkParamToNetworkParamObj(param, object);
}

// Begins with a new record, unlike WriteNetParam: anything the conversion does not set is saved
// with CaptionParam's initial value, not with the stored one.
bool ConfConfigAdaptor::WriteCaptionParam(const CaptionParamObj* object) {
  CaptionParam param;
  if (!CaptionParamObjToCaptionParam(object, param)) return false;
  return confConfig->WriteCaptionParam(param) != 0;
}

bool ConfConfigAdaptor::ReadCaptionParam(CaptionParamObj* object) {
  CaptionParam param;
  const bool result = confConfig->ReadCaptionParam(&param) != 0;
  CaptionParamToCaptionParamObj(param, object);
  return result;
}

void ConfConfigAdaptor::GetDefaultVideoParam(VideoParamObj* object) {
  VideoParam param;
  confConfig->GetDefaultVideoParam(&param);
  VideoParamToVideoParamObj(param, object);
}

// Settings are read per media id, so a caller has to write back with the same id it read with.
bool ConfConfigAdaptor::ReadVideoParam(VideoParamObj* object, uint8_t mediaId) {
  VideoParam param;
  const bool result = confConfig->ReadVideoParam(&param, mediaId) != 0;
  VideoParamToVideoParamObj(param, object);
  return result;
}

bool ConfConfigAdaptor::WriteVideoParam(const VideoParamObj* object, uint8_t mediaId) {
  // Start from the stored record: the colour space and the rotation are not the object's.
  VideoParam param;
  // The read uses the id that is about to be written. Another id would carry that stream's colour
  // space and rotation into this one.
  confConfig->ReadVideoParam(&param, mediaId);
  if (!VideoParamObjToVideoParam(object, param)) return false;
  return confConfig->WriteVideoParam(param, mediaId) != 0;
}

void ConfConfigAdaptor::GetDefaultAudioParam(AudioParamObj* object) {
  AudioParam param;
  // The object is converted before the defaults are asked for, so one that cannot be converted is
  // left untouched and the configuration is not called.
  if (!AudioParamObjToAudioParam(object, param)) return;
  confConfig->GetDefaultAudioParam(&param);
  AudioParamToAudioParamObj(param, object);
}

bool ConfConfigAdaptor::ReadAudioParam(AudioParamObj* object) {
  AudioParam param;
  const bool result = confConfig->GetAudioParam(&param) != 0;
  AudioParamToAudioParamObj(param, object);
  return result;
}

bool ConfConfigAdaptor::WriteAudioParam(const AudioParamObj* object) {
  // Start from the stored record: the howl detection is not the object's.
  AudioParam param;
  confConfig->GetAudioParam(&param);
  // The object's values go over the stored record just read; the order matters, as reading
  // afterwards would overwrite them with the old settings.
  if (!AudioParamObjToAudioParam(object, param)) return false;
  return confConfig->SetAudioParam(param) != 0;
}

bool ConfConfigAdaptor::ReadSysParam(SysParamObj* object) {
  SysParam param;
  const bool result = confConfig->ReadSysParam(&param) != 0;
  // A nil object is allowed: the read still takes place and its result is answered, with nothing
  // copied. The other field-by-field reads here work the same way.
  if (object) {
    object->wLanguage = param.wLanguage;
    object->bNotifyP2PSoftware = int8_t(param.bNotifyP2PSoftware);
    StoredText(param.strUpgradeSilentVersion, object->strUpgradeSilentVersion);
    object->bAutoRun = int8_t(param.bAutoRun);
    object->bShowDept = int8_t(param.bShowDept);
  }
  return result;
}

// Saves a new record made of the same five fields that ReadSysParam fills. A field added to
// SysParam has to be added to both methods, or each write will reset it to its initial value.
bool ConfConfigAdaptor::WriteSysParam(const SysParamObj* object) {
  if (!object) return false;
  SysParam param;
  param.wLanguage = object->wLanguage;
  param.bNotifyP2PSoftware = uint8_t(object->bNotifyP2PSoftware);
  // With a nil string the version text is saved as a new SysParam holds it; the stored text is not
  // read back.
  ObjectText(object->strUpgradeSilentVersion, param.strUpgradeSilentVersion);
  param.bAutoRun = uint8_t(object->bAutoRun);
  param.bShowDept = uint8_t(object->bShowDept);
  return confConfig->WriteSysParam(param) != 0;
}

bool ConfConfigAdaptor::ReadAVParam(AVParamObj* object) {
  AVParam param;
  const bool result = confConfig->ReadAVParam(&param) != 0;
  if (object) {
    // The object holds the poll time as a signed number and the record as an unsigned one.
    // WriteAVParam casts the other way, so an ordinary value such as 30 is the same on both sides.
    object->wVideoPollTime = int32_t(param.wVideoPollTime);
    object->nVideoDispMode = param.nVideoDispMode;
    object->bOpenScreenDevice = int8_t(param.bOpenScreenDevice);
    object->bVNCShareStopVideoBrd = int8_t(param.bVNCShareStopVideoBrd);
    object->bMediaShareStopVideoBrd = int8_t(param.bMediaShareStopVideoBrd);
    object->nLastAudioCapDevCount = param.nLastAudioCapDevCount;
    object->nLastAudioPlayDevCount = param.nLastAudioPlayDevCount;
    StoredText(param.strPhotoPath, object->strPhotoPath);
    StoredText(param.strTestSoundAudioPath, object->strTestSoundAudioPath);
  }
  return result;
}

// All nine fields come from the object, with no read of the stored record. To change one setting,
// a caller first fills the object with ReadAVParam, changes that field and writes the whole object
// back.
bool ConfConfigAdaptor::WriteAVParam(const AVParamObj* object) {
  if (!object) return false;
  AVParam param;
  param.wVideoPollTime = uint32_t(object->wVideoPollTime);
  param.nVideoDispMode = object->nVideoDispMode;
  param.bOpenScreenDevice = uint8_t(object->bOpenScreenDevice);
  param.bVNCShareStopVideoBrd = uint8_t(object->bVNCShareStopVideoBrd);
  param.bMediaShareStopVideoBrd = uint8_t(object->bMediaShareStopVideoBrd);
  param.nLastAudioCapDevCount = object->nLastAudioCapDevCount;
  param.nLastAudioPlayDevCount = object->nLastAudioPlayDevCount;
  ObjectText(object->strPhotoPath, param.strPhotoPath);
  ObjectText(object->strTestSoundAudioPath, param.strTestSoundAudioPath);
  return confConfig->WriteAVParam(param) != 0;
}

// The media id chooses which camera's settings are read; the five values are copied here, whereas
// WriteCameraParam leaves the opposite direction to a shared converter.
bool ConfConfigAdaptor::ReadCameraParam(CameraParamObj* object, uint8_t mediaId) {
  CameraParam param;
  const bool result = confConfig->ReadCameraParam(&param, mediaId) != 0;
  if (object) {
    object->nDevIndex = param.nDevIndex;
    object->nCameraType = param.nCameraType;
    object->nControlPort = param.nControlPort;
    object->nBaudRate = param.nBaudRate;
    object->nAddrCode = param.nAddrCode;
  }
  return result;
}

bool ConfConfigAdaptor::WriteCameraParam(const CameraParamObj* object, uint8_t mediaId) {
  CameraParam param;
  // The converter decides whether the object is acceptable; when it refuses, the stored camera
  // settings are not touched.
  if (!CameraParamObjToCameraParam(object, param)) return false;
  return confConfig->WriteCameraParam(param, mediaId) != 0;
}

bool ConfConfigAdaptor::ReadFileParam(FileParamObj* object) {
  FileParam param;
  const bool result = confConfig->ReadFileParam(&param) != 0;
  if (object) {
    StoredText(param.strDownloadFilePath, object->strDownloadFilePath);
    StoredText(param.strFileFixedFolder, object->strFileFixedFolder);
  }
  return result;
}

// Both paths are saved together from a new record. A nil path therefore does not mean "keep the
// stored one"; it saves the initial text of FileParam.
bool ConfConfigAdaptor::WriteFileParam(const FileParamObj* object) {
  if (!object) return false;
  FileParam param;
  ObjectText(object->strDownloadFilePath, param.strDownloadFilePath);
  ObjectText(object->strFileFixedFolder, param.strFileFixedFolder);
  return confConfig->WriteFileParam(param) != 0;
}

// Copies the whole recording setup, so that an object filled here can be changed and given to
// WriteRecordParam without losing a field.
bool ConfConfigAdaptor::ReadRecordParam(RecordParamObj* object) {
  RecordParam p;
  const bool result = confConfig->ReadRecordParam(&p) != 0;
  if (object) {
    object->nRecordType = p.nRecordType;
    object->nRecordQuality = p.nRecordQuality;
    object->nRecordProfile = p.nRecordProfile;
    object->nRecordRect = p.nRecordRect;
    object->nRecordLeft = p.nRecordLeft;
    object->nRecordTop = p.nRecordTop;
    object->nRecordWidth = p.nRecordWidth;
    object->nRecordHeight = p.nRecordHeight;
    object->bClipUponWnd = int8_t(p.bClipUponWnd);
    object->bRecordAudio = int8_t(p.bRecordAudio);
    object->bRecordVideo = int8_t(p.bRecordVideo);
    object->bRecordChat = int8_t(p.bRecordChat);
    object->bRecordWB = int8_t(p.bRecordWB);
    object->bRecordWE = int8_t(p.bRecordWE);
    object->bRecordVNC = int8_t(p.bRecordVNC);
    // Widening from the 32-bit record loses nothing; the way back needs the range check in
    // WriteRecordParam.
    object->dwMaxFileSize = p.dwMaxFileSize;
    StoredText(p.strRecordPath, object->strRecordPath);
  }
  return result;
}

bool ConfConfigAdaptor::WriteRecordParam(const RecordParamObj* object) {
  if (!object) return false;
  RecordParam p;
  p.nRecordType = object->nRecordType;
  p.nRecordQuality = object->nRecordQuality;
  p.nRecordProfile = object->nRecordProfile;
  p.nRecordRect = object->nRecordRect;
  p.nRecordLeft = object->nRecordLeft;
  p.nRecordTop = object->nRecordTop;
  p.nRecordWidth = object->nRecordWidth;
  p.nRecordHeight = object->nRecordHeight;
  p.bClipUponWnd = uint8_t(object->bClipUponWnd);
  p.bRecordAudio = uint8_t(object->bRecordAudio);
  p.bRecordVideo = uint8_t(object->bRecordVideo);
  p.bRecordChat = uint8_t(object->bRecordChat);
  p.bRecordWB = uint8_t(object->bRecordWB);
  p.bRecordWE = uint8_t(object->bRecordWE);
  p.bRecordVNC = uint8_t(object->bRecordVNC);
  // Must stay ahead of the cast below. A limit of 5000000000 would otherwise be stored as
  // 705032704, its low 32 bits; instead the write answers false and no recording setting changes.
  if (!FitsRecord({object->dwMaxFileSize})) return false;
  p.dwMaxFileSize = uint32_t(object->dwMaxFileSize);
  ObjectText(object->strRecordPath, p.strRecordPath);
  return confConfig->WriteRecordParam(p) != 0;
}

// Fills the six local-recording fields; the switches, path, days and size limit are the same set
// that WriteLocalRecordParam saves.
bool ConfConfigAdaptor::ReadLocalRecordParam(LocalRecordParamObj* object) {
  LocalRecordParam p;
  const bool result = confConfig->ReadLocalRecordParam(&p) != 0;
  if (object) {
    object->bEnableLocalRecord = int8_t(p.bEnableLocalRecord);
    object->bRecordAudio = int8_t(p.bRecordAudio);
    object->bRecordVideo = int8_t(p.bRecordVideo);
    StoredText(p.strRecordPath, object->strRecordPath);
    object->dwSaveDays = p.dwSaveDays;
    object->dwMaxFileSize = p.dwMaxFileSize;
  }
  return result;
}

bool ConfConfigAdaptor::WriteLocalRecordParam(const LocalRecordParamObj* object) {
  if (!object) return false;
  LocalRecordParam p;
  p.bEnableLocalRecord = uint8_t(object->bEnableLocalRecord);
  p.bRecordAudio = uint8_t(object->bRecordAudio);
  p.bRecordVideo = uint8_t(object->bRecordVideo);
  ObjectText(object->strRecordPath, p.strRecordPath);
  // Days and file size are tested together: if either is too large, the switches and the path set
  // above are not saved either.
  if (!FitsRecord({object->dwSaveDays, object->dwMaxFileSize})) return false;
  p.dwSaveDays = uint32_t(object->dwSaveDays);
  p.dwMaxFileSize = uint32_t(object->dwMaxFileSize);
  return confConfig->WriteLocalRecordParam(p) != 0;
}

bool ConfConfigAdaptor::ReadMediaShareParam(MediaShareParamObj* object) {
  MediaShareParam p;
  const bool result = confConfig->ReadMediaShareParam(&p) != 0;
  if (object) {
    object->nAudioEncoderID = p.nAudioEncoderID;
    object->nAudioFEC = p.nAudioFEC;
    object->nVideoEncoderID = p.nVideoEncoderID;
    object->nVideoFrameRate = int32_t(p.nVideoFrameRate);
    object->nVideoBitrate = int32_t(p.nVideoBitrate);
    object->bShareAudio = int8_t(p.bShareAudio);
    object->bShareVideo = int8_t(p.bShareVideo);
    object->bUserRawVideSize = int8_t(p.bUserRawVideSize);
    object->bAutoAdjust = int8_t(p.bAutoAdjust);
    object->bShowPlayList = int8_t(p.bShowPlayList);
    // Replaced, so that a second read does not repeat the list.
    if (object->lsPlayList) {
      // The list object itself is kept and refilled, so anyone already holding it sees the new
      // entries. Each path gets a new string object, and an object without a list is skipped.
      object->lsPlayList->removeAllObjects();
      for (const std::string& item : p.lsPlayList) object->lsPlayList->addObject(NSMutableString::make(item));
    }
  }
  return result;
}

bool ConfConfigAdaptor::WriteMediaShareParam(const MediaShareParamObj* object) {
  if (!object) return false;
  MediaShareParam p;
  p.nAudioEncoderID = object->nAudioEncoderID;
  p.nAudioFEC = object->nAudioFEC;
  p.nVideoEncoderID = object->nVideoEncoderID;
  // Frame rate and bitrate are signed in the object and unsigned in the record, so these casts
  // reverse the ones in ReadMediaShareParam; 25 frames stay 25.
  p.nVideoFrameRate = uint32_t(object->nVideoFrameRate);
  p.nVideoBitrate = uint32_t(object->nVideoBitrate);
  p.bShareAudio = uint8_t(object->bShareAudio);
  p.bShareVideo = uint8_t(object->bShareVideo);
  p.bUserRawVideSize = uint8_t(object->bUserRawVideSize);
  p.bAutoAdjust = uint8_t(object->bAutoAdjust);
  p.bShowPlayList = uint8_t(object->bShowPlayList);
  // The list goes into a new record, so old stored entries cannot mix with it and nothing has to
  // be cleared first, as WriteClientConfig must do.
  NSArrayToStdStringList(object->lsPlayList.get(), p.lsPlayList);
  return confConfig->WriteMediaShareParam(p) != 0;
}

// Shared by the default and the stored read, so both fill the same fields. A null on either side
// copies nothing.
void ConfConfigAdaptor::msgNotifyParam_ToMsgNotifyParamObj(const MsgNotifyParam* p, MsgNotifyParamObj* object) {
  if (!p || !object) return;
  object->bMsgFlashWindow = int8_t(p->bMsgFlashWindow);
  object->bMsgAudioNotify = int8_t(p->bMsgAudioNotify);
  object->bMsgPopupWindow = int8_t(p->bMsgPopupWindow);
  object->bMsgHotShow = int8_t(p->bMsgHotShow);
  StoredText(p->strMsgNotifyAudioPath, object->strMsgNotifyAudioPath);
  object->bKnockWndNotify = int8_t(p->bKnockWndNotify);
  object->bKnockAudioNotify = int8_t(p->bKnockAudioNotify);
  StoredText(p->strKnockNotifyAudioPath, object->strKnockNotifyAudioPath);
  object->bShowUserTips = int8_t(p->bShowUserTips);
  object->bSaveChatMsg = int8_t(p->bSaveChatMsg);
  StoredText(p->strChatmsgSavePath, object->strChatmsgSavePath);
}

// Only the object changes; the defaults are not stored until a caller passes them to
// WriteMsgNotifyParam.
void ConfConfigAdaptor::GetDefaultMsgNotifyParam(MsgNotifyParamObj* object) {
  MsgNotifyParam p;
  confConfig->GetDefaultMsgNotifyParam(&p);
  msgNotifyParam_ToMsgNotifyParamObj(&p, object);
}

bool ConfConfigAdaptor::ReadMsgNotifyParam(MsgNotifyParamObj* object) {
  MsgNotifyParam p;
  const bool result = confConfig->ReadMsgNotifyParam(&p) != 0;
  msgNotifyParam_ToMsgNotifyParamObj(&p, object);
  return result;
}

bool ConfConfigAdaptor::WriteMsgNotifyParam(const MsgNotifyParamObj* object) {
  if (!object) return false;
  // Start from the stored record: the voice-prompt switch is not the object's.
  MsgNotifyParam p;
  // The read has to come before the assignments, or it would undo them. It also means that a nil
  // path keeps the stored path, whereas in the writes that begin with a new record it gives the
  // initial text.
  confConfig->ReadMsgNotifyParam(&p);
  p.bMsgFlashWindow = uint8_t(object->bMsgFlashWindow);
  p.bMsgAudioNotify = uint8_t(object->bMsgAudioNotify);
  p.bMsgPopupWindow = uint8_t(object->bMsgPopupWindow);
  p.bMsgHotShow = uint8_t(object->bMsgHotShow);
  ObjectText(object->strMsgNotifyAudioPath, p.strMsgNotifyAudioPath);
  p.bKnockWndNotify = uint8_t(object->bKnockWndNotify);
  p.bKnockAudioNotify = uint8_t(object->bKnockAudioNotify);
  ObjectText(object->strKnockNotifyAudioPath, p.strKnockNotifyAudioPath);
  p.bShowUserTips = uint8_t(object->bShowUserTips);
  p.bSaveChatMsg = uint8_t(object->bSaveChatMsg);
  ObjectText(object->strChatmsgSavePath, p.strChatmsgSavePath);
  return confConfig->WriteMsgNotifyParam(p) != 0;
}

// Copies the two items separately; one missing from the object does not stop the other.
void ConfConfigAdaptor::videoOSDParam_ToVideoOSDParam(const VideoOSDParam* param, VideoOSDParamObj* object) {
  if (!param || !object) return;
  OSDItemToObject(param->DateTime, object->DateTime.get());
  OSDItemToObject(param->UserName, object->UserName.get());
}

void ConfConfigAdaptor::GetDefaultOSDParam(VideoOSDParamObj* object) {
  VideoOSDParam param;
  confConfig->GetDefaultOSDParam(&param);
  videoOSDParam_ToVideoOSDParam(&param, object);
}

bool ConfConfigAdaptor::ReadOSDParam(VideoOSDParamObj* object) {
  VideoOSDParam param;
  const bool result = confConfig->ReadOSDParam(&param) != 0;
  // The copy happens whatever the read answered, so the result alone tells stored values from
  // those of an unfilled record.
  videoOSDParam_ToVideoOSDParam(&param, object);
  return result;
}

bool ConfConfigAdaptor::WriteOSDParam(const VideoOSDParamObj* object) {
  if (!object) return false;
  // Both colours are checked before either item is copied, so a bad user-name colour also stops
  // the date-time item from being saved. A missing item has nothing to check and passes.
  for (const auto& item : {object->DateTime, object->UserName})
    if (item && !FitsRecord({item->dwColor})) return false;
  VideoOSDParam param;
  // An item missing from the object is saved with the record's initial position, size and colour,
  // because the stored OSD settings are not read first.
  OSDObjectToItem(object->DateTime.get(), param.DateTime);
  OSDObjectToItem(object->UserName.get(), param.UserName);
  return confConfig->WriteOSDParam(param) != 0;
}

bool ConfConfigAdaptor::ReadDocShareParam(DocShareParamObj* object) {
  DocShareParam p;
  const bool result = confConfig->ReadDocShareParam(&p) != 0;
  if (object) {
    object->nOutType = p.nOutType;
    object->bSaveNotify = int8_t(p.bSaveNotify);
    object->bSaveInServer = int8_t(p.bSaveInServer);
  }
  return result;
}

// The record has the same three fields that ReadDocShareParam fills, so a read, a change and a
// write keep the other two values.
bool ConfConfigAdaptor::WriteDocShareParam(const DocShareParamObj* object) {
  if (!object) return false;
  DocShareParam p;
  p.nOutType = object->nOutType;
  p.bSaveNotify = uint8_t(object->bSaveNotify);
  p.bSaveInServer = uint8_t(object->bSaveInServer);
  return confConfig->WriteDocShareParam(p) != 0;
}

// The key codes widen from the record's 32 bits and cannot overflow here. Both the default and the
// stored read go through this copy.
void ConfConfigAdaptor::hotKeyParam_ToHotKeyParamObj(const HotKeyDef* p, HotKeyDefObj* object) {
  if (!p || !object) return;
  object->bEnableHotKey = int8_t(p->bEnableHotKey);
  object->dwKeyMicMute = p->dwKeyMicMute;
  object->dwKeySoundMute = p->dwKeySoundMute;
  object->dwKeyFullWnd = p->dwKeyFullWnd;
  object->dwKeyCycleVideoLayout = p->dwKeyCycleVideoLayout;
  object->dwKeyIncVolume = p->dwKeyIncVolume;
  object->dwKeyDecVolume = p->dwKeyDecVolume;
  object->dwKeySpeak = p->dwKeySpeak;
  object->dwKeyDataControl = p->dwKeyDataControl;
  object->dwKeyRecord = p->dwKeyRecord;
  object->dwKeyQuit = p->dwKeyQuit;
}

// Unlike the other default getters, this one answers whether the configuration supplied the
// values.
bool ConfConfigAdaptor::GetDefaultHotKeyDefParam(HotKeyDefObj* object) {
  HotKeyDef p;
  const bool result = confConfig->GetDefaultHotKeyDefParam(&p) != 0;
  hotKeyParam_ToHotKeyParamObj(&p, object);
  return result;
}

bool ConfConfigAdaptor::ReadHotKeyDefParam(HotKeyDefObj* object) {
  HotKeyDef p;
  const bool result = confConfig->ReadHotKeyDefParam(&p) != 0;
  hotKeyParam_ToHotKeyParamObj(&p, object);
  return result;
}

bool ConfConfigAdaptor::WriteHotKeyDefParam(const HotKeyDefObj* object) {
  if (!object) return false;
  // The ten codes listed here are the ten that are cast below. A key added to the casts belongs in
  // this list too, or an oversized code would be cut and could be stored as a different key.
  if (!FitsRecord({object->dwKeyMicMute, object->dwKeySoundMute, object->dwKeyFullWnd, object->dwKeyCycleVideoLayout,
                   object->dwKeyIncVolume, object->dwKeyDecVolume, object->dwKeySpeak, object->dwKeyDataControl,
                   object->dwKeyRecord, object->dwKeyQuit}))
    return false;
  HotKeyDef p;
  p.bEnableHotKey = uint8_t(object->bEnableHotKey);
  p.dwKeyMicMute = uint32_t(object->dwKeyMicMute);
  p.dwKeySoundMute = uint32_t(object->dwKeySoundMute);
  p.dwKeyFullWnd = uint32_t(object->dwKeyFullWnd);
  p.dwKeyCycleVideoLayout = uint32_t(object->dwKeyCycleVideoLayout);
  p.dwKeyIncVolume = uint32_t(object->dwKeyIncVolume);
  p.dwKeyDecVolume = uint32_t(object->dwKeyDecVolume);
  p.dwKeySpeak = uint32_t(object->dwKeySpeak);
  p.dwKeyDataControl = uint32_t(object->dwKeyDataControl);
  p.dwKeyRecord = uint32_t(object->dwKeyRecord);
  p.dwKeyQuit = uint32_t(object->dwKeyQuit);
  return confConfig->WriteHotKeyDefParam(p) != 0;
}

bool ConfConfigAdaptor::WriteWaterMarkParam(int64_t value) {
  return confConfig->WriteWaterMarkParam(static_cast<int32_t>(value)) != 0;
}

bool ConfConfigAdaptor::ReadWaterMarkParam(int64_t* value) {
  int32_t stored = 0;
  const bool result = confConfig->ReadWaterMarkParam(&stored) != 0;
  // The caller's value is written only after a successful read, so a default placed there
  // beforehand survives a failure. The object reads above differ: they fill their object either
  // way.
  if (result && value) *value = stored;
  return result;
}

// Copies the seventeen product texts into the caller's record. Nil counts as an object with
// nothing to say: the answer is true and the record stays as it was. Only a missing record answers
// false.
bool ConfConfigAdaptor::octocpp_oemInfo_cppPointer(const tagOEMInfoObj* object, OEMInfo* info) {
  if (!info) return false;
  if (!object) return true;
  NSStringToStdString(object->sProductName.get(), info->sProductName);
  NSStringToStdString(object->sCopyRight.get(), info->sCopyRight);
  NSStringToStdString(object->sCopyRightURL.get(), info->sCopyRightURL);
  NSStringToStdString(object->sMsgBoxTitle.get(), info->sMsgBoxTitle);
  NSStringToStdString(object->sMainTitle.get(), info->sMainTitle);
  NSStringToStdString(object->sHotLine.get(), info->sHotLine);
  NSStringToStdString(object->sServiceLink.get(), info->sServiceLink);
  NSStringToStdString(object->sManualFile.get(), info->sManualFile);
  NSStringToStdString(object->sTutorialLink.get(), info->sTutorialLink);
  NSStringToStdString(object->sFAQLink.get(), info->sFAQLink);
  NSStringToStdString(object->sErrSrvAddr.get(), info->sErrSrvAddr);
  NSStringToStdString(object->sErrUserName.get(), info->sErrUserName);
  NSStringToStdString(object->sErrUserPwd.get(), info->sErrUserPwd);
  NSStringToStdString(object->sErrSrvPath.get(), info->sErrSrvPath);
  NSStringToStdString(object->sErrReportExe.get(), info->sErrReportExe);
  NSStringToStdString(object->sVersion.get(), info->sVersion);
  NSStringToStdString(object->sAboutInfo.get(), info->sAboutInfo);
  return true;
}

bool ConfConfigAdaptor::ReadOEMInfoParam(tagOEMInfoObj* object) {
  OEMInfo info;
  const bool result = confConfig->ReadOEMInfoParam(&info) != 0;
  // Mirrors the list in octocpp_oemInfo_cppPointer; a text added to one belongs in the other, or
  // it would be lost between a read and the next write.
  if (object) {
    StdStringToNSString(info.sProductName, object->sProductName.get());
    StdStringToNSString(info.sCopyRight, object->sCopyRight.get());
    StdStringToNSString(info.sCopyRightURL, object->sCopyRightURL.get());
    StdStringToNSString(info.sMsgBoxTitle, object->sMsgBoxTitle.get());
    StdStringToNSString(info.sMainTitle, object->sMainTitle.get());
    StdStringToNSString(info.sHotLine, object->sHotLine.get());
    StdStringToNSString(info.sServiceLink, object->sServiceLink.get());
    StdStringToNSString(info.sManualFile, object->sManualFile.get());
    StdStringToNSString(info.sTutorialLink, object->sTutorialLink.get());
    StdStringToNSString(info.sFAQLink, object->sFAQLink.get());
    StdStringToNSString(info.sErrSrvAddr, object->sErrSrvAddr.get());
    StdStringToNSString(info.sErrUserName, object->sErrUserName.get());
    StdStringToNSString(info.sErrUserPwd, object->sErrUserPwd.get());
    StdStringToNSString(info.sErrSrvPath, object->sErrSrvPath.get());
    StdStringToNSString(info.sErrReportExe, object->sErrReportExe.get());
    StdStringToNSString(info.sVersion, object->sVersion.get());
    StdStringToNSString(info.sAboutInfo, object->sAboutInfo.get());
  }
  return result;
}

bool ConfConfigAdaptor::WriteOEMInfoParam(const tagOEMInfoObj* object) {
  OEMInfo info;
  // The record is local, so its address is never null and the conversion does not refuse it. A nil
  // object thus reaches the configuration as a new, unfilled OEMInfo.
  if (!octocpp_oemInfo_cppPointer(object, &info)) return false;
  return confConfig->WriteOEMInfoParam(info) != 0;
}

bool ConfConfigAdaptor::IsEqualOEMInfo(const tagOEMInfoObj* object) {
  OEMInfo info;
  // The answer can be ignored because a non-null record makes it true. For a nil object the
  // comparison is made with an unfilled OEMInfo.
  octocpp_oemInfo_cppPointer(object, &info);
  return confConfig->IsEqualOEMInfo(info);
}
