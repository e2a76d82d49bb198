#pragma once
// The sign-up page's "registSuccess" message in typed form: the account name and the
// password it registered. Threads: any; the objects are not shared between threads.
#include <memory>
#include <string>

#include "ui/home/web/KQH5Envelopes.h"

class KQRegistSuccessData final : public KQH5ToAppData {
 public:
  KQ_VALUE_OBJECT(KQRegistSuccessData)
  std::shared_ptr<NSMutableString> userName;
  std::shared_ptr<NSMutableString> passWord;
};

class KQRegistSuccessModel final : public KQH5ToAppModel {
 public:
  // The message's raw text read again; nil when it is no envelope. A "data" that is no
  // object gives empty data.
  static std::shared_ptr<KQRegistSuccessModel> fromJSON(const std::string& json);

  std::shared_ptr<KQRegistSuccessData> registData = std::make_shared<KQRegistSuccessData>();
};
