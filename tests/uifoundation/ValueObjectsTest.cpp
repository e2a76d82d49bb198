// The value objects: defaults read through their property tables, strings that are
// never shared, the local-user check, VideoParamObj's equality, the deep copies of the
// remote parameters, the window-state copies and the viewer's weak views.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/support/UiFakes.h"
#include "ui/foundation/models/ChatFileRightsObjects.h"
#include "ui/foundation/models/MediaParamObjects.h"
#include "ui/foundation/models/RemoteParamObjects.h"
#include "ui/foundation/models/RoomUserObjects.h"
#include "ui/foundation/models/FileConvertInfoObj.h"
#include "ui/foundation/models/VNCViewConfigObj.h"
#include "ui/foundation/models/WndStateObjects.h"

namespace {

long long Number(const ValueObject& object, const char* name) {
  const ObjProperty* property = FindProperty(object.propertyTable(), name);
  if (!property) ADD_FAILURE() << object.className() << " has no " << name;
  return property ? ns_cast<NSNumber>(property->get(object))->integerValue() : -1;
}

// The numbers that do not start at 0, by class and property.
const std::map<std::string, std::map<std::string, long long>> kNonZeroDefaults = {
    {"RoomWndStateObj", {{"layoutMode", 1}}},
    {"RoomWndStateObj1", {{"bMode", 2}, {"bDataActive", 1}, {"bVideoRelayID", 1}}},
    {"VoteInfoObj", {{"dura", 15}}},  // minutes
    {"VoteResultItemObj", {{"itemIndex", -1}}},
    {"UserTerminalInfoObj", {{"terminalType", 31}}},
};

// The texts that do not start empty.
const std::map<std::string, std::string> kNonEmptyTexts = {{"UserTerminalInfoObj.mutexTerminal", "0"}};

// The texts that start nil, as the conversion report's record has them.
const std::set<std::string> kNilTexts = {"FileConvertInfoObj.guid", "FileConvertInfoObj.fileExtension",
                                         "FileConvertInfoObj.fileUrl", "FileConvertInfoObj.serverAddr"};

// The object properties that start nil; every other one holds a new object.
const std::set<std::string> kNilObjects = {"GroupRoomInfoObj.mapUser", "VNCViewConfigObj.hWndParent",
                                           "VNCViewConfigObj.hWndViewer", "OperateRightsDataObj.callback"};

// Every string an object holds, sub-objects included, with where it sits.
void CollectStrings(const ValueObject& object, const std::string& path, std::map<const NSObject*, std::string>& seen) {
  for (const ObjProperty& property : object.propertyTable()) {
    const Id value = property.get(object);
    const std::string where = path + "." + property.name;
    if (property.kind == PropertyKind::kString && value) {
      auto [at, fresh] = seen.emplace(value.get(), where);
      EXPECT_TRUE(fresh) << where << " shares its string with " << at->second;
    } else if (auto sub = ns_cast<ValueObject>(value)) {
      CollectStrings(*sub, where, seen);
    }
  }
}

}  // namespace

TEST(ValueObjects, EveryClassStartsFromItsDefaults) {
  for (const ValueObjectClass& type : ModelClasses()) {
    SCOPED_TRACE(type.name);
    const auto object = type.make();
    EXPECT_STREQ(object->className(), type.name);
    ASSERT_FALSE(object->propertyTable().empty());
    const auto nonZero = kNonZeroDefaults.find(type.name);
    for (const ObjProperty& property : object->propertyTable()) {
      SCOPED_TRACE(property.name);
      const Id value = property.get(*object);
      const std::string key = std::string(type.name) + "." + property.name;
      if (IsIntegerPropertyKind(property.kind)) {
        long long expected = 0;
        if (nonZero != kNonZeroDefaults.end() && nonZero->second.count(property.name))
          expected = nonZero->second.at(property.name);
        EXPECT_EQ(ns_cast<NSNumber>(value)->integerValue(), expected);
      } else if (property.kind == PropertyKind::kString && kNilTexts.count(key)) {
        EXPECT_EQ(value, nullptr);
      } else if (property.kind == PropertyKind::kString) {
        auto text = ns_cast<NSMutableString>(value);
        ASSERT_NE(text, nullptr);
        const auto preset = kNonEmptyTexts.find(key);
        EXPECT_EQ(text->utf8(), preset == kNonEmptyTexts.end() ? std::string() : preset->second);
      } else if (property.kind == PropertyKind::kArray) {
        ASSERT_NE(ns_cast<NSMutableArray>(value), nullptr);
        EXPECT_EQ(ns_cast<NSMutableArray>(value)->count(), 0u);
      } else if (property.kind == PropertyKind::kRect) {
        EXPECT_EQ(ns_cast<NSValue>(value)->rectValue(), NSRect{});
      } else {
        EXPECT_EQ(value == nullptr, kNilObjects.count(key) == 1);
      }
    }
  }
}

