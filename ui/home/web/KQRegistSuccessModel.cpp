#include "ui/home/web/KQRegistSuccessModel.h"

#include "ui/foundation/models/KQObjectModelAdditions.h"

KQ_PROPERTIES(KQRegistSuccessData, KQ_PROPERTY(KQRegistSuccessData, userName),
              KQ_SECRET_PROPERTY(KQRegistSuccessData, passWord))

std::shared_ptr<KQRegistSuccessModel> KQRegistSuccessModel::fromJSON(const std::string& json) {
  auto message = KQH5ToAppModel::fromMessageBody(json);
  if (!message) return nullptr;
  auto model = std::make_shared<KQRegistSuccessModel>();
  model->identity = message->identity;
  model->type = message->type;
  model->page = message->page;
  model->json = message->json;
  model->data = message->data;
  if (auto data = modelWithDict<KQRegistSuccessData>(message->dataDictionary())) model->registData = data;
  return model;
}
