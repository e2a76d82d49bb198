// The widths, the exceptions and the replace-not-append rule of the record conversions,
// each as a table of cases.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ui/bridges/conversions/ChatConversions.h"
#include "ui/bridges/conversions/FileListConversions.h"
#include "ui/bridges/conversions/LayoutConversions.h"
#include "ui/bridges/conversions/ParamConversions.h"
#include "ui/bridges/conversions/RoomUserConversions.h"
#include "ui/bridges/conversions/TranslateConversions.h"
#include "ui/bridges/conversions/VoteConversions.h"

namespace {

// A null text prints as "<nil>", so a comparison fails with a readable value instead of
// dereferencing null.
std::string Utf8(const std::shared_ptr<NSMutableString>& text) { return text ? text->utf8() : "<nil>"; }

// The cast result is dereferenced at once, so the element at i has to exist and be a number; cases
// check the array's count first where a short list is possible.
long long NumberAt(const std::shared_ptr<NSMutableArray>& array, size_t i) {
  return ns_cast<NSNumber>(array->objectAtIndex(i))->integerValue();
}

// The typed counterpart of NumberAt for object elements; T has to be named by the caller, since it
// can't be deduced from the arguments.
template <class T>
std::shared_ptr<T> At(const std::shared_ptr<NSMutableArray>& array, size_t i) {
  return ns_cast<T>(array->objectAtIndex(i));
}

}  // namespace

// Each case converts one record or object and widens the resulting field to long long. After that
// widening a sign-extended value shows as negative and a zero-extended one as a large positive
// number, so one comparison tells the two apart.
TEST(ConversionWidths, NumbersCrossAtTheCoresWidths) {
  const struct {
    const char* name;
    std::function<long long()> got;
    long long want;
  } cases[] = {
      {"user id above 2^32 - 1 keeps its low 32 bits",
       [] {
         RoomUserInfoObj object;
         // 0x100000005 is 2^32 + 5. Dropping the high half leaves 5, while a conversion that
         // clamped would give 4294967295.
         object.dwUserID = 0x100000005ull;
         RoomUserInfo user;
         RoomUserInfoObjToRoomUserInfo(&object, user);
         return (long long)user.dwUserID;
       },
       5},
      {"room id above 2^32 - 1 keeps its low 32 bits",
       [] {
         RoomInfoObj object;
         // The high part 0xABCDEF is lost and the low eight hex digits, 00000012, remain.
         object.dwRoomID = 0xABCDEF00000012ull;
         RoomInfo room;
         RoomInfoObjToRoomInfo(&object, room);
         return (long long)room.dwRoomID;
       },
       0x12},
      {"file size 4,000,000,000 arrives unsigned",
       [] {
         auto item = std::make_unique<WFILELISTITEM>();
         // The value lies above 2^31 - 1. Crossing through a signed 32-bit type would turn it into
         // -294967296.
         item->dwFileSize = 4000000000u;
         FileListItemObj object;
         FileListItemToFileListItemObj(*item, &object);
         return (long long)object.dwFileSize;
       },
       4000000000ll},
      {"chat source id 4,294,967,295 arrives unsigned",
       [] {
         ChatMsgInfo chat;
         // All 32 bits are set, so a sign extension on the way would give -1.
         chat.dwSrcUserID = 4294967295u;
         ChatMsgInfoObj object;
         ChatMsgInfoToChatMsgInfoObj(chat, &object);
         return (long long)object.src_user_id;
       },
       4294967295ll},
      {"chat live user id arrives unsigned",
       [] {
         ChatMsgInfo chat;
         // The live user id lands in the nested src_real_user, not beside src_user_id. Read as
         // signed, 0xFFFFFFF0 would be -16.
         chat.dwSrcLiveUserID = 0xFFFFFFF0u;
         ChatMsgInfoObj object;
         ChatMsgInfoToChatMsgInfoObj(chat, &object);
         return (long long)object.src_real_user->user_id;
       },
       0xFFFFFFF0ll},
      {"selectUserCount is sign-extended",
       [] {
         VoteOptionObj object;
         // Here the rule is the opposite of the chat ids: 0xFFFFFFFE is read as a signed 32-bit
         // number, -2, before it is widened.
         VoteOptionToVoteOptionObj({"x", 0xFFFFFFFEu}, &object);
         return (long long)object.selectUserCount;
       },
       -2},
      {"itemIndex is sign-extended",
       [] {
         VoteResultItemObj object;
         VoteResultItemToVoteResultItemObj({-7, {}}, &object);
         return (long long)object.itemIndex;
       },
       -7},
      {"vote duration is zero-extended",
       [] {
         CVoteInfo vote;
         // The same kind of unsigned field as the option count above, yet it is widened without
         // the sign: 4294967295, not -1.
         vote.dwDuration = 0xFFFFFFFFu;
         VoteInfoObj object;
         VoteInfoToVoteInfoObj(vote, &object);
         return (long long)object.dura;
       },
       0xFFFFFFFFll},
      {"the signed company id is sign-extended",
       [] {
         RoomInfo room;
         // For -2 to come out again the object's field must be 64 bits wide; a 32-bit unsigned
         // field would widen to 4294967294.
         room.nCompanyID = -2;
         RoomInfoObj object;
         RoomInfoToRoomInfoObj(room, &object);
         return (long long)object.dwCompanyID;
       },
       -2},
      {"a data block's id keeps its low 32 bits",
       [] {
         DataBlockObj object;
         // 0x700000009 is 7 times 2^32 plus 9, so the low half is 9.
         object.dataID = 0x700000009ull;
         WndDataBlock block;
         DataBlockObjToWndDataBlock(&object, block);
         return (long long)block.dwDataID;
       },
       9},
      {"the interpreter id key is the unsigned id",
       [] {
         // The top bit of the id is set. A key made through a signed int would be -2147483647
         // instead of 2147483649.
         TranslateInfoMap map{{0x80000001u, TranslateInfo{0x80000001u, {}, {}}}};
         auto dictionary = NSMutableDictionary::make();
         TranslateMapToNSDictionary(map, dictionary.get());
         // The map holds one entry, so entry 0 is the one just converted whatever order the
         // dictionary keeps.
         return ns_cast<NSNumber>(dictionary->entries().at(0).first)->integerValue();
       },
       0x80000001ll},
  };
  // The lambdas run here, each on its own local objects, so no case depends on the ones before it.
  for (const auto& c : cases) EXPECT_EQ(c.got(), c.want) << c.name;
}