TEST(ValueObjects, ConversionReportListsItsPropertiesInOrder) {
  const FileConvertInfoObj report;
  std::string names;
  for (const ObjProperty& property : report.propertyTable()) names += std::string(property.name) + " ";
  EXPECT_EQ(names,
            "guid state remainTime fileSize subFileCount width height fileExtension checkCode queueFiles "
            "fileServerAppid fileUrl serverAddr ");
  const ObjProperty* state = FindProperty(report.propertyTable(), "state");
  ASSERT_TRUE(state);
  EXPECT_EQ(state->kind, PropertyKind::kI64);
  EXPECT_EQ(FindProperty(report.propertyTable(), "remainTime")->kind, PropertyKind::kU32);
  EXPECT_NE(report.description().find("  guid = nil;"), std::string::npos) << report.description();
}

TEST(ValueObjects, DescriptionsListEveryProperty) {
  for (const ValueObjectClass& type : ModelClasses()) {
    const auto object = type.make();
    const std::string text = object->description();
    EXPECT_EQ(text.rfind(std::string(type.name) + " {\n", 0), 0u) << text;
    for (const ObjProperty& property : object->propertyTable())
      EXPECT_NE(text.find(std::string("  ") + property.name + " = "), std::string::npos)
          << type.name << "." << property.name;
  }
  auto room = std::make_shared<RoomInfoObj>();
  room->strRoomName->setString("weekly");
  room->lsService->addObject(std::make_shared<RoomServiceInfoObj>());
  EXPECT_NE(room->description().find("  strRoomName = \"weekly\";\n"), std::string::npos);
  EXPECT_NE(room->description().find("  strToken = \"\";\n"), std::string::npos);

  // A token shows that it is set, never what it holds.
  room->strToken->setString("room-token-7f3a");
  GroupRoomInfoObj group;
  group.strToken->setString("group-token-9c1e");
  for (const std::string& text : {room->description(), group.description()}) {
    EXPECT_EQ(text.find("-token-"), std::string::npos) << text;
    EXPECT_NE(text.find("  strToken = <hidden>;\n"), std::string::npos) << text;
  }
}

TEST(ValueObjects, NoTwoPropertiesOrInstancesShareAString) {
  std::map<const NSObject*, std::string> seen;
  std::vector<std::shared_ptr<ValueObject>> alive;  // keeps every address taken
  for (int round = 0; round < 2; ++round)
    for (const ValueObjectClass& type : ModelClasses()) {
      alive.push_back(type.make());
      CollectStrings(*alive.back(), std::string(type.name) + "#" + std::to_string(round), seen);
    }
  EXPECT_GE(seen.size(), 80u);  // 43 strings per round

  RoomUserInfoObj user;
  user.strNickName->setString("nick");
  EXPECT_EQ(user.strUserName->length(), 0u);
}

