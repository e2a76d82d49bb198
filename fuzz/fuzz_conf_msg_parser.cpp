// Feeds arbitrary bodies to the conference command reader, with a callback that reads
// every record it is handed. The first byte picks stored or compressed packing, so the
// fuzzer reaches the XML reading past zlib as well.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "clientcommon/meetingcore/CVoteInfo.h"
#include "clientcommon/meetingcore/ConfMsgParser.h"
#include "clientcommon/meetingcore/DeviceParams.h"
#include "clientcommon/meetingcore/WndStateInfo.h"

namespace {

// The handlers below add what they read into this sum so that each read has a use. The total is
// not checked, and wrapping round does no harm.
size_t g_sink = 0;

struct TouchingCallback final : IConfEventCallback {
  void OnEntranceConfigRep(const char* type, const char* version, const char* address,
                           const EntranceConfigInfo& info) override {
    // Only version is walked, up to its terminator, so it must be non-null and zero-terminated;
    // type and address are merely tested for null.
    g_sink += (type ? 1 : 0) + std::char_traits<char>::length(version) + (address ? 1 : 0);
    for (const auto& entry : info.lsResolve) g_sink += entry.second.size();
  }
  void OnFrontUserLoginRep(int32_t, const FrontUserLoginInfo& info) override { g_sink += info.strLocalNodeID.size(); }
  void OnFrontRoomListRep(int32_t, const std::vector<RoomInfo>& rooms, bool) override {
    for (const RoomInfo& room : rooms) g_sink += room.strRoomName.size();
  }
  void OnFrontRoomLoginRep(int32_t, const RoomInfo& room) override { g_sink += room.lsService.size(); }
  void OnLoginRep(int32_t, const std::vector<DeptNodeInfo>& nodes, const std::vector<DeptNodeInfo>& depts,
                  const RoomInfo& room, const RoomConfig&, const RoomUserInfo& user, const RoomAVSetting& av,
                  const RoomServiceInfo& services) override {
    g_sink += nodes.size() + depts.size() + room.strRoomName.size() + user.strNickName.size() +
              size_t(av.nVideoWidth) + services.strVersion.size();
  }
  void OnWndState(const std::vector<WndStateInfo>& screens, uint8_t valid, uint8_t) override {
    // The valid byte is added once per screen, so an empty list adds nothing: two screens with
    // valid 3 add 6 besides their list sizes.
    for (const WndStateInfo& s : screens) g_sink += s.fullArea.lsID.size() + s.splitArea.lsBlock.size() + valid;
  }
  void OnTellWndState(const std::vector<WndStateInfo>& screens) override {
    for (const WndStateInfo& s : screens) g_sink += s.tabArea.lsBlock.size() + size_t(s.nLayoutMode);
  }
  void OnStartVote(uint32_t, const CVoteInfo& vote) override {
    for (const CVoteItem& item : vote.lsItem) g_sink += item.strContent.size() + item.lsOption.size();
  }
  void OnBrdVoteResult(uint32_t, const CVoteInfo& vote) override { g_sink += vote.strName.size(); }
  void OnAudioParamRep(uint32_t, uint32_t, const RemoteAudioParam& p) override {
    for (const std::wstring& name : p.lsPlayDevice) g_sink += name.size();
  }
  void OnVideoParamRep(uint32_t, uint32_t, const RemoteVideoCapability& c) override {
    for (const RemoteCaptureDevice& d : c.lsCapDevice) g_sink += d.strCapDevice.size() + d.lsVideoInput.size();
  }
  void OnCameraParamRep(uint32_t, uint32_t, const std::vector<RemoteCameraParam>& params) override {
    for (const RemoteCameraParam& p : params) g_sink += p.strName.size();
  }
  void OnVideoPolling(const std::vector<VideoPollingInfo>& polls) override {
    for (const VideoPollingInfo& p : polls) g_sink += p.lsUserID.size();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Made on the first input and kept for the life of the process, so anything the parser holds
  // between messages carries over to the next input.
  static ConfMsgParser* parser = new ConfMsgParser;
  static TouchingCallback callback;
  // Without a first byte there is nothing to pick the packing, and size - 1 below would wrap
  // round.
  if (size < 1) return 0;
  std::vector<uint8_t> body;
  if (data[0] & 1) {
    // compress reads packed as the room it has and overwrites it with the length written, so it
    // starts at the worst case. The extra byte in body is for the packing mark in front.
    uLongf packed = compressBound(uLong(size - 1));
    body.resize(packed + 1);
    if (compress(body.data() + 1, &packed, data + 1, uLong(size - 1)) != Z_OK) return 0;
    body[0] = 1;
    // Cuts the unused room off, so the parser gets the true length. With a bound of 113 and 20
    // bytes written, the body shrinks from 114 to 21.
    body.resize(packed + 1);
  } else {
    body.assign(data, data + size);
    // The copy still starts with the picking byte, which may be any even value; an input starting
    // with 2 must go in marked 0.
    body[0] = 0;
  }
  parser->ProcessMsg(1, body.data(), uint32_t(body.size()), &callback);
  return 0;
}
