#include "tools/kqcore/DecodeCommand.h"

#include <tinyxml.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "tools/kqcore/LayoutMessagePrint.h"
#include "tools/kqcore/RoomMessagePrint.h"
#include "windows/client/meetingcore/MeetingCoreUtil.h"
#include "windows/client/meetingcore/ServerMsgProcessor.h"
#include "windows/client/meetingcore/SessionEventProcess.h"
#include "windows/client/meetingcore/UserMsgProtocol.h"

namespace {

std::string Narrow(const std::wstring& text) {
  std::string out;
  meetingcore::WStringToUtf8(text, &out);
  return out;
}

void PrintVote(const meetingcore::VoteInfo& vote) {
  std::printf("vote %u \"%s\" users=%u voted=%u gaveup=%u items %zu\n", vote.dwID, Narrow(vote.strName).c_str(),
              vote.dwUserCount, vote.dwVotedCount, vote.dwGiveUpCount, vote.vecItem.size());
  for (const meetingcore::VoteItem& item : vote.vecItem) {
    std::printf("item %u \"%s\":", item.dwType, Narrow(item.strContent).c_str());
    for (const meetingcore::VoteOption& option : item.vecOption)
      std::printf(" \"%s\"=%u", Narrow(option.strText).c_str(), option.dwCount);
    std::printf("\n");
  }
}

std::string Guid(const GUID& guid) {
  std::wstring text;
  meetingcore::GuidToWString(guid, &text);
  return Narrow(text);
}

void PrintVideo(const meetingcore::VideoParam& p) {
  std::printf("%dx%d framerate=%d bitrate=%d encoder=%d device=%d\n", p.nWidth, p.nHeight, p.nFrameRate, p.nBitrate,
              p.nEncoderID, p.nCapDevId);
}

void PrintAudio(const meetingcore::AudioParam& p) {
  std::printf("capture=%d play=%d volume=%d/%d encoder=%d engine=%d\n", p.nCapDevId, p.nPlayDevId, p.nCapVolume,
              p.nPlayVolume, p.nEncoderID, p.nAudioEngine);
}

void PrintCamera(const meetingcore::RemotePTZCameraParam& c) {
  std::printf("camera \"%s\" media %u index %d type %d port %d baud %d address %d\n", Narrow(c.strName).c_str(),
              c.dwMediaID, c.nDevIndex, c.nType, c.nPort, c.nBaudRate, c.nAddrCode);
}

// A 6700's sub-message: the ones with values of their own in full, the others by type.
void PrintInner(const meetingcore::SessionMsg& inner) {
  using namespace meetingcore;
  if (PrintLayoutMessage(inner)) return;
  if (const auto* m = dynamic_cast<const VNCControlStateMsg*>(&inner)) {
    std::printf("state %u\n", unsigned(m->data));
    return;
  }
  if (const auto* m = dynamic_cast<const ControlCameraMsg*>(&inner)) {
    std::printf("camera command %u id %u\n", std::get<0>(m->data), unsigned(std::get<1>(m->data)));
    return;
  }
  if (const auto* m = dynamic_cast<const RecvFileStateMsg*>(&inner)) {
    std::wstring guid;
    GuidToWString(std::get<0>(m->data), &guid);
    std::printf("file %s state %u\n", Narrow(guid).c_str(), unsigned(std::get<1>(m->data)));
    return;
  }
  if (const auto* m = dynamic_cast<const VoteMsg*>(&inner)) {
    PrintVote(m->data);
    return;
  }
  if (const auto* m = dynamic_cast<const VoteIdMsg*>(&inner)) {
    std::printf("vote %u\n", m->data);
    return;
  }
  if (const auto* m = dynamic_cast<const VoteResultMsg*>(&inner)) {
    const auto& [id, giveUp, results] = m->data;
    std::printf("ballot %u giveup=%d results %zu\n", id, giveUp, results.size());
    for (const VoteItemResult& result : results) {
      std::printf("item %u:", result.dwItem);
      for (uint32_t option : result.lsOption) std::printf(" %u", option);
      std::printf("\n");
    }
    return;
  }
  if (const auto* m = dynamic_cast<const TransferUserMsg*>(&inner)) {
    std::printf("transfer user %u from %u to room %u code %u type %u\n", m->data.dwUserID, m->data.dwSrcUserID,
                m->data.dwRoomID, m->data.dwDstInviteCode, unsigned(m->data.bType));
    return;
  }
  if (const auto* m = dynamic_cast<const TransferUserResultMsg*>(&inner)) {
    std::printf("transfer result user %u code %d\n", std::get<0>(m->data), int32_t(std::get<1>(m->data)));
    return;
  }
  if (const auto* m = dynamic_cast<const SetVVDevMsg*>(&inner)) {
    std::printf("virtual video device %d\n", m->data);
    return;
  }
  if (const auto* m = dynamic_cast<const VideoParamReqMsg*>(&inner)) {
    std::printf("video parameters asked svc=%d\n", m->data ? 1 : 0);
    return;
  }
  if (const auto* m = dynamic_cast<const SetVideoParamMsg*>(&inner)) {
    std::printf("set video qos=%d ", m->data.nEnableQos);
    PrintVideo(m->data.param);
    return;
  }
  if (const auto* m = dynamic_cast<const SetAudioParamMsg*>(&inner)) {
    std::printf("set audio ");
    PrintAudio(m->data);
    return;
  }
  if (const auto* m = dynamic_cast<const AudioParamRepMsg*>(&inner)) {
    std::printf("audio ");
    PrintAudio(m->data.param);
    for (const std::wstring& name : m->data.lsPlayDevice) std::printf("play device \"%s\"\n", Narrow(name).c_str());
    for (const std::wstring& name : m->data.lsCapDevice) std::printf("capture device \"%s\"\n", Narrow(name).c_str());
    return;
  }
  if (const auto* m = dynamic_cast<const VideoParamRepMsg*>(&inner)) {
    const RemoteVideoParam& p = m->data;
    std::printf("video max %dx%d bitrate=%d framerate=%d qos=%d svc=%d devices %zu\n", p.nMaxVideoWidth,
                p.nMaxVideoHeight, p.nMaxBitRate, p.nMaxFrameRate, p.nEnableQos, p.nEnableSVC, p.lsDevice.size());
    for (const RemoteVideoDevice& device : p.lsDevice) {
      std::printf("device \"%s\" inputs %zu ", Narrow(device.strCapDevice).c_str(), device.lsInput.size());
      PrintVideo(device.param);
    }
    return;
  }
  if (const auto* m = dynamic_cast<const CameraParamRepMsg*>(&inner)) {
    std::printf("cameras %zu\n", m->data.size());
    for (const RemotePTZCameraParam& camera : m->data) PrintCamera(camera);
    return;
  }
  if (const auto* m = dynamic_cast<const SetCameraParamMsg*>(&inner)) {
    PrintCamera(m->data);
    return;
  }
  if (const auto* m = dynamic_cast<const StartQuickRollCallMsg*>(&inner)) {
    std::printf("roll call %s duration %u\n", Guid(std::get<0>(m->data)).c_str(), std::get<1>(m->data));
    return;
  }
  if (const auto* m = dynamic_cast<const StartManualRollCallMsg*>(&inner)) {
    std::printf("manual roll call %s type %d\n", Guid(std::get<0>(m->data)).c_str(), int32_t(std::get<1>(m->data)));
    return;
  }
  if (const auto* m = dynamic_cast<const RollCallGuidMsg*>(&inner)) {
    std::printf("roll call %s\n", Guid(m->data).c_str());
    return;
  }
  std::printf("message %s\n", typeid(inner).name());
}

// Prints the messages this tool knows; the others by their record type.
void PrintMessage(uint16_t id, const meetingcore::SessionMsg& message) {
  if (PrintRoomMessage(id, message)) return;
  if (PrintLayoutMessage(message)) return;
  if (const auto* user = dynamic_cast<const meetingcore::UserMsg*>(&message)) {
    const auto& [subId, src, dst, inner] = user->data;
    std::printf("user message %u from %d to %d\n", subId, int32_t(src), int32_t(dst));
    if (inner)
      PrintInner(*inner);
    else
      std::printf("no inner message\n");
    return;
  }
  if (const auto* table = dynamic_cast<const meetingcore::RoleTableMsg*>(&message)) {
    const auto& [roles, permissions] = table->data;
    std::printf("roles %zu\n", roles ? roles->size() : 0);
    if (roles)
      for (const meetingcore::RoleInfo& role : *roles) {
        std::printf("role %s:", Narrow(role.strRoleCode).c_str());
        for (const std::wstring& name : role.setPermission) std::printf(" %s", Narrow(name).c_str());
        std::printf("\n");
      }
    std::printf("permissions %zu\n", permissions ? permissions->size() : 0);
    if (permissions)
      for (const auto& [name, info] : *permissions)
        std::printf("permission %s parent=%s\n", Narrow(name).c_str(),
                    info.strParentCode.empty() ? "-" : Narrow(info.strParentCode).c_str());
    return;
  }
  std::printf("message %s\n", typeid(message).name());
}

}  // namespace