TEST(ConversionWidths, ChannelKeysBecomeNumbersAndComeBackAsChannels) {
  std::map<uint32_t, VideoChannel> channels;
  channels[1] = {1, 0, 1, 2, 1, 0, "front"};
  channels[3] = {3, 0, 3, 0, 1, 1, "rear"};
  auto dictionary = NSMutableDictionary::make();
  ASSERT_TRUE(VideoChannelMapToNSDictionary(channels, dictionary.get()));
  ASSERT_EQ(dictionary->count(), 2u);
  // The lookup key is a new NSNumber, so this also needs the dictionary to match keys by value and
  // not by identity.
  EXPECT_EQ(Utf8(ns_cast<VideoChannelObj>(dictionary->objectForKey(*NSNumber::numberWithInteger(1)))->strName), "front");
  EXPECT_EQ(Utf8(ns_cast<VideoChannelObj>(dictionary->objectForKey(*NSNumber::numberWithInteger(3)))->strName), "rear");
  std::map<uint32_t, VideoChannel> back{{9, VideoChannel()}};  // emptied first
  ASSERT_TRUE(NSDictionaryToVideoChannelMap(dictionary.get(), back));
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back.at(1).strName, "front");
  EXPECT_EQ(back.at(3).strName, "rear");
  EXPECT_EQ(back.at(3).bRecvVideo, 1);
}

