#pragma once
// Audio, video and camera parameters, local and of another participant, between the
// core's records and the settings objects. Every number keeps its width; device names
// are wide texts. A nil object answers false and writes nothing. Main thread only.
#include "clientcommon/meetingcore/DeviceParams.h"
#include "ui/foundation/models/RemoteParamObjects.h"

bool VideoParamToVideoParamObj(const VideoParam& param, VideoParamObj* object);
bool VideoParamObjToVideoParam(const VideoParamObj* object, VideoParam& param);
bool AudioParamToAudioParamObj(const AudioParam& param, AudioParamObj* object);
bool AudioParamObjToAudioParam(const AudioParamObj* object, AudioParam& param);
// False, with the device lists left alone, when the object has no param.
bool RemoteAudioParamToRemoteAudioParamObj(const RemoteAudioParam& param, RemoteAudioParamObj* object);
// The object gets a new camera list, one entry per device with one string per input.
bool RemoteVideoParamToRemoteVideoParamObj(const RemoteVideoCapability& param, RemoteVideoParamObj* object);
bool CameraParamObjToCameraParam(const CameraParamObj* object, CameraParam& param);
