// A page's message bodies as they come in: any bytes decode to an envelope or to nil,
// keeping the body as received; a room read from one is positive, and so is every user
// id of a share's viewers; every body has a log text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ui/home/files/KQShareRecordFileWebVC.h"
#include "ui/home/web/KQH5Envelopes.h"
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
  }
  if (KQMaskedForLog(body).empty()) std::abort();
  return 0;
}
