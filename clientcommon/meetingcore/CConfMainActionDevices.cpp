// The meeting room's remote device parameters: answering another participant's
// requests for the local audio, video and camera settings from the stored parameters
// and the device names, and handing its changes to the window.
#include <algorithm>
#include <cwchar>
#include <string>

#include "clientcommon/meetingcore/CConfMainAction.h"
#include "clientcommon/meetingcore/CConfMsgProcessor.h"
#include "clientcommon/meetingcore/ConfRecords.h"
#include "clientcommon/meetingcore/CoreLog.h"
#include "clientcommon/meetingcore/DeviceParams.h"
#include "clientcommon/meetingcore/IConfDataContainer.h"
#include "clientcommon/meetingcore/IUserManager.h"
#include "clientcommon/meetingcore/RoomDevices.h"
#include "clientcommon/meetingcore/VideoParamUtil.h"

namespace {

// Other participants read and change the local audio, video and camera settings through these
// handlers. A read passes MayAskDeviceParams and is answered from the container's stored
// parameters and the device names; a change passes MayChangeDeviceParams, is corrected or
// range-checked, and is then applied. Audio and video changes also need the consent of m_notify,
// camera changes do not. OnVideoParamReq records for each requester whether it understands the SVC
// settings, and OnSetVideoParam reads that flag when a change from the same participant arrives.
IConfDataContainer* DeviceContainer() { return IConfDataContainer::GetInstance(); }

constexpr char kSvcSwitch[] = "sonvix.video.svc2.onoff";
constexpr uint8_t kAdministratorRight = 3;
// Bit of a video request's support settings: the requester understands the settings
// that only a layered (SVC) encoder keeps.
constexpr uint32_t kSupportsSvcSettings = 4;
// System message: the requester cannot change these settings on this participant.
constexpr uint32_t kSysMsgSettingsUnsupported = 6;
// Encoder ids from 8 up are not offered here; 6 is the default encoder.
constexpr int32_t kFirstUnknownAudioEncoder = 8;
constexpr int32_t kDefaultAudioEncoder = 6;
// The videoModal that video replies carry; entries stored with another value are converted to it
// in OnVideoParamReq.
constexpr int32_t kRemoteVideoModal = 3;
// Limit for choosing nEncoderMode in a converted entry: 127999 gives mode 2, 128000 gives mode 1.
constexpr int32_t kLowBitrate = 128000;

// A device name written into a buffer of kDeviceNameChars wide characters; empty when
// the device does not answer.
template <typename Device>
std::wstring DeviceName(Device* device, bool (*info)(Device*, int32_t, wchar_t*), int32_t index) {
  wchar_t name[kDeviceNameChars] = {};
  if (!device || !info(device, index, name)) return std::wstring();
  // A name that fills the whole buffer would have no terminator, and the conversion to
  // std::wstring would read past the end.
  name[kDeviceNameChars - 1] = L'\0';
  return name;
}

// The position in the list is the device index, so a device that does not answer still takes its
// place as an empty string. With three devices of which index 1 fails, the result is name, empty,
// name. A null device or a count of zero gives an empty list.
template <typename Device>
std::vector<std::wstring> DeviceNames(Device* device, int32_t (Device::*count)(),
                                      bool (*info)(Device*, int32_t, wchar_t*)) {
  std::vector<std::wstring> names;
  if (!device) return names;
  const int32_t n = (device->*count)();
  for (int32_t i = 0; i < n; ++i) names.push_back(DeviceName(device, info, i));
  return names;
}

}  // namespace

// The sender is looked up before the local id is compared, so even the local participant must be
// in the table. True also means that Users() found a table and therefore that the container
// exists, which the callers rely on when they use it.
bool CConfMainAction::MayAskDeviceParams(uint32_t srcUserId, const char* message) const {
  RoomUserInfo sender;
  if (!Users() || !Users()->GetUser(srcUserId, &sender)) {
    meetingcore::CoreLog("%s from user %u, who is not in the room: not answered.\n", message, srcUserId);
    return false;
  }
  // The device names and settings are the owner's: only the owner and a member who may
  // change them (the chair's remote settings) read them.
  if (srcUserId == Users()->GetLocalUserID() || sender.bUserRight == kAdministratorRight || sender.bManager)
    return true;
  meetingcore::CoreLog("%s from user %u without the right to read devices (right %u): not answered.\n", message,
                       srcUserId, unsigned(sender.bUserRight));
  return false;
}