// The checks are void lambdas because the ASSERT macros return from the enclosing function. A
// failed ASSERT therefore ends its own case, and the loop goes on to the next one.
TEST(ConversionExceptions, EachFollowsItsRule) {
  const struct {
    const char* name;
    std::function<void()> check;
  } cases[] = {
      {"chat check 1 and 2",
       [] {
         RoomInfo room;
         RoomInfoObj object;
         // This field isn't copied but mapped: 1 in the record becomes 0 in the object and 2
         // becomes 1. One object takes both conversions, so the second has to overwrite the first.
         room.bEnableChatCheck = 1;
         RoomInfoToRoomInfoObj(room, &object);
         EXPECT_EQ(object.bEnableChatCheck, 0);
         room.bEnableChatCheck = 2;
         RoomInfoToRoomInfoObj(room, &object);
         EXPECT_EQ(object.bEnableChatCheck, 1);
       }},
      {"an empty service list empties the object's",
       [] {
         RoomInfo room;
         room.lsService = {{"a", "b"}};
         RoomInfoObj object;
         RoomInfoToRoomInfoObj(room, &object);
         // The object holds one service by now. If an empty list were taken as "no change", the
         // count below would stay 1.
         room.lsService.clear();
         RoomInfoToRoomInfoObj(room, &object);
         EXPECT_EQ(object.lsService->count(), 0u);
         RoomInfo back;
         RoomInfoObjToRoomInfo(&object, back);
         EXPECT_TRUE(back.lsService.empty());
       }},
      {"a record's empty name leaves the object's text",
       [] {
         RoomUserInfoObj object;
         // Texts differ from the service list above: an empty text in the record is skipped, so
         // the default record can't blank the name.
         object.strUserName->setString("kept");
         RoomUserInfoToRoomUserInfoObj(RoomUserInfo(), &object);
         EXPECT_EQ(Utf8(object.strUserName), "kept");
       }},
      {"an empty channel map gives an empty manager holding the virtual device",
       [] {
         RoomUserInfo user;
         // The device number belongs to the manager and not to a channel. It has to cross even
         // with no channels, which is why a manager must be made for an empty map too.
         user.vclMgr.m_nCurVirtualDev = 4;
         RoomUserInfoObj object;
         RoomUserInfoToRoomUserInfoObj(user, &object);
         const CVideoChannelManager* manager = object.vclMgr->videoChannelManager();
         ASSERT_NE(manager, nullptr);
         EXPECT_EQ(manager->GetChannelCount(), 0u);
         EXPECT_EQ(manager->m_nCurVirtualDev, 4);
       }},
      {"the group map keeps the ids it holds",
       [] {
         GroupRoomInfoObj object;
         // The member dictionary is set by hand; the next case leaves it out to show the other
         // path.
         object.mapUser = NSMutableDictionary::make();
         for (auto [id, right] : {std::pair{5, 1}, std::pair{6, 2}}) {
           auto member = std::make_shared<GroupRoomUserObj>();
           member->dwUserID = uint64_t(id);
           member->bUserRight = uint8_t(right);
           object.mapUser->setObject(member, NSNumber::numberWithInteger(id));
         }
         GroupRoomInfo room;
         // User 5 is in the record with 9 and in the object with 1. The merge inserts missing ids
         // and overwrites none, so 5 keeps 9 and 6 comes in with 2.
         room.mapUserRight[5] = 9;
         ASSERT_TRUE(GroupRoomInfoObjToGroupRoomInfo(&object, room));
         EXPECT_EQ(room.mapUserRight, (std::map<uint32_t, uint32_t>{{5, 9}, {6, 2}}));
       }},
      {"a group room's numbers keep their low bits, its texts cross",
       [] {
         GroupRoomInfoObj object;  // no member dictionary: the map is left alone
         object.dwRoomID = 0x100000003ull;
         object.dwDuration = 3600;
         object.bEnableJoin = 1;
         // The escapes are two three-byte UTF-8 sequences after plain ASCII, so the theme must
         // cross byte for byte.
         object.strTheme->setString("Breakout \xE5\x88\x86\xE7\xBB\x84");
         GroupRoomInfo room;
         room.mapUserRight[1] = 2;
         ASSERT_TRUE(GroupRoomInfoObjToGroupRoomInfo(&object, room));
         EXPECT_EQ(room.dwRoomID, 3u);
         EXPECT_EQ(room.dwDuration, 3600u);
         EXPECT_EQ(room.bEnableJoin, 1);
         EXPECT_EQ(room.strTheme, "Breakout \xE5\x88\x86\xE7\xBB\x84");
         EXPECT_EQ(room.mapUserRight.size(), 1u);
         EXPECT_FALSE(GroupRoomInfoObjToGroupRoomInfo(nullptr, room));
       }},
      {"a camera object fills the camera record",
       [] {
         CameraParamObj object;
         object.nDevIndex = 2;
         object.nCameraType = 3;
         object.nControlPort = 4;
         object.nBaudRate = 4800;
         // A negative code shows that this field keeps its sign.
         object.nAddrCode = -1;
         CameraParam param;
         ASSERT_TRUE(CameraParamObjToCameraParam(&object, param));
         // The five values all differ, so two swapped fields would fail the comparison.
         EXPECT_EQ(param, (CameraParam{2, 3, 4, 4800, -1}));
         EXPECT_FALSE(CameraParamObjToCameraParam(nullptr, param));
       }},
      {"the translation map keeps 7 and adds 9",
       [] {
         auto dictionary = NSMutableDictionary::make();
         // Both ids are given zh to en in the dictionary, while the record already holds 7 as fr
         // to de. As in the group map, the entry already present wins, so only 9 takes the
         // dictionary's languages. VideoChannelMap, by contrast, is emptied before it is filled.
         for (int id : {7, 9}) {
           auto info = std::make_shared<TranslateInfoObj>();
           info->user_id = id;
           info->src_lan->lan_code->setString("zh");
           info->dst_lan->lan_code->setString("en");
           dictionary->setObject(info, NSNumber::numberWithInteger(id));
         }
         TranslateInfoMap map{{7, TranslateInfo{7, {"fr", "French"}, {"de", "German"}}}};
         ASSERT_TRUE(NSDictionaryToTranslateMap(dictionary.get(), map));
         ASSERT_EQ(map.size(), 2u);
         EXPECT_EQ(map.at(7).src_lan.lan_code, "fr");
         EXPECT_EQ(map.at(9).src_lan.lan_code, "zh");
         EXPECT_EQ(map.at(9).dst_lan.lan_code, "en");
       }},
      {"a remote camera keeps one string per input, an empty name too",
       [] {
         RemoteVideoCapability capability;
         // Skipping the empty input name would leave one string and shift the positions of any
         // inputs behind it. The second camera has no inputs and must still get an empty list, not
         // the first one's.
         capability.lsCapDevice = {{L"Cam A", {L"HDMI", L""}, VideoParam()}, {L"Cam B", {}, VideoParam()}};
         RemoteVideoParamObj object;
         object.lsVideoParam->addObject(std::make_shared<RemoteVideoParamItemObj>());  // replaced
         ASSERT_TRUE(RemoteVideoParamToRemoteVideoParamObj(capability, &object));
         ASSERT_EQ(object.lsVideoParam->count(), 2u);
         auto first = At<RemoteVideoParamItemObj>(object.lsVideoParam, 0);
         ASSERT_EQ(first->lsInput->count(), 2u);
         // The record's wide strings arrive as UTF-8 text.
         EXPECT_EQ(ns_cast<NSString>(first->lsInput->objectAtIndex(0))->utf8(), "HDMI");
         EXPECT_EQ(ns_cast<NSString>(first->lsInput->objectAtIndex(1))->utf8(), "");
         EXPECT_EQ(Utf8(first->szCapDevice), "Cam A");
         EXPECT_EQ(At<RemoteVideoParamItemObj>(object.lsVideoParam, 1)->lsInput->count(), 0u);
       }},
      {"a remote audio object without param answers false and keeps its lists",
       [] {
         RemoteAudioParam param;
         param.lsPlayDevice = {L"Speaker"};
         RemoteAudioParamObj object;
         // The missing param has to be noticed before the lists are touched; otherwise the call
         // would answer false and still have replaced "old" with "Speaker".
         object.param = nullptr;
         object.lsPlayDevice->addObject(NSMutableString::make("old"));
         EXPECT_FALSE(RemoteAudioParamToRemoteAudioParamObj(param, &object));
         ASSERT_EQ(object.lsPlayDevice->count(), 1u);
         EXPECT_EQ(ns_cast<NSString>(object.lsPlayDevice->objectAtIndex(0))->utf8(), "old");
       }},
      {"a layout without tab blocks leaves the object's two blocks",
       [] {
         RoomWndStateObj object;
         object.tabArea->dataBlockList->addObject(std::make_shared<DataBlockObj>());
         object.tabArea->dataBlockList->addObject(std::make_shared<DataBlockObj>());
         WndStateInfo state;
         // Only the split area gets a block. The record's empty tab list means "no change", unlike
         // the empty service list, so a caller can't clear tab blocks this way.
         state.splitArea.lsBlock = {{0, 6, 70, 1}};
         ASSERT_TRUE(WndStateInfoToRoomWndStateObj(state, &object));
         EXPECT_EQ(object.tabArea->dataBlockList->count(), 2u);
         EXPECT_EQ(object.splitArea->dataBlockList->count(), 1u);
       }},
      {"three area blocks replace the record's list",
       [] {
         AreaDataObj object;
         for (uint8_t pos : {0, 1, 2}) {
           auto block = std::make_shared<DataBlockObj>();
           block->pos = pos;
           object.dataBlockList->addObject(block);
         }
         WndDataArea area;
         // The record starts with four blocks and the object brings three. Appending would give
         // seven, and overwriting in place would leave the fourth.
         area.lsBlock = {{9, 1, 1, 1}, {8, 1, 1, 1}, {7, 1, 1, 1}, {6, 1, 1, 1}};
         ASSERT_TRUE(AreaDataObjToWndArea(&object, area));
         ASSERT_EQ(area.lsBlock.size(), 3u);
         // Only pos was set on the objects, so the zeros show that nothing of the old {7, 1, 1, 1}
         // at this index is left.
         EXPECT_EQ(area.lsBlock[2], (WndDataBlock{2, 0, 0, 0}));
       }},
      {"the id set 1, 4 and 9",
       [] {
         WndFullArea area{0, 0, {1, 4, 9}};
         FullAreaObj object;
         ASSERT_TRUE(WndFullAreaToFullAreaObj(area, &object));
         ASSERT_EQ(object.idSet->count(), 3u);
         EXPECT_EQ(NumberAt(object.idSet, 0), 1);
         EXPECT_EQ(NumberAt(object.idSet, 1), 4);
         EXPECT_EQ(NumberAt(object.idSet, 2), 9);
         // The 200 has to go: the way back replaces the id list as well, and keeps the order 1, 4,
         // 9.
         WndFullArea back{0, 0, {200}};
         ASSERT_TRUE(FullAreaObjToWndFullArea(&object, back));
         EXPECT_EQ(back.lsID, (std::vector<uint8_t>{1, 4, 9}));
       }},
      {"a vote result choosing options 0 and 2 of question 1",
       [] {
         auto array = NSMutableArray::make();
         // The braces read as question index 1, then the indexes of the options chosen for it.
         ASSERT_TRUE(VoteResultListToNSArray({{1, {0, 2}}}, array.get()));
         ASSERT_EQ(array->count(), 1u);
         auto result = At<VoteResultItemObj>(array, 0);
         EXPECT_EQ(result->itemIndex, 1);
         ASSERT_EQ(result->itemSelectList->count(), 2u);
         EXPECT_EQ(NumberAt(result->itemSelectList, 0), 0);
         EXPECT_EQ(NumberAt(result->itemSelectList, 1), 2);
       }},
      {"a vote's user count does not reach the record",
       [] {
         VoteInfoObj object;
         // The 40 must not cross, so the record is compared with a freshly made one and not with a
         // fixed number.
         object.allUserCount = 40;
         CVoteInfo vote;
         ASSERT_TRUE(VoteInfoObjToVoteInfo(&object, vote));
         EXPECT_EQ(vote.dwUserCount, CVoteInfo().dwUserCount);
       }},
      {"an interpreter's languages land in the right objects",
       [] {
         TranslateInfoObj object;
         // The source and destination codes differ, so swapped languages would fail. The empty
         // description stays an empty text, not a nil one.
         ASSERT_TRUE(TranslateInfoToTranslateInfoObj(TranslateInfo{3, {"zh", "Chinese"}, {"en", ""}}, &object));
         EXPECT_EQ(Utf8(object.src_lan->lan_code), "zh");
         EXPECT_EQ(Utf8(object.dst_lan->lan_code), "en");
         EXPECT_EQ(Utf8(object.dst_lan->lan_desc), "");
       }},
      {"a nil object answers false",
       [] {
         RoomInfo room;
         EXPECT_FALSE(RoomInfoToRoomInfoObj(room, nullptr));
         EXPECT_FALSE(RoomInfoObjToRoomInfo(nullptr, room));
         WFILELISTITEM item;
         EXPECT_FALSE(FileListItemObjToFileListItem(nullptr, item));
         EXPECT_FALSE(VideoChannelManagerToAdaptor(CVideoChannelManager(), nullptr));
         // The map parameter is a non-const reference and can't bind to a temporary map.
         // Dereferencing a temporary unique_ptr gives an lvalue that lives until the end of the
         // statement.
         EXPECT_FALSE(NSDictionaryToTranslateMap(nullptr, *std::make_unique<TranslateInfoMap>()));
         // The nil target decides the answer here and on the next line even though there is
         // nothing to convert: false, not an empty success.
         EXPECT_FALSE(TranslateLanguageListToNSArray({}, nullptr));
         EXPECT_FALSE(VoteResultListToNSArray({}, nullptr));
       }},
  };
  for (const auto& c : cases) {
    // The trace is what names the case in a failure, since the assertions sit in the lambda and
    // report only their own place.
    SCOPED_TRACE(c.name);
    c.check();
  }
}

