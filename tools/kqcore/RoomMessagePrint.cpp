/*
 * Turns one decoded session message into readable lines on standard output. PrintRoomMessage picks
 * a case by command number, and the case checks through As that the object has the record type
 * this number calls for before it touches the data. A mismatch or an unlisted number gives false
 * with nothing printed. Small helpers share the work of turning wide text into UTF-8, masks into
 * names, and users or product functions into a line each. No state is kept between calls, so
 * messages may come in any order.
 */
#include "tools/kqcore/RoomMessagePrint.h"

#include <cstdio>
#include <string>

#include "tools/kqcore/LayoutMessagePrint.h"
#include "windows/client/meetingcore/MeetingCoreUtil.h"
#include "windows/client/meetingcore/ParticipantProtocol.h"
#include "windows/client/meetingcore/RoomStateProtocol.h"

namespace {

using namespace meetingcore;

// Returns by value so that callers can write N(x).c_str() inside a printf argument list: the
// temporary string lives until the whole statement ends, after printf has returned. A pointer kept
// beyond that statement would dangle.
std::string N(const std::wstring& text) {
  std::string out;
  WStringToUtf8(text, &out);
  return out;
}

// Pairs a bit with the word printed for it. A table lists only the bits that have a name, so gaps
// are allowed.
struct MaskName {
  uint32_t bit;
  const char* name;
};

// 0x80, 0x100 and 0x200 have no entry here; a room mask holding only those is printed as "-"
// beside its hex value.
constexpr MaskName kRoomBits[] = {{0x1, "Lock"},
                                  {0x2, "Mode"},
                                  {0x4, "EnableChatMsgCheck"},
                                  {0x8, "EnableSendFile"},
                                  {0x10, "EnableKeepVideo"},
                                  {0x20, "EnableVoiceMotivation"},
                                  {0x40, "H323VideoMode"},
                                  {0x400, "EnableAssistUser"},
                                  {0x800, "ServerRecordStatus"},
                                  {0x1000, "EnableForceOperateUserAV"}};
// 0x800 and 0x1000 have no entry. The bit values overlap those of kRoomBits with other meanings,
// so a mask must be decoded with the table of its own message.
constexpr MaskName kUserBits[] = {{0x1, "DataState"},        {0x2, "VNCState"},       {0x4, "VNCAudioID"},
                                  {0x8, "MediaShare"},       {0x10, "AudioOutMute"},  {0x20, "PrivateTalk"},
                                  {0x40, "Audio"},           {0x80, "Video"},         {0x100, "ManagerState"},
                                  {0x200, "GroupState"},     {0x400, "Info"},         {0x2000, "DataSharerState"},
                                  {0x4000, "LanCode"},       {0x8000, "RecordState"}, {0x10000, "SpeakerState"}};
constexpr MaskName kAVRightBits[] = {{0x40, "Audio"}, {0x80, "Video"}};

// Taking the table as an array reference lets the compiler deduce its length, so entries can be
// added without a count to update. Inside this template N is that length and hides the text
// function N. Names come out in table order: 0x41 with kRoomBits matches 0x1 and 0x40 and gives
// "Lock|H323VideoMode".
template <size_t N>
std::string MaskNames(uint32_t mask, const MaskName (&names)[N]) {
  std::string text;
  // The explicit std::string matters: the separator and the name are both character pointers, and
  // two pointers cannot be added.
  for (const MaskName& name : names)
    if (mask & name.bit) text += (text.empty() ? "" : "|") + std::string(name.name);
  // Bits without a name are dropped silently, which is why the callers print the raw mask in hex
  // as well.
  return text.empty() ? "-" : text;
}

// The list argument is the leading word that tells which list the user came from. Only the number
// of video channels is shown, not the channels.
void PrintUser(const char* list, const RoomUserInfo& user) {
  std::printf("%s user %u name=%s display=%s terminal=%d seats=%u audio=%u videos=%zu\n", list, user.dwUserID,
              N(user.strName).c_str(), N(user.detail.strDisplayName).c_str(), user.nTerminalType,
              user.detail.dwSeatList, unsigned(user.audioChannel.bHasAudio), user.mapVideoChannel.size());
}

// The pointer form of dynamic_cast gives null on another type instead of throwing, so the if in
// each case doubles as the type check.
template <class T>
const T* As(const SessionMsg& message) {
  return dynamic_cast<const T*>(&message);
}

// Prints the count first, so an empty map still leaves a line. An empty parent becomes "-" to keep
// a value after "parent=".
void PrintFunctions(const ProductFunctionMap& functions) {
  std::printf("functions %zu\n", functions.size());
  for (const auto& [name, function] : functions)
    std::printf("function %s enabled=%d parent=%s attributes=%zu\n", N(name).c_str(), function.nEnabled,
                function.strParent.empty() ? "-" : N(function.strParent).c_str(), function.mapAttribute.size());
}

}  // namespace

