/*
 * Lists the properties of each page answer's data class and turns a page's open-address message
 * into its typed form. The data classes derived from KQAppToH5Data start with the shared H5
 * entries; the recording entry is a plain value object and has none. The lists are written by
 * hand, so a member added to a class needs its entry here as well.
 */
#include "ui/home/web/KQH5AnswerModels.h"

// Each class that carries a token enters it with KQ_SECRET_PROPERTY instead of KQ_PROPERTY; a new
// token member should follow suit.
KQ_PROPERTIES(KQInitCreateMeetingData, KQ_H5_DATA_PROPERTIES(KQInitCreateMeetingData),
              KQ_SECRET_PROPERTY(KQInitCreateMeetingData, token), KQ_PROPERTY(KQInitCreateMeetingData, nickName),
              KQ_PROPERTY(KQInitCreateMeetingData, userId))

KQ_PROPERTIES(KQMeetingDetailData, KQ_H5_DATA_PROPERTIES(KQMeetingDetailData), KQ_PROPERTY(KQMeetingDetailData, room),
              KQ_PROPERTY(KQMeetingDetailData, userId), KQ_PROPERTY(KQMeetingDetailData, openAudio),
              KQ_PROPERTY(KQMeetingDetailData, openCamera), KQ_SECRET_PROPERTY(KQMeetingDetailData, token))

KQ_PROPERTIES(KQMeetingInfoData, KQ_H5_DATA_PROPERTIES(KQMeetingInfoData), KQ_PROPERTY(KQMeetingInfoData, room),
              KQ_SECRET_PROPERTY(KQMeetingInfoData, token))

KQ_PROPERTIES(KQRegisterResponseData, KQ_H5_DATA_PROPERTIES(KQRegisterResponseData),
              KQ_PROPERTY(KQRegisterResponseData, clientSource), KQ_PROPERTY(KQRegisterResponseData, clientVersion),
              KQ_PROPERTY(KQRegisterResponseData, agentCode))

KQ_PROPERTIES(KQShareRecordFileResource, KQ_PROPERTY(KQShareRecordFileResource, fileName),
              KQ_PROPERTY(KQShareRecordFileResource, rescId))

KQ_PROPERTIES(KQShareRecordFileData, KQ_H5_DATA_PROPERTIES(KQShareRecordFileData),
              KQ_SECRET_PROPERTY(KQShareRecordFileData, token), KQ_PROPERTY(KQShareRecordFileData, type),
              KQ_PROPERTY(KQShareRecordFileData, manual), KQ_PROPERTY(KQShareRecordFileData, returnViewer),
              KQ_PROPERTY(KQShareRecordFileData, resource))

std::shared_ptr<KQOpenUrlModel> KQOpenUrlModel::from(const KQH5ToAppModel& message) {
  // Each call makes a new model with its own strings, so it may outlive the message. Its data
  // object is created with the model and can be filled without a null test.
  auto model = std::make_shared<KQOpenUrlModel>();
  model->identity = message.identity;
  model->type = message.type;
  model->page = message.page;
  model->data->name = message.dataText("name");
  model->data->url = message.dataText("url");
  return model;
}
