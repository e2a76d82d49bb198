#pragma once
// Recorded files of the user's meetings, a page of them, and the notice of an uploaded
// product log (a request; it carries no reply status). Main thread only.
#include <cstdint>
#include <memory>

#include "ui/app/models/TagRespondInfoObj.h"

class TagRecordFileInfoObj final : public ValueObject {
 public:
  KQ_VALUE_OBJECT(TagRecordFileInfoObj)
  int64_t rescId = 0;
  int64_t roomId = 0;
  MutableText roomName = NewText();
  MutableText rescTitle = NewText();
  MutableText rescPath = NewText();
  MutableText nickname = NewText();
  MutableText deptName = NewText();
  MutableText startTime = NewText();
  MutableText endTime = NewText();
  MutableText recordDuration = NewText();
  int64_t videoType = 0;
  int64_t taskState = 0;
  int64_t videoDuration = 0;
  int64_t recordUserType = 0;
  int64_t shareId = 0;
  int64_t owner = 0;
};

class TagPageRecordFileListObj final : public ValueObject {
 public:
  KQ_VALUE_OBJECT(TagPageRecordFileListObj)
  RespondRef rep = NewRespond();
  MutableList recordFileInfoList = NewList();  // of TagRecordFileInfoObj
  int64_t currentPage = 0;
  int64_t pageSize = 0;
  int64_t totalRowsAmount = 0;
};

class TagProductLogParamObj final : public ValueObject {
 public:
  KQ_VALUE_OBJECT(TagProductLogParamObj)
  RespondRef rep;                  // nil: a notice, not a reply
  MutableList recordFileInfoList;  // nil: not used by the notice
  MutableText userName = NewText();
  MutableText productName = NewText();
  MutableText productVersion = NewText();
  MutableText devId = NewText();
  MutableText displayName = NewText();
  MutableText downloadUrl = NewText();
  MutableText logName = NewText();
  MutableText createTime = NewText();
  int64_t userId = 0;
  int64_t roomId = 0;
  uint64_t logType = 0;
};
