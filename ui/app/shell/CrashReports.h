#pragma once
// The crash reports of earlier runs: a pending report is rendered into the data
// folder's "CrashReporter" folder, capture is enabled, and the reports not yet sent are
// packed and uploaded in the background. Main thread, except the upload's own work.
#include <string>

namespace shell {

class CrashReports {
 public:
  explicit CrashReports(std::string dataFolder);  // data folder, ending in "/"
  // A pending report goes to CrashReporter/, then capture is enabled.
  void handlePendingAndEnable();
  // Returns at once; the work runs on a background queue.
  void startUpload();
  // Removes the folder and the zip of an upload still under way.
  void cleanUpOnTerminate();

 private:
  std::string m_dataFolder;
};

}  // namespace shell
