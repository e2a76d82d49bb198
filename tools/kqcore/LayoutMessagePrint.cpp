#include "tools/kqcore/LayoutMessagePrint.h"

#include <cstdio>
#include <string>

#include "windows/client/meetingcore/LayoutProtocol.h"
#include "windows/client/meetingcore/MeetingCoreUtil.h"

namespace {

using namespace meetingcore;

std::string LayoutText(const std::wstring& text) {
  std::string out;
  WStringToUtf8(text, &out);
  return out;
}

void PrintLayout(const MeetingLayoutInfo& layout) {
  std::printf("layout user=%d form=%d validfull=%u screens %zu\n", layout.nUser, layout.nForm,
              unsigned(layout.bValidFullMode), layout.mapScreen.size());
  for (const auto& [id, screen] : layout.mapScreen) {
    std::printf("screen %u mode=%d full=%zu dataactive=%d videos:", unsigned(id), screen.nLayoutMode,
                screen.vecFullArea.size(), screen.area1.nUserData);
    for (const LayoutItem& item : screen.area2.lsItem)
      if (item.nType == kLayoutVideoType) std::printf(" %d/%d@%u", item.nData, item.nUserData, unsigned(item.bPos));
    std::printf("\n");
  }
}

void PrintPolling(const VideoPollingParam& p) {
  std::printf("polling %u \"%s\" status=%u screen=%u window=%u interval=%us users:", unsigned(p.bPollingID),
              LayoutText(p.strName).c_str(), unsigned(p.bStatus), unsigned(p.bScreen), unsigned(p.bWindow), p.dwInterval);
  for (uint32_t user : p.lsUserID) std::printf(" %u", user);
  std::printf("\n");
}

template <class T>
const T* AsLayoutMsg(const SessionMsg& message) {
  return dynamic_cast<const T*>(&message);
}

}  // namespace

bool PrintLayoutMessage(const SessionMsg& message) {
  if (auto* m = AsLayoutMsg<WndStateMsg>(message)) {
    PrintLayout(m->data);
    return true;
  }
  if (auto* m = AsLayoutMsg<TellWndStateMsg>(message)) {
    const auto& [layout, extension, follow] = m->data;
    std::printf("told layout extension=%d follow=%d\n", extension, follow);
    PrintLayout(layout);
    return true;
  }
  if (auto* m = AsLayoutMsg<VideoPollingStateMsg>(message)) {
    const VideoPollingState& s = m->data;
    std::printf("polling %u operation=%d screen=%u window=%u interval=%us current=%u next=%u\n",
                unsigned(s.bPollingID), s.nOperation, unsigned(s.bScreen), unsigned(s.bWindow), s.dwInterval,
                s.dwCurUserID, s.dwNextUserID);
    return true;
  }
  if (auto* m = AsLayoutMsg<VideoPollingListMsg>(message)) {
    const auto& [end, pollings] = m->data;
    std::printf("pollings %zu end=%d\n", pollings.size(), end);
    for (const VideoPollingParam& p : pollings) PrintPolling(p);
    return true;
  }
  if (auto* m = AsLayoutMsg<RecvVideoListMsg>(message)) {
    std::printf("received videos %zu\n", m->data.size());
    for (const RecvVideo& v : m->data)
      std::printf("video user=%u screen=%u pos=%u channel=%u received=%d\n", v.dwUserID, unsigned(v.bScreenID),
                  unsigned(v.bPos), unsigned(v.bChannel), v.bRecv ? 1 : 0);
    return true;
  }
  return false;
}