TEST(ValueObjects, SubObjectsOfAParticipantAChatMessageAndAWindowState) {
  RoomUserInfoObj user;
  ASSERT_NE(user.vclMgr, nullptr);
  EXPECT_EQ(user.vclMgr->videoChannelManager(), nullptr);
  ASSERT_NE(user.audioChannel, nullptr);
  EXPECT_NE(RoomUserInfoObj().audioChannel, user.audioChannel);

  ChatMsgInfoObj message;
  ASSERT_NE(message.src_real_user, nullptr);
  ASSERT_NE(message.dst_real_user, nullptr);
  EXPECT_NE(message.src_real_user, message.dst_real_user);

  RoomWndStateObj state;
  EXPECT_EQ(state.layoutMode, 1);
  EXPECT_EQ(state.fullArea->style, 0);
  EXPECT_EQ(state.tabArea->id, 1);
  EXPECT_EQ(state.tabArea->style, 1);
  EXPECT_EQ(state.splitArea->id, 2);
  EXPECT_EQ(state.splitArea->style, 2);
  EXPECT_EQ(state.fullDataBlock->dataType, 6);
  EXPECT_FALSE(state.IsHaveFullArea());
  state.fullArea->idSet->addObject(NSNumber::numberWithInteger(1));
  EXPECT_TRUE(state.IsHaveFullArea());
  int32_t type = 7, value = 9;
  state.GetFullType(type, value);
  EXPECT_EQ(type, 7);
  EXPECT_EQ(value, 9);
}

TEST(ValueObjects, LocalUserIsTheSignedInUser) {
  RoomUserInfoObj user;
  user.dwUserID = 1001;
  EXPECT_FALSE(user.isLocalUser());  // nobody signed in
  testsupport::FakeSignedInUser signedIn;
  signedIn.id = 1001;
  EXPECT_TRUE(user.isLocalUser());
  signedIn.id = 1002;
  EXPECT_FALSE(user.isLocalUser());
  signedIn.id = 0;
  user.dwUserID = 0;
  EXPECT_TRUE(user.isLocalUser());
}

TEST(ValueObjects, ChatCheckIsOnExactlyAtModeTwo) {
  for (const auto& [mode, on] : {std::pair{0, false}, {1, false}, {2, true}, {3, false}}) {
    RoomInfoObj room;
    room.setChatCheckMode(uint8_t(mode));
    EXPECT_EQ(room.bEnableChatCheck, on) << mode;
  }
}

TEST(ValueObjects, VideoParamsCompareAllNineteenFields) {
  // The order the comparison (and every walk of the table) takes.
  const std::vector<std::string> order = {
      "nEncoderID", "nEncoderMode", "nFrameRate", "nVBRQuality", "nBitrate", "nKeyFrameInterval", "nCapDevIndex",
      "nWidth", "nHeigth", "nVideoInput", "nVideoStandand", "bAutoAdjust", "bDenoise", "bShowSysTime",
      "bShowUserName", "bVSlip", "bDefCamera", "bHFlip", "videoModal"};
  std::vector<std::string> names;
  for (const ObjProperty& property : VideoParamObj::properties()) names.push_back(property.name);
  EXPECT_EQ(names, order);
  EXPECT_TRUE(VideoParamObj().isEqual(std::make_shared<VideoParamObj>().get()));
  EXPECT_FALSE(VideoParamObj().isEqual(nullptr));
  EXPECT_FALSE(VideoParamObj().isEqual(std::make_shared<AudioParamObj>().get()));

  for (const ObjProperty& changed : VideoParamObj::properties()) {
    SCOPED_TRACE(changed.name);
    VideoParamObj a, b;
    long long next = 3;
    for (const ObjProperty& property : VideoParamObj::properties()) {  // equal, and no field 0
      property.set(a, NSNumber::numberWithInteger(next));
      property.set(b, NSNumber::numberWithInteger(next++));
    }
    ASSERT_TRUE(a.isEqual(&b));
    changed.set(b, NSNumber::numberWithInteger(1));
    EXPECT_FALSE(a.isEqual(&b));
    EXPECT_FALSE(b.isEqual(&a));
  }
}