// The command number and the record type must agree. The type alone would not do, since some
// commands share one record type.
bool PrintRoomMessage(uint16_t id, const SessionMsg& message) {
  switch (id) {
    case 6602:
      if (auto* m = As<UserEnterMsg>(message)) {
        // The names bind by position, so their order must follow the order of the elements in the
        // record.
        const auto& [users, sixes, permissions] = m->data;
        std::printf("users %zu, terminals of type 6: %zu, with permissions: %zu\n", users.size(), sixes.size(),
                    permissions.size());
        for (const RoomUserInfo& user : users) PrintUser("entered", user);
        // The "(6)" is the only thing in the line that tells these users from those of the first
        // list.
        for (const RoomUserInfo& user : sixes) PrintUser("entered (6)", user);
        return true;
      }
      return false;
    case 6603:
      if (auto* m = As<OfflineUsersMsg>(message)) {
        std::printf("offline users %zu\n", m->data.size());
        for (const RoomUserInfo& user : m->data) PrintUser("offline", user);
        return true;
      }
      return false;
    case 6604:
      if (auto* m = As<KnockUserMsg>(message)) {
        const auto& [user, display, nick, online] = m->data;
        std::printf("knock user=%u display=%s nick=%s online=%d\n", user, N(display).c_str(), N(nick).c_str(), online);
        return true;
      }
      return false;
    // These three commands carry the same single number, so the type check cannot tell them apart;
    // the id chooses the wording below.
    case 6605:
    case 6614:
    case 6637:
      if (auto* m = As<SessionMsgSingleData<uint32_t>>(message)) {
        std::printf("%s %u\n", id == 6605 ? "left user" : id == 6614 ? "mute all by" : "server record error",
                    m->data);
        return true;
      }
      return false;
    case 6606:
      if (auto* m = As<UserKickedMsg>(message)) {
        // The record holds the two numbers the other way round from the printed line: element 1 is
        // the kicked user, element 0 the one after "by=".
        std::printf("kicked user=%u by=%u\n", std::get<1>(m->data), std::get<0>(m->data));
        return true;
      }
      return false;
    case 6607:
      if (auto* m = As<CloseRoomMsg>(message)) {
        std::printf("room closed reason=%d\n", std::get<0>(m->data));
        return true;
      }
      return false;
    case 6608:
      if (auto* m = As<UserAVInfoMsg>(message)) {
        const auto& [user, hasAudio, audio, hasVideo, videos, defDev] = m->data;
        std::printf("devices user=%u audio=%d", user, hasAudio);
        // One output line is built from up to three calls, and only the last ends it. The audio
        // details are left out when the flag is not set.
        if (hasAudio) std::printf(" (id=%u op=%u name=%s)", unsigned(audio.bID), audio.dwOperation, N(audio.strName).c_str());
        std::printf(" video=%d default=%d\n", hasVideo, defDev);
        for (const auto& [key, channel] : videos)
          std::printf("video %u op=%u name=%s\n", key, channel.dwOperation, N(channel.strName).c_str());
        return true;
      }
      return false;
    case 6609:
      if (auto* m = As<UserStateMsg>(message)) {
        const auto& [mask, user] = m->data;
        // The names show which parts the mask marks; the values held in the user record are not
        // printed.
        std::printf("user state user=%u mask=0x%x %s\n", user.dwUserID, mask, MaskNames(mask, kUserBits).c_str());
        return true;
      }
      return false;
    case 6610:
      if (auto* m = As<RoomStateMsg>(message)) {
        const auto& [source, mask, room] = m->data;
        std::printf("room state source=%u mask=0x%x %s\n", source, mask, MaskNames(mask, kRoomBits).c_str());
        // Printed whatever the mask holds, so a value on this line need not be one that the mask
        // names.
        std::printf("lock=%u mode=%u record=%u type=%u start=%u\n", unsigned(room.bLock), unsigned(room.bMode),
                    unsigned(room.bServerRecordStatus), unsigned(room.bServerRecordType), room.dwRecordStartTime);
        return true;
      }
      return false;
    case 6611:
      if (auto* m = As<ChairRightRetMsg>(message)) {
        std::printf("chair right result=%d right=%u\n", std::get<0>(m->data), unsigned(std::get<1>(m->data)));
        return true;
      }
      return false;
    case 6615:
      if (auto* m = As<MeetingCharMsg>(message)) {
        std::printf("caption type=%d align=%d duration=%d colour=%u size=%d text=%s\n", m->data.nType,
                    m->data.nAlignment, m->data.nDuration, m->data.dwFontColor, m->data.nFontSize,
                    N(m->data.strContent).c_str());
        return true;
      }
      return false;
    case 6618:
      if (auto* m = As<SysMsgMsg>(message)) {
        // Gives the length in wchar_t units, not UTF-8 bytes, and leaves the text itself out.
        std::printf("system message type=%d id=%d chars=%zu\n", m->data.nType, m->data.nID, m->data.strText.size());
        return true;
      }
      return false;
    case 6619:
      if (auto* m = As<RoomDataMsg>(message)) {
        std::printf("room data %u", std::get<0>(m->data));
        // The second element points to a nested message. A null pointer or another type makes the
        // cast null, and the line then ends after the number.
        if (auto* mark = dynamic_cast<const WaterMarkStateMsg*>(std::get<1>(m->data).get()))
          std::printf(" watermark state=%d timer=%d", std::get<0>(mark->data), std::get<1>(mark->data));
        std::printf("\n");
        return true;
      }
      return false;
    case 6622:
      if (auto* m = As<AVMixOSDMsg>(message)) {
        std::printf("overlay time pos=%d size=%d colour=%u, name pos=%d size=%d colour=%u\n",
                    m->data.dateTime.nPosition, m->data.dateTime.nFontSize, m->data.dateTime.dwColor,
                    m->data.userName.nPosition, m->data.userName.nFontSize, m->data.userName.dwColor);
        return true;
      }
      return false;
    case 6630:
      if (auto* m = As<OperateRightsMsg>(message)) {
        const auto& [result, rights] = m->data;
        std::printf("operate right result=%d operation=%d type=%d occupied=%u index=%d\n", result, rights.nOperation,
                    rights.nRightType, rights.dwOccupiedUserID, rights.nRightIndex);
        return true;
      }
      return false;
    case 6632:
      if (auto* m = As<RolePermissionNotifyMsg>(message)) {
        const auto& [role, name, state] = m->data;
        std::printf("role %s permission %s=%d\n", N(role).c_str(), name.empty() ? "-" : N(name).c_str(), state);
        return true;
      }
      return false;
    case 6634:
      if (auto* m = As<RoomConfigRepMsg>(message)) {
        // The parts can be of different types. Invitation codes are printed here, other parts go
        // to the layout printer, and null parts are skipped. The command counts as handled
        // whatever the layout printer makes of its part.
        for (const auto& [key, part] : m->data)
          if (auto* invite = dynamic_cast<const InviteCodeMsg*>(part.get())) {
            for (const auto& [name, code] : invite->data)
              std::printf("invitation code %s=%s\n", N(name).c_str(), N(code).c_str());
          } else if (part) {
            PrintLayoutMessage(*part);
          }
        return true;
      }
      return false;
    case 6635:
      if (auto* m = As<UserPermissionNotifyMsg>(message)) {
        const auto& [user, name, state] = m->data;
        std::printf("user %u permission %s=%d\n", user, name.empty() ? "-" : N(name).c_str(), int(state));
        return true;
      }
      return false;
    case 6638:
      if (auto* m = As<MultiDataSharerMsg>(message)) {
        const auto& [result, enable, force, source] = m->data;
        std::printf("several sharers result=%d enable=%d force=%d source=%u\n", result, int(enable), int(force), source);
        return true;
      }
      return false;
    case 6639:
      if (auto* m = As<ProductFunctionsMsg>(message)) {
        // Element 1, the end flag, is printed ahead of the functions held in element 0.
        std::printf("end=%d\n", int(std::get<1>(m->data)));
        PrintFunctions(std::get<0>(m->data));
        return true;
      }
      return false;
    case 6640:
      if (auto* m = As<ReceiveLanguageMsg>(message)) {
        const auto& [source, user, language] = m->data;
        std::printf("receive language source=%u user=%u language=%s\n", source, user, N(language).c_str());
        return true;
      }
      return false;
    case 6641:
      if (auto* m = As<TranslateRepMsg>(message)) {
        std::printf("interpreters %zu end=%d\n", std::get<0>(m->data).size(), int(std::get<1>(m->data)));
        for (const auto& [user, info] : std::get<0>(m->data))
          std::printf("interpreter %u %s->%s\n", user, N(info.srcLanguage.strCode).c_str(),
                      N(info.dstLanguage.strCode).c_str());
        return true;
      }
      return false;
    // Both commands carry the same record and give the same line, so the line does not tell which
    // of them arrived.
    case 6642:
    case 6643:
      if (auto* m = As<ApplyAVRightMsg>(message)) {
        const auto& [mask, info] = m->data;
        std::printf("av right src=%u dst=%u mask=0x%x %s type=%u result=%u\n", info.dwSrcUserID, info.dwDstUserID, mask,
                    MaskNames(mask, kAVRightBits).c_str(), info.dwType, info.dwResult);
        return true;
      }
      return false;
    default:
      return false;
  }
}