// Record to object replaces what the receiving object held: converting the same record
// twice into one object gives one copy of each list, and one GUID text.
TEST(ConversionReplace, ConvertingTwiceGivesOneCopy) {
  // Every case converts into the same target twice. A conversion that appended would double the
  // length: 4 instead of 2 services, 6 instead of 3 options, 84 instead of 42 GUID characters.
  const struct {
    const char* name;
    std::function<size_t()> twice;  // the list's length after two conversions
    size_t want;
  } cases[] = {
      {"room services",
       [] {
         RoomInfo room;
         room.lsService = {{"a", "1"}, {"b", "2"}};
         RoomInfoObj object;
         RoomInfoToRoomInfoObj(room, &object);
         RoomInfoToRoomInfoObj(room, &object);
         return object.lsService->count();
       },
       2},
      {"vote items",
       [] {
         CVoteInfo vote;
         vote.lsItem = {{1, "q1", {}, {}}, {2, "q2", {}, {}}};
         VoteInfoObj object;
         VoteInfoToVoteInfoObj(vote, &object);
         VoteInfoToVoteInfoObj(vote, &object);
         return object.itemList->count();
       },
       2},
      {"vote options",
       [] {
         CVoteItem item{1, "q", {{"a", 0}, {"b", 0}, {"c", 0}}, {}};
         VoteItemObj object;
         VoteItemToVoteItemObj(item, &object);
         VoteItemToVoteItemObj(item, &object);
         return object.optionList->count();
       },
       3},
      {"chosen options",
       [] {
         VoteResultItemObj object;
         // Appending on the second call would leave 0, 2, 0, 2.
         VoteResultItemToVoteResultItemObj({0, {0, 2}}, &object);
         VoteResultItemToVoteResultItemObj({0, {0, 2}}, &object);
         return object.itemSelectList->count();
       },
       2},
      {"vote results",
       [] {
         auto array = NSMutableArray::make();
         // Here the caller's array is itself the target, so the conversion has to empty it;
         // anything the caller had put there is lost.
         VoteResultListToNSArray({{0, {1}}, {1, {0}}}, array.get());
         VoteResultListToNSArray({{0, {1}}, {1, {0}}}, array.get());
         return array->count();
       },
       2},
      {"languages",
       [] {
         auto array = NSMutableArray::make();
         const std::vector<TranslateLanguage> languages = {{"zh", "Chinese"}, {"en", "English"}};
         TranslateLanguageListToNSArray(languages, array.get());
         TranslateLanguageListToNSArray(languages, array.get());
         return array->count();
       },
       2},
      {"GUID text",
       [] {
         auto item = std::make_unique<WFILELISTITEM>();
         item->guidFile = {0xA, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
         FileListItemObj object;
         FileListItemToFileListItemObj(*item, &object);
         FileListItemToFileListItemObj(*item, &object);
         // The first number takes eight hex digits, the next two take four each and the eight
         // bytes two each: 8 + 4 + 4 + 16 = 32 digits, plus 10 commas between 11 groups, makes 42.
         EXPECT_EQ(Utf8(object.guidFile), "0000000a,0001,0002,03,04,05,06,07,08,09,0a");
         return object.guidFile->length();
       },
       42},
  };
  for (const auto& c : cases) EXPECT_EQ(c.twice(), c.want) << c.name;
}

// Object to record still appends: callers pass fresh records.
TEST(ConversionReplace, ObjectToRecordAppends) {
  VoteInfoObj object;
  object.itemList->addObject(std::make_shared<VoteItemObj>());
  CVoteInfo vote;
  // One item is already in the record and one comes from the object, so 2 means appended and 1
  // would mean replaced. The rule isn't general: area blocks, id sets and channel maps are
  // replaced in this direction too.
  vote.lsItem.push_back({});
  ASSERT_TRUE(VoteInfoObjToVoteInfo(&object, vote));
  EXPECT_EQ(vote.lsItem.size(), 2u);
}

TEST(ConversionReplace, ParticipantConvertedTwiceHoldsTheNewManagerOnly) {
  RoomUserInfo user;
  // The index operator creates the entries, so channels 1 and 2 exist with default contents.
  user.vclMgr.m_mapChannel[1] = {};
  user.vclMgr.m_mapChannel[2] = {};
  RoomUserInfoObj object;
  ASSERT_TRUE(RoomUserInfoToRoomUserInfoObj(user, &object));
  // This pointer is read only before the second conversion. That conversion may put another
  // manager in place, so the manager is fetched again afterwards.
  const CVideoChannelManager* first = object.vclMgr->videoChannelManager();
  ASSERT_EQ(first->GetChannelCount(), 2u);
  // Channel 2 is gone from the record only. Merging into the object's former manager would still
  // count 2.
  user.vclMgr.m_mapChannel.erase(2);
  ASSERT_TRUE(RoomUserInfoToRoomUserInfoObj(user, &object));
  EXPECT_EQ(object.vclMgr->videoChannelManager()->GetChannelCount(), 1u);
  RoomUserInfo back;
  // Channel 7 exists only in the receiving record. A count of 1 with key 1 present shows that it
  // was dropped.
  back.vclMgr.m_mapChannel[7] = {};
  ASSERT_TRUE(RoomUserInfoObjToRoomUserInfo(&object, back));
  EXPECT_EQ(back.vclMgr.GetChannelCount(), 1u);
  EXPECT_EQ(back.vclMgr.GetChannelMap().count(1), 1u);
}

// The chat conversions answer true for a nil object, where the other record conversions checked
// above answer false. Callers can't use the result to tell that nothing was converted.
TEST(ChatConversions, NilObjectsFollowTheirRule) {
  ChatMsgInfo chat;
  // Every number starts non-zero, so each zero checked below must have been written by the call
  // from the nil object.
  chat.nSerialNumber = 4;
  chat.dwColor = 9;
  chat.dwSrcUserID = 8;
  chat.bSrcUserType = 7;
  chat.dwSrcLiveUserID = 6;
  chat.dwDstUserID = 5;
  chat.bDstUserType = 3;
  chat.dwDstLiveUserID = 2;
  chat.bNeedCheck = 1;
  chat.strText = "text";
  chat.strSrcLiveUserName = "name";
  EXPECT_TRUE(ChatMsgInfoToChatMsgInfoObj(chat, nullptr));
  EXPECT_TRUE(ChatMsgInfoObjToChatMsgInfo(nullptr, chat));
  EXPECT_EQ(chat.nSerialNumber, 0);
  EXPECT_EQ(chat.dwColor, 0u);
  EXPECT_EQ(chat.dwSrcUserID, 0u);
  EXPECT_EQ(chat.bSrcUserType, 0);
  EXPECT_EQ(chat.dwSrcLiveUserID, 0u);
  EXPECT_EQ(chat.dwDstUserID, 0u);
  EXPECT_EQ(chat.bDstUserType, 0);
  EXPECT_EQ(chat.dwDstLiveUserID, 0u);
  EXPECT_EQ(chat.bNeedCheck, 0);
  // Only numbers are reset; the two texts keep what the record held, so a reused record can carry
  // old text.
  EXPECT_EQ(chat.strText, "text");
  EXPECT_EQ(chat.strSrcLiveUserName, "name");

  // Nil real users inside an object: their numbers are zero, the name stays.
  ChatMsgInfoObj object;
  object.src_real_user = nullptr;
  object.dst_real_user = nullptr;
  // The source id sits on the object itself and not in the real user, so 11 crosses although
  // src_real_user is nil.
  object.src_user_id = 11;
  // The call above zeroed these two, so they are set again; without that the zeros below would
  // prove nothing.
  chat.bSrcUserType = 7;
  chat.dwDstLiveUserID = 2;
  EXPECT_TRUE(ChatMsgInfoObjToChatMsgInfo(&object, chat));
  EXPECT_EQ(chat.dwSrcUserID, 11u);
  EXPECT_EQ(chat.bSrcUserType, 0);
  EXPECT_EQ(chat.dwDstLiveUserID, 0u);
  EXPECT_EQ(chat.strSrcLiveUserName, "name");
  EXPECT_TRUE(ChatMsgInfoToChatMsgInfoObj(chat, &object));  // nothing to fill, no crash

  uint8_t type = 1;
  uint32_t id = 1;
  std::string name = "kept";
  // The type and id are passed as references and zeroed, while the name goes by pointer and is
  // left alone.
  EXPECT_TRUE(ChatProxyUserObjToChatProxyUser(nullptr, type, id, &name));
  EXPECT_EQ(type, 0);
  EXPECT_EQ(id, 0u);
  EXPECT_EQ(name, "kept");
  EXPECT_TRUE(ChatProxyUserToChatProxyUserObj(1, 2, &name, nullptr));
}

// The destination has no name in the record: the object's stays as it was.
TEST(ChatConversions, DestinationNameStaysTheObjects) {
  ChatMsgInfoObj object;
  // The record carries a live user name for the source only. The destination's must be neither
  // blanked nor overwritten with "sender".
  object.dst_real_user->display_name->setString("receiver");
  ChatMsgInfo chat;
  chat.strSrcLiveUserName = "sender";
  ASSERT_TRUE(ChatMsgInfoToChatMsgInfoObj(chat, &object));
  EXPECT_EQ(Utf8(object.dst_real_user->display_name), "receiver");
  EXPECT_EQ(Utf8(object.src_real_user->display_name), "sender");
}
