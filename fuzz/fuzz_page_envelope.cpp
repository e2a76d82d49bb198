// A page's message bodies as they come in: any bytes decode to an envelope or to nil,
// keeping the body as received; a room read from one is positive, and so is every user
// id of a share's viewers; a sign-up's account reads as texts or nothing; an answer that
// copies the message's identity and page is JSON without a raw U+2028 or U+2029; every
// body has a log text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ui/home/files/KQShareRecordFileWebVC.h"
#include "platform/foundation/JsonValues.h"
#include "ui/home/web/KQH5Envelopes.h"
#include "ui/home/web/KQRegistSuccessModel.h"
#include "ui/home/web/KQScheduleMeetingDetailViewController.h"
#include "ui/home/web/KQWebLogMask.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string body(reinterpret_cast<const char*>(data), size);
  if (auto model = KQH5ToAppModel::fromMessageBody(body)) {
    if (model->json != body) std::abort();
    if (auto room = KQScheduleMeetingDetailViewController::roomOfMessage(*model); room && *room <= 0) std::abort();
    (void)model->dataText("url");
    for (int64_t id : KQShareRecordFileWebVC::viewersOfMessage(*model))
      if (id < 1 || id > INT32_MAX) std::abort();
    auto signUp = KQRegistSuccessModel::fromJSON(body);
    if (!signUp || !signUp->registData) std::abort();
    KQAppToH5Model answer;
    answer.answering(*model);
    const std::string json = answer.toJSONString();
    if (json.find("\u2028") != std::string::npos || json.find("\u2029") != std::string::npos) std::abort();
    if (!jsonvalues::DecodeText(json)) std::abort();
  }
  if (KQMaskedForLog(body).empty()) std::abort();
  return 0;
}
