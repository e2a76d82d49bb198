/*
 * Keeps one process-wide slot for each diagnostics service. The service pointers are atomics, so a
 * reader on another thread gets either the old or the new pointer; the setters store without
 * deleting, so the slots own nothing.
 */
#include "ui/foundation/support/DiagnosticsServices.h"

#include <atomic>

namespace {
// Installed once at start-up, read from any thread.
std::atomic<IAnalyticsAgent*> g_agent{nullptr};
std::atomic<IFeatureModel*> g_featureModel{nullptr};
std::atomic<IUploadLogTool*> g_uploadLogTool{nullptr};
std::atomic<IFtpUpload*> g_ftpUpload{nullptr};
// A function-local static is built on the first call, so a setter that runs during another file's
// static initialisation still finds it ready.
std::function<std::unique_ptr<IReportDataSource>()>& ReportMaker() {  // set once, before use
  static std::function<std::unique_ptr<IReportDataSource>()> maker;
  return maker;
}
}  // namespace

IAnalyticsAgent* DiagnosticsServices::analyticsAgent() { return g_agent.load(); }
void DiagnosticsServices::setAnalyticsAgent(IAnalyticsAgent* agent) { g_agent.store(agent); }
IFeatureModel* DiagnosticsServices::featureModel() { return g_featureModel.load(); }
void DiagnosticsServices::setFeatureModel(IFeatureModel* model) { g_featureModel.store(model); }
IUploadLogTool* DiagnosticsServices::uploadLogTool() { return g_uploadLogTool.load(); }
void DiagnosticsServices::setUploadLogTool(IUploadLogTool* tool) { g_uploadLogTool.store(tool); }
IFtpUpload* DiagnosticsServices::ftpUpload() { return g_ftpUpload.load(); }
void DiagnosticsServices::setFtpUpload(IFtpUpload* ftp) { g_ftpUpload.store(ftp); }

std::unique_ptr<IReportDataSource> DiagnosticsServices::makeReportDataSource() {
  // Calling an empty std::function throws, hence the test first.
  return ReportMaker() ? ReportMaker()() : nullptr;
}
void DiagnosticsServices::setReportDataSourceMaker(std::function<std::unique_ptr<IReportDataSource>()> maker) {
  ReportMaker() = std::move(maker);
}