namespace {

std::shared_ptr<RemoteAudioParamObj> FilledAudio() {
  auto audio = std::make_shared<RemoteAudioParamObj>();
  long long next = 1;
  for (const ObjProperty& property : AudioParamObj::properties())
    if (property.kind != PropertyKind::kString) property.set(*audio->param, NSNumber::numberWithInteger(next++));
  audio->param->strLastCapDevName->setString("mic");
  audio->param->strLastPlayDevName->setString("speaker");
  audio->lsPlayDevice->addObject(NSMutableString::make("play 1"));
  audio->lsPlayDevice->addObject(NSMutableString::make("play 2"));
  audio->lsCapDevice->addObject(NSMutableString::make("cap 1"));
  return audio;
}

std::shared_ptr<RemoteVideoParamObj> FilledVideo() {
  auto video = std::make_shared<RemoteVideoParamObj>();
  long long next = 1;
  for (const ObjProperty& property : RemoteVideoParamObj::properties())
    if (IsIntegerPropertyKind(property.kind)) property.set(*video, NSNumber::numberWithInteger(next++));
  for (int camera = 0; camera < 2; ++camera) {
    auto item = std::make_shared<RemoteVideoParamItemObj>();
    for (const ObjProperty& property : VideoParamObj::properties())
      property.set(*item->param, NSNumber::numberWithInteger(next++));
    item->szCapDevice->setString("camera " + std::to_string(camera));
    item->lsInput->addObject(NSMutableString::make("input a"));
    item->lsInput->addObject(NSMutableString::make("input b"));
    video->lsVideoParam->addObject(item);
  }
  return video;
}

std::vector<std::string> Texts(const NSArray& array) {
  std::vector<std::string> out;
  for (const Id& item : array.items()) out.push_back(ns_cast<NSString>(item)->utf8());
  return out;
}

}  // namespace

// The copy is read after its source is freed, so AddressSanitizer sees any reference
// into the source; a shared string or list, which its count keeps alive, shows in the
// identity checks and in a change made on one side.
TEST(ValueObjects, RemoteAudioCopySharesNothing) {
  auto source = FilledAudio();
  auto copy = source->copy();
  ASSERT_NE(copy->param, source->param);
  for (const ObjProperty& property : AudioParamObj::properties()) {
    SCOPED_TRACE(property.name);
    const Id mine = property.get(*copy->param), theirs = property.get(*source->param);
    EXPECT_TRUE(mine->isEqual(theirs.get()));
    if (property.kind == PropertyKind::kString) {
      EXPECT_NE(mine, theirs);
    }
  }
  EXPECT_NE(copy->lsPlayDevice, source->lsPlayDevice);
  EXPECT_NE(copy->lsPlayDevice->objectAtIndex(0), source->lsPlayDevice->objectAtIndex(0));

  ns_cast<NSMutableString>(copy->lsPlayDevice->objectAtIndex(0))->setString("changed in the copy");
  ns_cast<NSMutableString>(source->lsCapDevice->objectAtIndex(0))->setString("changed in the source");
  source->param->strLastCapDevName->setString("other mic");
  EXPECT_EQ(Texts(*source->lsPlayDevice), (std::vector<std::string>{"play 1", "play 2"}));
  source.reset();
  EXPECT_EQ(Texts(*copy->lsPlayDevice), (std::vector<std::string>{"changed in the copy", "play 2"}));
  EXPECT_EQ(Texts(*copy->lsCapDevice), (std::vector<std::string>{"cap 1"}));
  EXPECT_EQ(copy->param->strLastCapDevName->utf8(), "mic");
  EXPECT_EQ(copy->param->strLastPlayDevName->utf8(), "speaker");
  EXPECT_EQ(copy->param->nCapDevIndex, 1);
  EXPECT_EQ(copy->param->bAudioEngine, 14);
}