// Stricter than MayAskDeviceParams: being the local participant is not enough, the sender needs
// right 3 or the manager flag. Here too, true means that the container exists.
bool CConfMainAction::MayChangeDeviceParams(uint32_t srcUserId, const char* message) const {
  RoomUserInfo sender;
  if (!Users() || !Users()->GetUser(srcUserId, &sender)) {
    meetingcore::CoreLog("%s from user %u, who is not in the room: dropped.\n", message, srcUserId);
    return false;
  }
  if (sender.bUserRight == kAdministratorRight || sender.bManager) return true;
  meetingcore::CoreLog("%s from user %u without the right to change devices (right %u): dropped.\n", message,
                       srcUserId, unsigned(sender.bUserRight));
  return false;
}

void CConfMainAction::OnAudioParamReq(uint32_t srcUserId, uint32_t dstUserId) {
  IConfDataContainer* container = DeviceContainer();
  if (!MayAskDeviceParams(srcUserId, "OnAudioParamReq")) return;
  IAudioDevice* audio = container->GetAudioDevice();
  // Without an audio device no reply is sent at all, whereas OnVideoParamReq answers even without
  // a camera.
  if (!audio) return;
  RemoteAudioParam reply;
  container->ReadAudioParam(&reply.param);
  reply.lsCapDevice = DeviceNames(audio, &IAudioDevice::GetCapDevicesCount, &CapDeviceName);
  reply.lsPlayDevice = DeviceNames(audio, &IAudioDevice::GetPlayDevicesCount, &PlayDeviceName);
  // The ids are swapped for the reply: the destination of the request becomes its sender.
  container->GetConfMsgProcessor()->WriteAudioParamRep(dstUserId, srcUserId, reply);
}

void CConfMainAction::OnSetAudioParam(uint32_t srcUserId, uint32_t /*dstUserId*/, const RemoteAudioParam& param) {
  if (!MayChangeDeviceParams(srcUserId, "OnSetAudioParam")) return;
  RemoteAudioParam change = param;
  // Corrected on the copy before anyone sees it, so m_notify and ApplyAudioParam get the same id:
  // 9 becomes 6, while 7 stays 7.
  if (change.param.nEncoderID >= kFirstUnknownAudioEncoder) change.param.nEncoderID = kDefaultAudioEncoder;
  // m_notify decides. When none is set or it returns false, the change is not applied.
  if (m_notify && m_notify->OnSetAudioParamByRemote(srcUserId, &change))
    DeviceContainer()->ApplyAudioParam(change.param, srcUserId);
}

