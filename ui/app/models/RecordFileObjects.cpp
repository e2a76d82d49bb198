#include "ui/app/models/RecordFileObjects.h"

KQ_PROPERTIES(TagRecordFileInfoObj, KQ_PROPERTY(TagRecordFileInfoObj, rescId), KQ_PROPERTY(TagRecordFileInfoObj, roomId),
              KQ_PROPERTY(TagRecordFileInfoObj, roomName), KQ_PROPERTY(TagRecordFileInfoObj, rescTitle),
              KQ_PROPERTY(TagRecordFileInfoObj, rescPath), KQ_PROPERTY(TagRecordFileInfoObj, nickname),
              KQ_PROPERTY(TagRecordFileInfoObj, deptName), KQ_PROPERTY(TagRecordFileInfoObj, startTime),
              KQ_PROPERTY(TagRecordFileInfoObj, endTime), KQ_PROPERTY(TagRecordFileInfoObj, recordDuration),
              KQ_PROPERTY(TagRecordFileInfoObj, videoType), KQ_PROPERTY(TagRecordFileInfoObj, taskState),
              KQ_PROPERTY(TagRecordFileInfoObj, videoDuration), KQ_PROPERTY(TagRecordFileInfoObj, recordUserType),
              KQ_PROPERTY(TagRecordFileInfoObj, shareId), KQ_PROPERTY(TagRecordFileInfoObj, owner))
KQ_PROPERTIES(TagPageRecordFileListObj, KQ_PROPERTY(TagPageRecordFileListObj, rep),
              KQ_PROPERTY(TagPageRecordFileListObj, recordFileInfoList), KQ_PROPERTY(TagPageRecordFileListObj, currentPage),
              KQ_PROPERTY(TagPageRecordFileListObj, pageSize), KQ_PROPERTY(TagPageRecordFileListObj, totalRowsAmount))
KQ_PROPERTIES(TagProductLogParamObj, KQ_PROPERTY(TagProductLogParamObj, rep),
              KQ_PROPERTY(TagProductLogParamObj, recordFileInfoList), KQ_PROPERTY(TagProductLogParamObj, userName),
              KQ_PROPERTY(TagProductLogParamObj, productName), KQ_PROPERTY(TagProductLogParamObj, productVersion),
              KQ_PROPERTY(TagProductLogParamObj, devId), KQ_PROPERTY(TagProductLogParamObj, displayName),
              KQ_PROPERTY(TagProductLogParamObj, downloadUrl), KQ_PROPERTY(TagProductLogParamObj, logName),
              KQ_PROPERTY(TagProductLogParamObj, createTime), KQ_PROPERTY(TagProductLogParamObj, userId),
              KQ_PROPERTY(TagProductLogParamObj, roomId), KQ_PROPERTY(TagProductLogParamObj, logType))