int RunDecode(const char* path, const char* server) {
  std::unique_ptr<meetingcore::ISessionEventProcess> process;
  if (!server || std::strcmp(server, "meeting") == 0)
    process = std::make_unique<meetingcore::MeetingServerEventProcess>();
  else if (std::strcmp(server, "front") == 0)
    process = std::make_unique<meetingcore::FrontServerEventProcess>();
  else if (std::strcmp(server, "entrance") == 0)
    process = std::make_unique<meetingcore::EntranceServerEventProcess>();
  else {
    std::fprintf(stderr, "kqcore decode: unknown server %s (entrance, front or meeting)\n", server);
    return 2;
  }
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    std::fprintf(stderr, "kqcore decode: cannot read %s\n", path);
    return 1;
  }
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // As a stored body: the receive road from the flag byte on.
  std::vector<uint8_t> body(1 + text.size(), 0);
  std::memcpy(body.data() + 1, text.data(), text.size());
  meetingcore::ServerMsgProcessor processor(process.release());
  processor.InitReceiver();
  TiXmlElement cmd("cmd");
  if (!processor.ProcessSessionData(body.data(), uint32_t(body.size()), &cmd)) {
    std::fprintf(stderr, "kqcore decode: %s is not a command\n", path);
    return 1;
  }
  meetingcore::SessionData record;
  const bool posted = processor.EventProcess()->Process(&cmd, &record);
  std::printf("command %u\n", unsigned(record.commandId));
  if (!posted)
    std::printf("dropped\n");
  else if (!record.message)
    std::printf("no message\n");
  else
    PrintMessage(uint16_t(record.commandId), *record.message);
  return 0;
}