void CConfMainAction::OnVideoParamReq(uint32_t srcUserId, uint32_t dstUserId, uint32_t supportFlags) {
  IConfDataContainer* container = DeviceContainer();
  if (!MayAskDeviceParams(srcUserId, "OnVideoParamReq")) return;
  ClientConfig config;
  container->GetClientConfig(&config);
  // Kept for this requester until OnSetVideoParam reads it or OnUserLeave removes it. Flags of 6
  // contain bit 4 and store 1; flags of 3 store 0.
  container->SetVideoSupportFlag(srcUserId, (supportFlags & kSupportsSvcSettings) ? 1 : 0);

  RemoteVideoCapability reply;
  reply.bEnableSVC = container->GetConfigCenterBool(kSvcSwitch, false) ? 1 : 0;
  IVideoDevice* camera0 = container->GetVideoDevice(0);
  // Without camera 0 the reply still goes out, with the SVC switch and an empty device list.
  if (camera0) {
    reply.nMaxVideoWidth = int32_t(config.config.dwVideoWidth);
    reply.nMaxVideoHeight = int32_t(config.config.dwVideoHeight);
    // In vertical mode a configured 1280 by 720 is reported as 720 by 1280. OnSetVideoParam swaps
    // the size back when a change arrives.
    if (config.bCameraVerticalMode) std::swap(reply.nMaxVideoWidth, reply.nMaxVideoHeight);
    reply.nMaxQulity = 100;
    reply.nMaxBitRate = int32_t(config.config.dwVideoBitrate);
    reply.nMaxFrameRate = int32_t(config.config.dwVideoFrameRate);
    NetworkParam network;
    container->GetLoginNetworkParamFromCache(&network);
    reply.bEnableQos = int8_t(network.bEnableQos);
    reply.nIndexCur = config.config.bEnableMultiVideo ? -1 : 0;

    // The loop index serves both as device index and as index of the stored parameters, so devices
    // beyond MAX_VIDEOCHANNEL_COUNT are left out. Camera 0 supplies the count and the names for
    // all of them.
    const int32_t count = std::min<int32_t>(camera0->GetCapDevicesCount(), MAX_VIDEOCHANNEL_COUNT);
    meetingcore::CoreLog("OnVideoParamReq, Device Count = %d.\n", count);
    for (int32_t i = 0; i < count; ++i) {
      RemoteCaptureDevice item;
      item.strCapDevice = DeviceName(camera0, &CameraName, i);
      container->ReadVideoParam(&item.param, uint8_t(i));
      VideoParamUtil::CorrectVideoParamByOrientation(&item.param, false);
      // Inputs are listed only where the parameters stored under i point at device i. If those
      // under 1 point at device 0, entry 1 goes out without inputs.
      if (item.param.nCapDevIndex == i) {
        IVideoDevice* camera = i == 0 ? camera0 : container->GetVideoDevice(i);
        item.lsVideoInput =
            DeviceNames(camera, &IVideoDevice::GetVideoInputCount, &VideoInputName);
      }
      // Must follow the comparison above, which needs the stored index; from here on the entry
      // carries its own position.
      item.param.nCapDevIndex = i;
      // Entries with another modal get their encoder mode from the bitrate: 64000 gives 2, 512000
      // gives 1. Those already in the remote modal keep the stored mode.
      if (item.param.videoModal != kRemoteVideoModal) {
        item.param.videoModal = kRemoteVideoModal;
        item.param.nEncoderMode = item.param.nBitrate < kLowBitrate ? 2 : 1;
      }
      reply.lsCapDevice.push_back(std::move(item));
    }
  }
  container->GetConfMsgProcessor()->WriteVideoParamRep(dstUserId, srcUserId, reply);
}

void CConfMainAction::OnSetVideoParam(uint32_t srcUserId, uint32_t /*dstUserId*/, uint8_t enableQos,
                                      const VideoParam& param) {
  IConfDataContainer* container = DeviceContainer();
  if (!MayChangeDeviceParams(srcUserId, "OnSetVideoParam")) return;
  NetworkParam network;
  container->GetLoginNetworkParamFromCache(&network);
  // Settled apart from the camera part: a changed value is stored and applied even if the camera
  // change is dropped or refused below. An equal value is skipped, so the network settings are not
  // applied again for nothing.
  if (network.bEnableQos != enableQos) {
    network.bEnableQos = enableQos;
    container->SetNetworkParam(network);
    container->ApplyNetParam(network);
  }

  // The camera index comes from the sender: one outside the stored cameras would read
  // one camera's settings and store the change on another (or none).
  if (param.nCapDevIndex < 0 || param.nCapDevIndex >= MAX_VIDEOCHANNEL_COUNT) {
    meetingcore::CoreLog("OnSetVideoParam from user %u for camera %d, which is not kept: dropped.\n", srcUserId,
                         param.nCapDevIndex);
    return;
  }
  VideoParam change = param;
  VideoParamUtil::CorrectVideoParamByWidth(&change);
  ClientConfig config;
  container->GetClientConfig(&config);
  // The counterpart of the swap in OnVideoParamReq: in vertical mode 720 by 1280 becomes 1280 by
  // 720 again.
  if (config.bCameraVerticalMode) std::swap(change.nWidth, change.nHeigth);

  VideoParam stored;
  // The range check above has to come before this cast, since an index of 256 would turn into 0
  // and read the wrong camera.
  container->ReadVideoParam(&stored, uint8_t(change.nCapDevIndex));
  // The flip sent by the other side is ignored; the local setting stays.
  change.bHFlip = stored.bHFlip;

  const bool allow = container->GetVideoSupportFlag(srcUserId);
  const bool enableSvc = container->GetConfigCenterBool(kSvcSwitch, false);
  meetingcore::CoreLog("%s(), allow=%d, enableSVC=%d.\n", "OnSetVideoParam", int(allow), int(enableSvc));
  // With SVC on here and a requester that did not declare support, the encoder settings go back to
  // the stored ones and the requester is told. The rest of the change still proceeds. This follows
  // the swap because the stored size must not be swapped.
  if (!allow && enableSvc) {
    container->GetConfMsgProcessor()->WriteSysMsg(srcUserId, kSysMsgSettingsUnsupported);
    change.nWidth = stored.nWidth;
    change.nHeigth = stored.nHeigth;
    change.nBitrate = stored.nBitrate;
    change.nFrameRate = stored.nFrameRate;
    change.bDenoise = stored.bDenoise;
  }
  if (m_notify && m_notify->OnSetVideoParamByRemote(srcUserId, &change)) container->SetVideoParam(change, srcUserId);
}

