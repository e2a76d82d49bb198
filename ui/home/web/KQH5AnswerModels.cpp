#include "ui/home/web/KQH5AnswerModels.h"

void KQInitCreateMeetingData::writeOwnFields(KQJsonWriter& writer) const {
  writeText(writer, "token", token);
  writeText(writer, "nickName", nickName);
  writeInteger(writer, "userId", userId);
}

void KQMeetingDetailData::writeOwnFields(KQJsonWriter& writer) const {
  writeInteger(writer, "room", room);
  writeInteger(writer, "userId", userId);
  writeInteger(writer, "openAudio", openAudio);
  writeInteger(writer, "openCamera", openCamera);
  writeText(writer, "token", token);
}

void KQMeetingInfoData::writeOwnFields(KQJsonWriter& writer) const {
  writeInteger(writer, "room", room);
  writeText(writer, "token", token);
}

void KQRegisterResponseData::writeOwnFields(KQJsonWriter& writer) const {
  writeText(writer, "clientSource", clientSource);
  writeText(writer, "clientVersion", clientVersion);
  writeText(writer, "agentCode", agentCode);
}

void KQShareRecordFileData::writeOwnFields(KQJsonWriter& writer) const {
  writeText(writer, "token", token);
  writeText(writer, "type", type);
  writeInteger(writer, "manual", manual);
  writeInteger(writer, "returnViewer", returnViewer);
  writer.Key("resource");
  writer.StartArray();
  for (const auto& item : resource) {
    writer.StartObject();
    writeText(writer, "fileName", item.fileName);
    writeInteger(writer, "rescId", item.rescId);
    writer.EndObject();
  }
  writer.EndArray();
}

std::shared_ptr<KQOpenUrlModel> KQOpenUrlModel::from(const KQH5ToAppModel& message) {
  auto model = std::make_shared<KQOpenUrlModel>();
  model->identity = message.identity;
  model->type = message.type;
  model->page = message.page;
  model->data->name = message.dataText("name");
  model->data->url = message.dataText("url");
  return model;
}
