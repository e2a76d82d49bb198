#include "ui/bridges/conversions/LayoutConversions.h"

bool WndDataBlockToDataBlockObj(const WndDataBlock& block, DataBlockObj* object) {
  if (!object) return false;
  object->pos = block.bPos;
  object->dataType = block.nDataType;
  object->dataID = block.dwDataID;
  object->userData = block.dwUserData;
  return true;
}

bool DataBlockObjToWndDataBlock(const DataBlockObj* object, WndDataBlock& block) {
  if (!object) return false;
  block.bPos = object->pos;
  block.nDataType = object->dataType;
  block.dwDataID = uint32_t(object->dataID);
  block.dwUserData = object->userData;
  return true;
}

bool WndFullAreaToFullAreaObj(const WndFullArea& area, FullAreaObj* object) {
  if (!object) return false;
  object->style = area.nStyle;
  object->userData = int32_t(area.dwUserData);
  if (!area.lsID.empty()) {
    auto ids = NSMutableArray::make();
    for (uint8_t id : area.lsID) ids->addObject(NSNumber::numberWithInteger(id));
    object->idSet = std::move(ids);
  }
  return true;
}

bool FullAreaObjToWndFullArea(const FullAreaObj* object, WndFullArea& area) {
  if (!object) return false;
  area.nStyle = object->style;
  area.dwUserData = uint32_t(object->userData);
  if (object->idSet && object->idSet->count() > 0) {
    std::vector<uint8_t> ids;
    for (const Id& item : object->idSet->items())
      if (auto number = ns_cast<NSNumber>(item)) ids.push_back(uint8_t(number->integerValue()));
    area.lsID = std::move(ids);
  }
  return true;
}

bool WndAreaToAreaDataObj(const WndDataArea& area, AreaDataObj* object) {
  if (!object) return false;
  object->id = area.bID;
  object->screenID = area.bScreenID;
  object->style = area.nStyle;
  object->userData = int32_t(area.dwUserData);
  if (!area.lsBlock.empty()) {
    auto blocks = NSMutableArray::make();
    for (const WndDataBlock& block : area.lsBlock) {
      auto entry = std::make_shared<DataBlockObj>();
      WndDataBlockToDataBlockObj(block, entry.get());
      blocks->addObject(std::move(entry));
    }
    object->dataBlockList = std::move(blocks);
  }
  return true;
}

bool AreaDataObjToWndArea(const AreaDataObj* object, WndDataArea& area) {
  if (!object) return false;
  area.bID = object->id;
  area.bScreenID = object->screenID;
  area.nStyle = object->style;
  area.dwUserData = uint32_t(object->userData);
  if (object->dataBlockList && object->dataBlockList->count() > 0) {
    std::vector<WndDataBlock> blocks;
    for (const Id& item : object->dataBlockList->items()) {
      WndDataBlock block;
      if (DataBlockObjToWndDataBlock(ns_cast<DataBlockObj>(item).get(), block)) blocks.push_back(block);
    }
    area.lsBlock = std::move(blocks);
  }
  return true;
}

bool WndStateInfoToRoomWndStateObj(const WndStateInfo& state, RoomWndStateObj* object) {
  if (!object) return false;
  object->screenID = state.bScreenID;
  object->layoutMode = state.nLayoutMode;
  WndFullAreaToFullAreaObj(state.fullArea, object->fullArea.get());
  WndAreaToAreaDataObj(state.tabArea, object->tabArea.get());
  WndAreaToAreaDataObj(state.splitArea, object->splitArea.get());
  WndDataBlockToDataBlockObj(state.fullDataBlock, object->fullDataBlock.get());
  return true;
}

bool RoomWndStateObjToWndStateInfo(const RoomWndStateObj* object, WndStateInfo& state) {
  if (!object) return false;
  state.bScreenID = object->screenID;
  state.nLayoutMode = object->layoutMode;
  FullAreaObjToWndFullArea(object->fullArea.get(), state.fullArea);
  AreaDataObjToWndArea(object->tabArea.get(), state.tabArea);
  AreaDataObjToWndArea(object->splitArea.get(), state.splitArea);
  DataBlockObjToWndDataBlock(object->fullDataBlock.get(), state.fullDataBlock);
  return true;
}

bool VideoPollingStateToVideoPollingStateObj(const VideoPollingStateInfo& state, VideoPollingStateObj* object) {
  if (!object) return false;
  object->id = state.bPollingType;
  object->operate = state.bOperation;
  object->screen = state.bScreen;
  object->position = state.bWindow;
  object->interval = state.dwInterval;
  object->current_user = state.dwCurrentUserID;
  object->next_user = state.dwNextUserID;
  return true;
}
