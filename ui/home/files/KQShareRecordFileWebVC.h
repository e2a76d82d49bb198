#pragma once
// The front server's share page of one recording ("fileShare"): "initPage" is answered
// with the account token, type "serverRecordFile", manual 1, return viewer 0 and the one
// recording {"fileName", "rescId"}; a "shareFinished" with result 0 and type
// "serverRecordFile" shares the recording with the page's viewers (user ids) from the
// signed-in user through the front manager, and posts kNotificationFileShareFinish when
// the server takes it. A message without data, another result or another type shows the
// "分享失败" alert; a refused share is logged. Neither posts anything. Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/home/web/KQWebViewController.h"

class KQShareRecordFileWebVC : public KQWebViewController {
 public:
  static constexpr const char* kShareType = "serverRecordFile";

  // Set by the owning window before the view loads.
  std::string fileName;
  int64_t rescID = 0;

  std::string pageIdentifier() const override { return "fileShare"; }
  void initPage(const KQH5ToAppModel& message);
  void shareFinished(const KQH5ToAppModel& message);
  // The positive user ids of the message's "viewer" list (numbers or texts of digits);
  // every other entry is skipped and logged.
  static std::vector<int64_t> viewersOfMessage(const KQH5ToAppModel& message);

 protected:
  void addPageHandlers() override;

 private:
  void showShareFailure();
};