TEST(ValueObjects, RemoteVideoCopySharesNothing) {
  auto source = FilledVideo();
  auto copy = source->copy();
  for (const ObjProperty& property : RemoteVideoParamObj::properties())
    if (IsIntegerPropertyKind(property.kind)) {
      EXPECT_EQ(Number(*copy, property.name), Number(*source, property.name)) << property.name;
    }
  ASSERT_EQ(copy->lsVideoParam->count(), 2u);
  std::vector<std::shared_ptr<RemoteVideoParamItemObj>> originals;
  for (size_t i = 0; i < 2; ++i) {
    auto mine = ns_cast<RemoteVideoParamItemObj>(copy->lsVideoParam->objectAtIndex(i));
    auto theirs = ns_cast<RemoteVideoParamItemObj>(source->lsVideoParam->objectAtIndex(i));
    EXPECT_NE(mine, theirs);
    EXPECT_NE(mine->param, theirs->param);
    EXPECT_NE(mine->szCapDevice, theirs->szCapDevice);
    EXPECT_NE(mine->lsInput, theirs->lsInput);
    EXPECT_NE(mine->lsInput->objectAtIndex(0), theirs->lsInput->objectAtIndex(0));
    EXPECT_TRUE(mine->param->isEqual(theirs->param.get()));
  }
  auto firstSource = ns_cast<RemoteVideoParamItemObj>(source->lsVideoParam->objectAtIndex(0));
  firstSource->szCapDevice->setString("renamed");
  ns_cast<NSMutableString>(firstSource->lsInput->objectAtIndex(1))->setString("rewired");
  firstSource->param->bHFlip = 1;
  source.reset();
  firstSource.reset();
  auto first = ns_cast<RemoteVideoParamItemObj>(copy->lsVideoParam->objectAtIndex(0));
  EXPECT_EQ(first->szCapDevice->utf8(), "camera 0");
  EXPECT_EQ(Texts(*first->lsInput), (std::vector<std::string>{"input a", "input b"}));
  EXPECT_NE(first->param->bHFlip, 1);

  RemoteVideoParamObj empty;
  auto emptyCopy = empty.copy();
  ASSERT_NE(emptyCopy->lsVideoParam, nullptr);
  EXPECT_EQ(emptyCopy->lsVideoParam->count(), 0u);
  EXPECT_NE(emptyCopy->lsVideoParam, empty.lsVideoParam);
}

namespace {

std::shared_ptr<DataBlockObj> Block(int32_t type, uint64_t id) {
  auto block = std::make_shared<DataBlockObj>();
  block->dataType = type;
  block->dataID = id;
  return block;
}

}  // namespace

TEST(ValueObjects, WindowStateCopySharesTheBlocks) {
  RoomWndStateObj current;
  current.screenID = 1;
  current.layoutMode = 3;
  current.fullArea->idSet->addObject(NSNumber::numberWithInteger(2));
  current.tabArea->dataBlockList->addObject(Block(1, 10));
  current.tabArea->dataBlockList->addObject(Block(6, 20));
  current.splitArea->dataBlockList->addObject(Block(6, 30));
  current.fullDataBlock->dataID = 40;
  current.fullDataBlock->pollStateID = 5;

  RoomWndStateObj working;
  const auto ownFullArea = working.fullArea;
  working.copy(current);
  EXPECT_TRUE(working.isEqualTo(current));
  EXPECT_EQ(working.fullArea, ownFullArea);  // the receiver keeps its sub-objects
  EXPECT_NE(working.fullArea->idSet, current.fullArea->idSet);
  EXPECT_NE(working.tabArea->dataBlockList, current.tabArea->dataBlockList);
  EXPECT_EQ(working.fullDataBlock->pollStateID, 0u);  // not carried

  // A block changed through the copy is the current state's block.
  ns_cast<DataBlockObj>(working.tabArea->dataBlockList->objectAtIndex(0))->dataType = 5;
  EXPECT_EQ(ns_cast<DataBlockObj>(current.tabArea->dataBlockList->objectAtIndex(0))->dataType, 5);
  EXPECT_TRUE(working.isEqualTo(current));

  working.layoutMode = 1;
  EXPECT_FALSE(working.isEqualTo(current));
  working.layoutMode = 3;
  working.fullArea->idSet->addObject(NSNumber::numberWithInteger(1));  // the copy's list is its own
  EXPECT_EQ(current.fullArea->idSet->count(), 1u);
  EXPECT_FALSE(working.isEqualTo(current));
  working.fullArea->idSet->removeAllObjects();
  working.fullArea->idSet->addObject(NSNumber::numberWithInteger(2));  // a new but equal id
  EXPECT_TRUE(working.isEqualTo(current));
  working.splitArea->dataBlockList->removeAllObjects();  // replacing blocks leaves the source
  EXPECT_EQ(current.splitArea->dataBlockList->count(), 1u);

  auto area = AreaDataObj::newCopy(*current.tabArea);
  EXPECT_TRUE(area->isEqualTo(*current.tabArea));
  EXPECT_NE(area->dataBlockList, current.tabArea->dataBlockList);
}