void CConfMainAction::OnCameraParamReq(uint32_t srcUserId, uint32_t /*dstUserId*/) {
  IConfDataContainer* container = DeviceContainer();
  if (!MayAskDeviceParams(srcUserId, "OnCameraParamReq")) return;
  IVideoDevice* camera0 = container->GetVideoDevice(0);
  const int32_t count = std::min<int32_t>(container->GetVideoDeviceCount(), MAX_VIDEOCHANNEL_COUNT);
  if (count <= 0 || !camera0) return;
  std::vector<RemoteCameraParam> reply;
  for (int32_t i = 0; i < count; ++i) {
    RemoteCameraParam item;
    // The id is the index that OnSetCameraParam takes back, while the name belongs to the device
    // its stored parameters point at. If those under 1 point at device 2, the entry has id 1 and
    // the name of device 2.
    item.dwMediaID = uint32_t(i);
    VideoParam video;
    container->ReadVideoParam(&video, uint8_t(i));
    item.strName = DeviceName(camera0, &CameraName, video.nCapDevIndex);
    container->ReadCameraParam(&item.param, uint8_t(i));
    reply.push_back(std::move(item));
  }
  container->GetConfMsgProcessor()->WriteCameraParamRep(Users()->GetLocalUserID(), srcUserId, reply);
}

void CConfMainAction::OnSetCameraParam(uint32_t srcUserId, uint32_t /*dstUserId*/, const RemoteCameraParam& param) {
  if (!MayChangeDeviceParams(srcUserId, "OnSetCameraParam")) return;
  // The index comes from the sender: only a camera this client has may be changed.
  IConfDataContainer* container = DeviceContainer();
  const int32_t cameras = std::min<int32_t>(container->GetVideoDeviceCount(), MAX_VIDEOCHANNEL_COUNT);
  // The id is unsigned, so one comparison covers the range: with 2 cameras, 0 and 1 pass. A
  // negative count is raised to 0, which drops any id; cast directly, -1 would become 4294967295
  // and let nearly all through.
  if (param.dwMediaID >= uint32_t(std::max(cameras, 0))) {
    meetingcore::CoreLog("OnSetCameraParam from user %u for camera %u of %d: dropped.\n", srcUserId, param.dwMediaID,
                         cameras);
    return;
  }
  // Applied at once, without asking m_notify as the audio and video changes do.
  container->ApplyCameraParam(param.param, int32_t(param.dwMediaID));
}

void CConfMainAction::OnAVMixOSDParam(const ::AVMixOSDParam& osd) {
  DeviceContainer()->WriteAVMixOSDParam(osd);
  if (m_notify) m_notify->OnAVMixOSDParam(&osd);
}
