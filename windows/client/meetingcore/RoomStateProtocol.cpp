/*
 * Translates between the meeting server's numbered XML commands and the client's typed messages. A
 * writer fills the element its caller hands in: the command id goes first, then the fields, and
 * the answer says whether the command is fit to send. Because the id is set before later checks, a
 * false answer can leave a half-filled element behind. A reader picks fields out of a received
 * element and wraps them in a shared SessionMsg; null means that a part it insists on was missing
 * or unusable, while optional fields fall back to defaults. Helpers at the top convert names and
 * values and guard what is used as an element name.
 */
#include "windows/client/meetingcore/RoomStateProtocol.h"

#include <strings.h>

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "base/Utf16Text.h"
#include "base/WXmlParser.h"
#include "clientcommon/meetingcore/XmlMsgPacker.h"
#include "windows/client/base/LogStatement.h"
#include "windows/client/base/WinText.h"
#include "windows/client/meetingcore/LayoutProtocol.h"
#include "windows/client/meetingcore/MeetingImplementUtil.h"
#include "windows/client/meetingcore/ProtocolFields.h"
#include "windows/client/meetingcore/XmlValues.h"

namespace meetingcore {
namespace {

constexpr uint32_t kNameUnits = 511;        // the 512-character buffers names are read into
constexpr uint32_t kSysMsgShortUnits = 511;  // first try of a system message
// 63 bytes of name; the conversion wants room beyond the terminator.
constexpr uint32_t kPermissionNameLimit = 63;

// The room flags in the order 6510 writes them.
constexpr struct {
  // WriteRoomState walks this table, so a bit without a row here cannot be sent. The member
  // pointer lets one loop read whichever RoomInfo field belongs to the bit.
  uint32_t bit;
  const char* name;
  uint8_t RoomInfo::*field;
} kWrittenFlags[] = {
    {kRoomLock, "Lock", &RoomInfo::bLock},
    {kRoomMode, "Mode", &RoomInfo::bMode},
    {kRoomChatMsgCheck, "EnableChatMsgCheck", &RoomInfo::bEnableChatMsgCheck},
    {kRoomSendFile, "EnableSendFile", &RoomInfo::bEnableSendFile},
    {kRoomKeepVideo, "EnableKeepVideo", &RoomInfo::bEnableKeepVideo},
    {kRoomVoiceMotivation, "EnableVoiceMotivation", &RoomInfo::bEnableVoiceMotivation},
    {kRoomH323VideoMode, "H323VideoMode", &RoomInfo::bH323VideoMode},
    {kRoomAssistUser, "EnableAssistUser", &RoomInfo::bEnableAssistUser},
    {kRoomServerRecord, "ServerRecordStatus", &RoomInfo::bServerRecordStatus},
};

// An element's name as wide text; false when it does not fit 511 units or is no UTF-8.
bool NameOf(const TiXmlElement* element, std::wstring* name) {
  // A name over the limit fails as a whole rather than being cut, so two long names can never
  // collapse into the same key.
  return WBASELIB::Utf8ToWideWithin(element->Value(), kNameUnits, name);
}

// The element's own "val" as wide text (empty when absent or malformed).
std::wstring OwnWide(const TiXmlElement* element) {
  // The byte length is a sufficient limit: three UTF-8 bytes give one UTF-16 unit and four give
  // two, so length alone cannot make the conversion fail.
  std::wstring text;
  const char* value = element->Attribute("val");
  if (value) WBASELIB::Utf8ToWideWithin(value, uint32_t(std::strlen(value)), &text);
  return text;
}

// A missing "val" and a "val" without a leading number both read 0, so callers cannot tell them
// from a real 0. "12abc" reads 12.
int32_t OwnInt(const TiXmlElement* element) {
  const char* value = element->Attribute("val");
  return value ? std::atoi(value) : 0;
}

// What an XML reader takes as an element name: a letter, '_' or a byte of a multi-byte
// character first, then those, digits, '-', '.' or ':'.
bool IsElementName(const char* name) {
  // Takes an unsigned char because isalpha and isdigit are undefined for negative values, and the
  // 0x80 test needs the byte as a positive number.
  const auto nameByte = [](unsigned char c, bool first) {
    if (c >= 0x80 || c == '_' || std::isalpha(c)) return true;
    return !first && (std::isdigit(c) || c == '-' || c == '.' || c == ':');
  };
  // An empty name would pass the loop below without a single test, so it is refused here.
  if (!*name) return false;
  // The position decides the rule: "a1" passes, "1a" fails because a digit may not come first, and
  // "a b" fails on the space.
  for (const char* p = name; *p; ++p)
    if (!nameByte(static_cast<unsigned char>(*p), p == name)) return false;
  return true;
}

// Appends one element per permission name, its "val" the given state; answers how many.
int AddPermissions(TiXmlElement* cmd, const std::set<std::wstring>& names, int32_t state) {
  // Counts only the names really written, so the callers can tell a command with content from one
  // whose names were all left out.
  int added = 0;
  for (const std::wstring& name : names) {
    // A fresh zeroed buffer per name: 65 bytes, the 63 of the limit plus two for the conversion.
    char narrow[kPermissionNameLimit + 2] = {};
    // A result of 0 is taken as a failed conversion. The name is then skipped and the rest of the
    // set still goes out.
    if (name.empty() || WBASELIB::win::WideToAnsi(name.c_str(), narrow, sizeof narrow) == 0) {
      KQ_LOG("AddPermissions: a permission name that does not fit %u bytes is left out.\n",
             unsigned(kPermissionNameLimit));
      continue;
    }
    // The name becomes an element name: markup in it would change the command, and a
    // name the XML reader cannot take would make the whole command unreadable.
    if (!IsElementName(narrow)) {
      // The log line leaves the name itself out, since it may hold markup.
      KQ_LOG("AddPermissions: a permission name that is no element name is left out.\n");
      continue;
    }
    WXmlParser_AddIntValue(cmd, narrow, state);
    ++added;
  }
  return added;
}

// The first child other than the key: its name and its value.
void FirstOtherChild(TiXmlElement* cmd, const char* key, std::wstring* name, int32_t* state) {
  // Stops at the first child that is not the key, so further permissions in the same command are
  // ignored. With no such child, name and state keep what the caller put there.
  for (TiXmlElement* child = cmd->FirstChildElement(); child; child = child->NextSiblingElement()) {
    if (std::strcmp(child->Value(), key) == 0) continue;
    // An unusable name is handed back empty while the state is still read; the caller gets a
    // message with no name rather than none.
    if (!NameOf(child, name)) name->clear();
    *state = OwnInt(child);
    return;
  }
}

// A group that is present but has no fields still gives an entry: Pos 1, Size 0, Color 0. The
// colour is read as a signed number and cast, so -1 becomes 0xFFFFFFFF.
void ReadOSD(TiXmlElement* group, OSDEntry* entry) {
  entry->nPosition = XmlInt(group, "Pos", 1);
  entry->nFontSize = XmlInt(group, "Size", 0);
  entry->dwColor = uint32_t(XmlInt(group, "Color", 0));
}

// Counts the subtrees it drops for being too deep; the caller logs them once, so a reply
// full of deep nodes cannot flood the log.
void ParseProductFunction(TiXmlElement* node, TiXmlElement* parent, int level, ProductFunctionMap* functions,
                          int* dropped) {
  // Top nodes are level 1, so levels 1 to 64 are kept and a node at 65 is dropped with all below
  // it. It counts as one, however many nodes hang under it.
  if (level > MeetingServerProtocol::kMaxProductFunctionLevels) {
    ++*dropped;
    return;
  }
  std::wstring name;
  // Leaving here also skips the children: a node whose name cannot be converted takes its whole
  // subtree with it.
  if (!NameOf(node, &name)) return;
  ProductFunctions record;
  // Top-level nodes come with a null parent and leave strParent as constructed. For the others the
  // link is by name, which is how the flat map keeps the tree.
  if (parent && !NameOf(parent, &record.strParent)) return;
  // Reduced to 1 or 0: 5 gives 1, while 0, -1 and a missing "val" give 0.
  record.nEnabled = OwnInt(node) > 0 ? 1 : 0;
  // "Attr" groups hold attributes of this function, not functions of their own. Several groups are
  // merged into one map.
  for (TiXmlElement* attr = node->FirstChildElement("Attr"); attr; attr = attr->NextSiblingElement("Attr"))
    for (TiXmlElement* item = attr->FirstChildElement(); item; item = item->NextSiblingElement()) {
      std::wstring key;
      // A repeated key takes the later value. An item whose name cannot be converted is skipped
      // alone, and one without "val" is stored with an empty text.
      if (NameOf(item, &key)) record.mapAttribute[key] = OwnWide(item);
    }
  // Name and record are moved away here, so neither may be read below. The children get the XML
  // node as their parent and convert its name again.
  functions->emplace(std::move(name), std::move(record));
  // Leaves "Attr" out in any letter case, so attribute groups are not taken for functions.
  for (TiXmlElement* child = node->FirstChildElement(); child; child = child->NextSiblingElement())
    if (strcasecmp(child->Value(), "Attr") != 0) ParseProductFunction(child, node, level + 1, functions, dropped);
}

}  // namespace

namespace MeetingServerProtocol {

// The allow value goes out unchecked, just as the caller gave it.
bool WriteKnockUserAllow(TiXmlElement* cmd, uint32_t userId, int32_t allow) {
  if (!cmd) return false;
  WXmlParser_SetCommand(cmd, 6504);
  XmlAddU32(cmd, "UserID", userId);
  WXmlParser_AddIntValue(cmd, "Allow", allow);
  return true;
}

// The description is sent as given, empty or not; ParseCloseRoom does not read it back.
bool WriteCloseRoom(TiXmlElement* cmd, int32_t reason, const std::wstring& description) {
  if (!cmd) return false;
  WXmlParser_SetCommand(cmd, 6507);
  WXmlParser_AddIntValue(cmd, "Reason", reason);
  XmlAddWide(cmd, "Description", description);
  return true;
}

// The mask chooses what is sent, the room only supplies values. With mask 0x9 just Lock (0x1) and
// EnableSendFile (0x8) are written, and a flag that is 0 in the room still goes out if its bit is
// set.
bool WriteRoomState(TiXmlElement* cmd, uint32_t mask, const RoomInfo& room) {
  if (!cmd) return false;
  WXmlParser_SetCommand(cmd, 6510);
  bool any = false;
  for (const auto& flag : kWrittenFlags) {
    if (!(mask & flag.bit)) continue;
    WXmlParser_AddIntValue(cmd, flag.name, room.*flag.field);
    any = true;
  }
  // Mask 0 or 0x1000 alone matches no row, so the command would carry only its id. It is reported
  // as unusable and not printed.
  if (!any) return false;
  MeetingImplementUtil::PrintXml(true, cmd, false);
  return true;
}

// An empty password still goes through XmlAddWide; it does not stop the request.
bool WriteReqChairRight(TiXmlElement* cmd, uint8_t chairRight, const std::wstring& chairPassword) {
  if (!cmd) return false;
  WXmlParser_SetCommand(cmd, 6511);
  WXmlParser_AddIntValue(cmd, "ChairRight", chairRight);
  XmlAddWide(cmd, "ChairPwd", chairPassword);
  // Printed like every command; the print masks the password.
  MeetingImplementUtil::PrintXml(true, cmd, false);
  return true;
}

bool WriteCmdSilent(TiXmlElement* cmd, uint32_t srcUserId) {
  if (!cmd) return false;
  WXmlParser_SetCommand(cmd, 6514);
  XmlAddU32(cmd, "SrcUserID", srcUserId);
  return true;
}

// Builds two groups beside Duration: DstUser with the receivers and Data with the text and its
// look. ParseMeetingCharNotify expects the same layout of Duration and Data.
bool WriteMeetingChar(TiXmlElement* cmd, const std::list<uint32_t>& dstUsers, const MeetingSubtitle& caption) {
  if (!cmd) return false;
  WXmlParser_SetCommand(cmd, 6515);
  WXmlParser_AddIntValue(cmd, "Duration", caption.nDuration);
  // InsertEndChild stores a copy of the element, so a group must be complete before it is
  // inserted; a value added to the local afterwards would not reach the command.
  TiXmlElement users("DstUser");
  if (dstUsers.empty()) XmlAddU32(&users, "UserID", 0);
  for (uint32_t user : dstUsers) XmlAddU32(&users, "UserID", user);
  cmd->InsertEndChild(users);
  TiXmlElement data("Data");
  WXmlParser_AddIntValue(&data, "Type", caption.nType);
  WXmlParser_AddIntValue(&data, "Align", caption.nAlignment);
  XmlAddU32(&data, "FontColor", caption.dwFontColor);
  WXmlParser_AddIntValue(&data, "FontSize", caption.nFontSize);
  XmlAddWide(&data, "Content", caption.strContent);
  cmd->InsertEndChild(data);
  return true;
}

// The message id is fixed at 6, so a caller chooses nothing but the receiver.
bool WriteSysMsg(TiXmlElement* cmd, uint32_t dstUserId) {
  if (!cmd) return false;
  WXmlParser_SetCommand(cmd, 6518);
  XmlAddU32(cmd, "DstUserID", dstUserId);
  WXmlParser_AddIntValue(cmd, "SysMsgID", 6);
  return true;
}

// Nests the values as DataItem, RoomData, msg, the path ParseRoomData follows on the way in.
bool WriteWaterMarkState(TiXmlElement* cmd, int32_t state, int32_t timer) {
  if (!cmd) return false;
  WXmlParser_SetCommand(cmd, 6519);
  // Built from the inside out because each insertion copies: msg must be filled before it goes
  // into RoomData, and RoomData before it goes into DataItem.
  TiXmlElement msg("msg");
  // The id is an attribute of msg, not a child element. ParseRoomData looks for 6750 there to
  // recognise the watermark.
  msg.SetAttribute("id", 6750);
  WXmlParser_AddIntValue(&msg, "WaterMarkState", state);
  WXmlParser_AddIntValue(&msg, "Timer", timer);
  TiXmlElement roomData("RoomData");
  roomData.InsertEndChild(msg);
  TiXmlElement item("DataItem");
  WXmlParser_AddIntValue(&item, "ItemID", 0);
  item.InsertEndChild(roomData);
  cmd->InsertEndChild(item);
  return true;
}

bool WriteAVMixParamReq(TiXmlElement* cmd) {
  if (!cmd) return false;
  WXmlParser_SetCommand(cmd, 6520);
  return true;
}

// Both groups are written even when useDefault is true, so the two parameter records must hold
// sensible values in either case.
bool WriteSetAVMixParam(TiXmlElement* cmd, bool useDefault, const AudioMixParam& audio, const VideoMixParam& video) {
  if (!cmd) return false;
  WXmlParser_SetCommand(cmd, 6521);
  WXmlParser_AddIntValue(cmd, "EnableDefault", useDefault ? 1 : 0);
  TiXmlElement audioGroup("Audio");
  WXmlParser_AddIntValue(&audioGroup, "FecType", audio.nFecType);
  WXmlParser_AddIntValue(&audioGroup, "EncoderID", audio.nEncoderID);
  cmd->InsertEndChild(audioGroup);
  TiXmlElement videoGroup("Video");
  WXmlParser_AddIntValue(&videoGroup, "Width", video.nWidth);
  WXmlParser_AddIntValue(&videoGroup, "Height", video.nHeight);
  WXmlParser_AddIntValue(&videoGroup, "FrameRate", video.nFrameRate);
  WXmlParser_AddIntValue(&videoGroup, "Bitrate", video.nBitrate);
  WXmlParser_AddIntValue(&videoGroup, "EncoderID", video.nEncoderID);
  WXmlParser_AddIntValue(&videoGroup, "EncoderMode", video.nEncoderMode);
  WXmlParser_AddIntValue(&videoGroup, "VBRQuality", video.nVBRQuality);
  WXmlParser_AddIntValue(&videoGroup, "KeyFrameInterval", video.nKeyFrameInterval);
  cmd->InsertEndChild(videoGroup);
  return true;
}

// The four fields are always written, whatever the operation; the answer comes back through
// ParseQueryOperateRights.
bool WriteQueryOperateRights(TiXmlElement* cmd, int32_t operation, int32_t rightType, uint32_t userId,
                             int32_t rightIndex) {
  if (!cmd) return false;
  WXmlParser_SetCommand(cmd, 6530);
  WXmlParser_AddIntValue(cmd, "Operation", operation);
  WXmlParser_AddIntValue(cmd, "RightType", rightType);
  XmlAddU32(cmd, "UserID", userId);
  WXmlParser_AddIntValue(cmd, "RightIndex", rightIndex);
  return true;
}

bool WriteSetRolePermission(TiXmlElement* cmd, const std::list<std::wstring>& roles,
                            const std::set<std::wstring>& granted, const std::set<std::wstring>& revoked) {
  // Checked before the id is set, so a call refused here leaves the element untouched.
  if (!cmd || roles.empty() || (granted.empty() && revoked.empty())) return false;
  WXmlParser_SetCommand(cmd, 6532);
  // One RoleCode element per role; the permissions after them are written once for the whole list,
  // not once per role.
  for (const std::wstring& role : roles) XmlAddWide(cmd, "RoleCode", role);
  // The sum makes both calls run, which a || would not once the first had added something. C++
  // does not fix which operand runs first, so nothing may depend on granted names standing before
  // revoked ones. On false the id and the roles are already in the element.
  if (AddPermissions(cmd, granted, 1) + AddPermissions(cmd, revoked, 0) == 0) return false;
  MeetingImplementUtil::PrintXml(true, cmd, false);
  return true;
}

// Here InviteCode is just the number 1; in the reply ParseInviteCode reads the code from an
// element of the same name.
bool WriteInvitationCodeReq(TiXmlElement* cmd) {
  if (!cmd) return false;
  WXmlParser_SetCommand(cmd, 6534);
  WXmlParser_AddIntValue(cmd, "InviteCode", 1);
  return true;
}

bool WriteSetUserPermission(TiXmlElement* cmd, uint32_t userId, const std::set<std::wstring>& granted,
                            const std::set<std::wstring>& revoked) {
  // User 0 is refused, as ParseUserPermissionNotify also does on the way in.
  if (!cmd || userId == 0 || (granted.empty() && revoked.empty())) return false;
  WXmlParser_SetCommand(cmd, 6535);
  XmlAddU32(cmd, "UserID", userId);
  // As for roles, names left out by AddPermissions do not fail the command unless none remains.
  if (AddPermissions(cmd, granted, 1) + AddPermissions(cmd, revoked, 0) == 0) return false;
  MeetingImplementUtil::PrintXml(true, cmd, false);
  return true;
}

// The reply uses the same names for the two switches but names its user SrcUserID instead of
// UserID.
bool WriteRoomMultiSharer(TiXmlElement* cmd, bool enable, bool force, uint32_t userId) {
  if (!cmd) return false;
  WXmlParser_SetCommand(cmd, 6538);
  WXmlParser_AddIntValue(cmd, "EnableMultiDataSharer", enable ? 1 : 0);
  WXmlParser_AddIntValue(cmd, "Force", force ? 1 : 0);
  XmlAddU32(cmd, "UserID", userId);
  MeetingImplementUtil::PrintXml(true, cmd, false);
  return true;
}

// No check on user or language: 0 and an empty code are written like others.
bool WriteReceiveLanguage(TiXmlElement* cmd, uint32_t userId, const std::wstring& language) {
  if (!cmd) return false;
  WXmlParser_SetCommand(cmd, 6540);
  XmlAddU32(cmd, "UserID", userId);
  XmlAddWide(cmd, "Language", language);
  return true;
}

bool WriteMeetingCharClose(TiXmlElement* cmd) {
  if (!cmd) return false;
  WXmlParser_SetCommand(cmd, 6550);
  return true;
}

std::shared_ptr<SessionMsg> ParseKnockUserNotify(TiXmlElement* cmd) {
  int32_t user = 0, online = 0;
  // UserID and Online must be there, even if 0; the two names are optional. The null test comes
  // first so that the later calls never see a null command.
  if (!cmd || !XmlIntIf(cmd, "UserID", &user) || !XmlIntIf(cmd, "Online", &online)) return nullptr;
  return std::make_shared<KnockUserMsg>(uint32_t(user), XmlWide(cmd, "DisplayName"), XmlWide(cmd, "NickName"),
                                        online);
}

std::shared_ptr<SessionMsg> ParseCloseRoom(TiXmlElement* cmd) {
  int32_t reason = 0;
  if (!cmd || !XmlIntIf(cmd, "Reason", &reason)) return nullptr;
  // Only the reason is taken from the command; the text slot of the message stays empty.
  return std::make_shared<CloseRoomMsg>(reason, std::wstring());
}

std::shared_ptr<SessionMsg> ParseRoomState(TiXmlElement* cmd) {
  if (!cmd) return nullptr;
  auto msg = std::make_shared<RoomStateMsg>();
  // The names refer to the parts inside the message, so the assignments below fill it directly.
  auto& [source, mask, room] = msg->data;
  source = uint32_t(XmlInt(cmd, "SrcUserID", 0));
  // The reader's order; every field of the table is 0 unless present.
  const struct {
    // Has one row more than kWrittenFlags, EnableForceOperateUserAV. A new flag that is both sent
    // and received needs a row in each table.
    uint32_t bit;
    const char* name;
    uint8_t RoomInfo::*field;
  } flags[] = {
      {kRoomLock, "Lock", &RoomInfo::bLock},
      {kRoomMode, "Mode", &RoomInfo::bMode},
      {kRoomSendFile, "EnableSendFile", &RoomInfo::bEnableSendFile},
      {kRoomKeepVideo, "EnableKeepVideo", &RoomInfo::bEnableKeepVideo},
      {kRoomVoiceMotivation, "EnableVoiceMotivation", &RoomInfo::bEnableVoiceMotivation},
      {kRoomChatMsgCheck, "EnableChatMsgCheck", &RoomInfo::bEnableChatMsgCheck},
      {kRoomH323VideoMode, "H323VideoMode", &RoomInfo::bH323VideoMode},
      {kRoomAssistUser, "EnableAssistUser", &RoomInfo::bEnableAssistUser},
      {kRoomServerRecord, "ServerRecordStatus", &RoomInfo::bServerRecordStatus},
      {kRoomForceOperateUserAV, "EnableForceOperateUserAV", &RoomInfo::bEnableForceOperateUserAV},
  };
  // The mask tells an absent flag from one sent as 0, since the field is 0 in both cases. A
  // command with Lock 1 and Mode 0 sets bits 0x1 and 0x2, with bLock 1 and bMode 0; receivers
  // should look at the mask before they use a field.
  for (const auto& flag : flags) {
    int32_t value = 0;
    const bool present = XmlIntIf(cmd, flag.name, &value);
    // The cast keeps the low 8 bits: 1 stays 1, 256 would become 0.
    room.*flag.field = present ? uint8_t(value) : 0;
    if (present) mask |= flag.bit;
  }
  // Tests that ServerRecordStatus was present, not that it is on, so type and start time are also
  // read when the status is 0.
  if (mask & kRoomServerRecord) {
    room.bServerRecordType = FieldByte(cmd, "ServerRecordType", 0);
    room.dwRecordStartTime = uint32_t(XmlInt(cmd, "RecordStartTime", 0));
  }
  return msg;
}

std::shared_ptr<SessionMsg> ParseReqChairRightRet(TiXmlElement* cmd) {
  int32_t result = 0, right = 0;
  if (!cmd || !XmlIntIf(cmd, "Result", &result) || !XmlIntIf(cmd, "ChairRight", &right)) return nullptr;
  // Only ChairRight 3 becomes 2; 0, 1 and 2 all become 0. The result is passed on whatever its
  // value, so a refusal also reaches the receiver as a message.
  return std::make_shared<ChairRightRetMsg>(result, uint8_t(right == 3 ? 2 : 0));
}

std::shared_ptr<SessionMsg> ParseSilentNotify(TiXmlElement* cmd) {
  int32_t source = 0;
  // The source is the whole content, so a notice without it is dropped.
  if (!cmd || !XmlIntIf(cmd, "SrcUserID", &source)) return nullptr;
  return std::make_shared<SilentNotifyMsg>(uint32_t(source));
}

std::shared_ptr<SessionMsg> ParseMeetingCharNotify(TiXmlElement* cmd) {
  TiXmlElement* data = cmd ? cmd->FirstChildElement("Data") : nullptr;
  // Data is the one part that must exist. Fields missing from it get the defaults below, such as
  // Align 1 and FontSize 2.
  if (!data) return nullptr;
  auto msg = std::make_shared<MeetingCharMsg>();
  MeetingSubtitle& caption = msg->data;
  caption.nType = XmlInt(data, "Type", 0);
  caption.nAlignment = XmlInt(data, "Align", 1);
  caption.dwFontColor = uint32_t(XmlInt(data, "FontColor", 65280));
  caption.nFontSize = XmlInt(data, "FontSize", 2);
  caption.strContent = XmlWide(data, "Content");
  // Duration is a child of the command itself, not of Data, just as WriteMeetingChar places it.
  caption.nDuration = XmlInt(cmd, "Duration", 0);
  return msg;
}

std::shared_ptr<SessionMsg> ParseSysMsg(TiXmlElement* cmd) {
  TiXmlElement* field = cmd ? cmd->FirstChildElement("Msg") : nullptr;
  const char* text = field ? field->Attribute("val") : nullptr;
  if (!text) return nullptr;
  // A longer text than one packed command can carry never came from the server.
  const size_t bytes = std::strlen(text);
  // Checked before converting, so an oversized text costs no conversion. Beyond this point the
  // length also fits the uint32_t cast below.
  if (bytes > XmlMsgPacker::kMaxText) {
    KQ_LOG("ParseSysMsg: a text of %zu bytes, longer than a command, dropped.\n", bytes);
    return nullptr;
  }
  // Short texts succeed at the 511 limit. 600 ASCII letters fail the first try and pass the
  // second, whose limit is 600. Malformed UTF-8 fails both and the message is dropped.
  std::wstring wide;
  // UTF-8 takes at least one byte per UTF-16 unit, so the byte count bounds the second try.
  if (!WBASELIB::Utf8ToWideWithin(text, kSysMsgShortUnits, &wide) &&
      !WBASELIB::Utf8ToWideWithin(text, uint32_t(bytes), &wide))
    return nullptr;
  // A present but empty text is dropped as well, so a SysMsgMsg never carries an empty one.
  if (wide.empty()) return nullptr;
  auto msg = std::make_shared<SysMsgMsg>();
  msg->data.nType = XmlInt(cmd, "Type", 1);
  msg->data.nID = XmlInt(cmd, "ID", 0);
  msg->data.strText = std::move(wide);
  return msg;
}

// Takes the inner msg element, not the whole command; ParseRoomData hands it over. Both values are
// required.
std::shared_ptr<SessionMsg> ParseWaterMarkState(TiXmlElement* msg) {
  int32_t state = 0, timer = 0;
  if (!msg || !XmlIntIf(msg, "WaterMarkState", &state) || !XmlIntIf(msg, "Timer", &timer)) return nullptr;
  return std::make_shared<WaterMarkStateMsg>(state, timer);
}

std::shared_ptr<SessionMsg> ParseRoomData(TiXmlElement* cmd) {
  if (!cmd) return nullptr;
  // The first item with a readable message id decides the result and later items are not looked
  // at. Items without RoomData, msg or a numeric id are passed over.
  for (TiXmlElement* item = cmd->FirstChildElement("DataItem"); item; item = item->NextSiblingElement("DataItem")) {
    TiXmlElement* roomData = item->FirstChildElement("RoomData");
    TiXmlElement* msg = roomData ? roomData->FirstChildElement("msg") : nullptr;
    int id = 0;
    if (!msg || msg->QueryIntAttribute("id", &id) != TIXML_SUCCESS) continue;
    std::shared_ptr<SessionMsg> inner;
    if (id == 6750) {
      inner = ParseWaterMarkState(msg);
      // A watermark lacking one of its values rejects the whole command; the search does not go on
      // to the next item.
      if (!inner) return nullptr;
    }
    // For an id other than 6750 the inner message is null, yet the id is still reported. Receivers
    // must test the inner pointer before using it.
    return std::make_shared<RoomDataMsg>(uint32_t(id), std::move(inner));
  }
  return nullptr;
}

std::shared_ptr<SessionMsg> ParseAVMixOSDParam(TiXmlElement* cmd) {
  TiXmlElement* dateTime = cmd ? cmd->FirstChildElement("DateTime") : nullptr;
  TiXmlElement* userName = cmd ? cmd->FirstChildElement("UserName") : nullptr;
  // Both groups must be present, since the message always carries the two entries; a single one is
  // not delivered alone.
  if (!dateTime || !userName) return nullptr;
  auto msg = std::make_shared<AVMixOSDMsg>();
  ReadOSD(dateTime, &msg->data.dateTime);
  ReadOSD(userName, &msg->data.userName);
  return msg;
}

std::shared_ptr<SessionMsg> ParseAVMixParam(TiXmlElement* cmd) {
  // Groups are looked up by name, so their order in the command does not matter. EnableDefault,
  // which WriteSetAVMixParam sends, is not read here.
  TiXmlElement* audio = cmd ? cmd->FirstChildElement("Audio") : nullptr;
  TiXmlElement* video = cmd ? cmd->FirstChildElement("Video") : nullptr;
  if (!audio || !video) return nullptr;
  auto msg = std::make_shared<AVMixParamMsg>();
  auto& [audioMix, videoMix] = msg->data;
  audioMix.nFecType = XmlInt(audio, "FecType", 0);
  audioMix.nEncoderID = XmlInt(audio, "EncoderID", 0);
  videoMix.nWidth = XmlInt(video, "Width", 0);
  videoMix.nHeight = XmlInt(video, "Height", 0);
  videoMix.nFrameRate = XmlInt(video, "FrameRate", 0);
  videoMix.nBitrate = XmlInt(video, "Bitrate", 0);
  videoMix.nEncoderID = XmlInt(video, "EncoderID", 0);
  videoMix.nEncoderMode = XmlInt(video, "EncoderMode", 0);
  videoMix.nVBRQuality = XmlInt(video, "VBRQuality", 0);
  videoMix.nKeyFrameInterval = XmlInt(video, "KeyFrameInterval", 0);
  return msg;
}

std::shared_ptr<SessionMsg> ParseQueryOperateRights(TiXmlElement* cmd) {
  int32_t result = 0, operation = 0;
  // Result and Operation are required; the other fields read 0 when absent. A result of any value
  // still yields a message, so the receiver must check it before trusting the rights.
  if (!cmd || !XmlIntIf(cmd, "Result", &result) || !XmlIntIf(cmd, "Operation", &operation)) return nullptr;
  OperateRightsData rights;
  rights.nOperation = operation;
  rights.nRightType = XmlInt(cmd, "RightType", 0);
  rights.dwOccupiedUserID = uint32_t(XmlInt(cmd, "OccupiedUserID", 0));
  rights.nRightIndex = XmlInt(cmd, "RightIndex", 0);
  return std::make_shared<OperateRightsMsg>(result, rights);
}

std::shared_ptr<SessionMsg> ParseRolePermissionNotify(TiXmlElement* cmd) {
  if (!cmd) return nullptr;
  const std::wstring role = XmlWide(cmd, "RoleCode");
  // Without a role code the permission could not be assigned to anyone, so the notice is dropped.
  if (role.empty()) return nullptr;
  auto msg = std::make_shared<RolePermissionNotifyMsg>();
  auto& [code, name, state] = msg->data;
  code = role;
  // Carries one permission at most. A notice with only RoleCode still gives a message, whose name
  // and state stay as constructed.
  FirstOtherChild(cmd, "RoleCode", &name, &state);
  return msg;
}

std::shared_ptr<SessionMsg> ParseInviteCode(TiXmlElement* cmd) {
  TiXmlElement* invite = cmd ? cmd->FirstChildElement("InviteCode") : nullptr;
  if (!invite) return nullptr;
  std::wstring code = OwnWide(invite);
  // A missing InviteCode, one without "val", malformed text and an empty code all end as null.
  if (code.empty()) return nullptr;
  auto msg = std::make_shared<InviteCodeMsg>();
  // The single code is filed under the fixed key "Default", which receivers must use to find it.
  msg->data.emplace(L"Default", std::move(code));
  return msg;
}

std::shared_ptr<SessionMsg> ParseRoomConfigRep(TiXmlElement* cmd) {
  // Both readers look at the same command and each finds its own part or nothing; one part is
  // enough for a message.
  std::shared_ptr<SessionMsg> invite = ParseInviteCode(cmd);
  std::shared_ptr<SessionMsg> pollings = ParseVideoPollingList(cmd);
  if (!invite && !pollings) return nullptr;
  auto msg = std::make_shared<RoomConfigRepMsg>();
  // Key 1 holds the invitation code and key 2 the polling list. A part that was not found has no
  // key, so receivers must look it up rather than assume it.
  if (invite) msg->data.emplace(1u, std::move(invite));
  if (pollings) msg->data.emplace(2u, std::move(pollings));
  return msg;
}

std::shared_ptr<SessionMsg> ParseUserPermissionNotify(TiXmlElement* cmd) {
  int32_t user = 0;
  if (!cmd || !XmlIntIf(cmd, "UserID", &user) || user == 0) return nullptr;
  auto msg = std::make_shared<UserPermissionNotifyMsg>();
  auto& [id, name, state] = msg->data;
  id = uint32_t(user);
  // Starts at 0 because FirstOtherChild leaves it alone when no permission follows the UserID; the
  // state is then PermissionState(0) with the name as constructed.
  int32_t value = 0;
  FirstOtherChild(cmd, "UserID", &name, &value);
  state = PermissionState(value);
  return msg;
}

std::shared_ptr<SessionMsg> ParseServerRecordError(TiXmlElement* cmd) {
  if (!cmd) return nullptr;
  for (TiXmlElement* record = cmd->FirstChildElement("ServerRecord"); record;
       record = record->NextSiblingElement("ServerRecord")) {
    int32_t error = 0;
    // The first record with a readable Error wins. Records without one are skipped, and if none
    // has one the answer is null.
    if (XmlIntIf(record, "Error", &error)) return std::make_shared<ServerRecordErrorMsg>(uint32_t(error));
  }
  return nullptr;
}

std::shared_ptr<SessionMsg> ParseRoomEnableMultiDataSharer(TiXmlElement* cmd) {
  if (!cmd) return nullptr;
  // A missing Result reads -1, which keeps it apart from a reported 0. The switches are true for
  // any non-zero value, and no field is required.
  return std::make_shared<MultiDataSharerMsg>(XmlInt(cmd, "Result", -1), XmlInt(cmd, "EnableMultiDataSharer", 0) != 0,
                                              XmlInt(cmd, "Force", 0) != 0, uint32_t(XmlInt(cmd, "SrcUserID", 0)));
}

std::shared_ptr<SessionMsg> ParseProductFunctions(TiXmlElement* cmd) {
  if (!cmd) return nullptr;
  auto msg = std::make_shared<ProductFunctionsMsg>();
  auto& [functions, end] = msg->data;
  // Shared by the whole recursion, so a reply with many deep subtrees ends in one log line.
  int dropped = 0;
  for (TiXmlElement* child = cmd->FirstChildElement(); child; child = child->NextSiblingElement()) {
    // The mere presence of End marks the last portion; its value is not read. The loop goes on, so
    // functions after End are kept too. An empty command gives a message with no functions and end
    // not set here.
    if (strcasecmp(child->Value(), "End") == 0)
      end = true;
    else
      ParseProductFunction(child, nullptr, 1, &functions, &dropped);
  }
  if (dropped > 0)
    KQ_LOG("ParseProductFunctions: %d function subtrees deeper than %d levels dropped.\n", dropped,
           MeetingServerProtocol::kMaxProductFunctionLevels);
  return msg;
}

std::shared_ptr<SessionMsg> ParseReceiveLanguage(TiXmlElement* cmd) {
  if (!cmd) return nullptr;
  // No field is required: missing ids read 0, so only a null command gives null.
  return std::make_shared<ReceiveLanguageMsg>(uint32_t(XmlInt(cmd, "SrcUserID", 0)), uint32_t(XmlInt(cmd, "UserID", 0)),
                                              XmlWide(cmd, "Language"));
}

std::shared_ptr<SessionMsg> ParseTranslateRep(TiXmlElement* cmd) {
  if (!cmd) return nullptr;
  auto msg = std::make_shared<TranslateRepMsg>();
  auto& [interpreters, end] = msg->data;
  for (TiXmlElement* child = cmd->FirstChildElement(); child; child = child->NextSiblingElement()) {
    // End sets the mark but does not stop the loop, so entries after it are still read.
    if (strcasecmp(child->Value(), "End") == 0) {
      end = true;
      continue;
    }
    // Names are compared without regard to case; other elements are ignored.
    if (strcasecmp(child->Value(), "Language") != 0) continue;
    TranslateInfo info;
    info.dwUserID = uint32_t(XmlInt(child, "UserID", 0));
    info.srcLanguage.strCode = XmlWide(child, "SrcCode");
    info.srcLanguage.strDescription = XmlWide(child, "SrcDesc");
    info.dstLanguage.strCode = XmlWide(child, "DstCode");
    info.dstLanguage.strDescription = XmlWide(child, "DstDesc");
    // One entry per user: a second Language for the same user replaces the first, and entries
    // without a UserID share key 0.
    interpreters[info.dwUserID] = std::move(info);
  }
  return msg;
}

}  // namespace MeetingServerProtocol
}  // namespace meetingcore