TEST(ValueObjects, AreasCompareBlocksByIdentityAndBlocksIgnoreThePollState) {
  AreaDataObj a, b;
  a.dataBlockList->addObject(Block(6, 7));
  b.dataBlockList->addObject(Block(6, 7));
  EXPECT_TRUE(ns_cast<DataBlockObj>(a.dataBlockList->objectAtIndex(0))
                  ->isEqualTo(*ns_cast<DataBlockObj>(b.dataBlockList->objectAtIndex(0))));
  EXPECT_FALSE(a.isEqualTo(b));  // distinct blocks, equal fields
  b.dataBlockList->removeAllObjects();
  b.dataBlockList->addObject(a.dataBlockList->objectAtIndex(0));
  EXPECT_TRUE(a.isEqualTo(b));

  DataBlockObj x, y;
  x.pollStateID = 1;
  y.pollStateID = 2;
  EXPECT_TRUE(x.isEqualTo(y));
  y.pos = 1;
  EXPECT_FALSE(x.isEqualTo(y));
  x.copy(y);
  EXPECT_TRUE(x.isEqualTo(y));
  EXPECT_EQ(x.pollStateID, 1u);

  RoomWndStateObj1 first, second;
  first.bFull = 1;
  first.fullVideoMedia->dwUserID = 9;
  EXPECT_FALSE(first.isEqualTo(second));
  first.copyTo(second);
  EXPECT_TRUE(first.isEqualTo(second));
  EXPECT_NE(first.fullVideoMedia, second.fullVideoMedia);
}

TEST(ValueObjects, RightsCallbackIsHeldAsItsOwnCopy) {
  int calls = 0;
  OperateRightsDataObj::Callback block = [&calls](bool, const std::shared_ptr<OperateRightsDataObj>&) { ++calls; };
  OperateRightsDataObj request;
  request.callback = block;
  block = nullptr;
  ASSERT_TRUE(request.callback);
  request.callback(true, nullptr);
  EXPECT_EQ(calls, 1);
}

TEST(ValueObjects, ViewerConfigurationHoldsItsViewsWeakly) {
  for (const char* name : {"hWndParent", "hWndViewer"}) {
    SCOPED_TRACE(name);
    VNCViewConfigObj config;
    const ObjProperty* property = FindProperty(VNCViewConfigObj::properties(), name);
    ASSERT_NE(property, nullptr);
    EXPECT_EQ(property->get(config), nullptr);
    auto view = std::make_shared<NSView>(NSMakeRect(0, 0, 200, 100));
    property->set(config, view);
    EXPECT_EQ(property->get(config), view);
    view.reset();
    EXPECT_EQ(property->get(config), nullptr);  // gone, not dangling
  }
  VNCViewConfigObj config;
  EXPECT_EQ(config.hWndParent.lock(), nullptr);
  EXPECT_EQ(config.hWndViewer.lock(), nullptr);
}

TEST(ValueObjects, ViewerRectangleTruncatesOriginAndFarCorner) {
  struct Case {
    NSRect rect;
    ViewerRect core;
  } cases[] = {
      {NSMakeRect(10.7, 20.2, 100, 50), {10, 20, 110, 70}},
      {NSMakeRect(0.9, 0.9, 0.2, 0.05), {0, 0, 1, 0}},
      {NSMakeRect(-1.5, -2.5, 1, 1), {-1, -2, 0, -1}},  // toward zero
      {NSMakeRect(1e12, -1e12, 1, 1), {INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN}},
      {NSMakeRect(std::nan(""), 0, 1, 1), {0, 0, 0, 1}},
  };
  for (const Case& c : cases) {
    const ViewerRect core = ViewerRectFromRect(c.rect);
    EXPECT_EQ(core, c.core) << c.rect.origin.x << "," << c.rect.origin.y;
  }
  EXPECT_EQ(RectFromViewerRect({10, 20, 110, 70}), NSMakeRect(10, 20, 100, 50));
}
