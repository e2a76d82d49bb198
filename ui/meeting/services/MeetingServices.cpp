/*
 * Holds the process-wide slots behind MeetingServices: raw pointers to shared services, and makers
 * for the windows and panels. A setter fills a slot; the matching accessor returns the pointer or
 * runs the maker through Make. Installation therefore has to come before first use, and callers
 * must be ready for null. The slots have no lock, so setters and accessors must stay on one
 * thread.
 */
#include "ui/meeting/services/MeetingServices.h"

namespace {

// Borrowed pointers: nothing here deletes them, so whoever installs one must keep the object alive
// or set null before destroying it.
IMainMenu* g_mainMenu = nullptr;
IJoinDropdown* g_joinDropdown = nullptr;
IFileModel* g_fileModel = nullptr;
// Makers start empty. Install them only after static initialisation, since these objects may be
// constructed during it and the order across source files is unspecified.
MeetingServices::Maker<IExitWindow> g_makeExitWindow;
MeetingServices::Maker<IMeetingDataAreaCtrl> g_makeDataArea;
MeetingServices::Maker<IMeetingLayoutForLCR> g_makeLayoutForLCR;
MeetingServices::Maker<ILayoutSetWindow> g_makeLayoutSetWindow;
MeetingServices::Maker<IShareWindow> g_makeShareWindow;
MeetingServices::Maker<IRecordingToolItem> g_makeRecordingToolItem;
MeetingServices::Maker<IInvitationWindow> g_makeInvitationWindow;
MeetingServices::Maker<ISystemSetWindow> g_makeSystemSetWindow;
MeetingServices::Maker<IRemoteSystemSetWindow> g_makeRemoteSystemSetWindow;
MeetingServices::Maker<IDocumentsViewCtrl> g_makeDocumentsViewCtrl;
// A plain pointer rather than a maker, so callers share one instance and do not own it.
IMarkToolWhiteBoardCtrl* g_markToolWhiteBoard = nullptr;

// Tests the maker first, because calling an empty std::function throws std::bad_function_call. A
// maker may return null as well, and the caller cannot tell that from having no maker.
template <class T>
std::shared_ptr<T> Make(const MeetingServices::Maker<T>& maker) {
  return maker ? maker() : nullptr;
}

}  // namespace

IMainMenu* MeetingServices::mainMenu() { return g_mainMenu; }
// Replaces the earlier pointer without deleting it; callers that kept the old one are not told.
void MeetingServices::setMainMenu(IMainMenu* menu) { g_mainMenu = menu; }
IJoinDropdown* MeetingServices::joinDropdown() { return g_joinDropdown; }
void MeetingServices::setJoinDropdown(IJoinDropdown* dropdown) { g_joinDropdown = dropdown; }
IFileModel* MeetingServices::fileModel() { return g_fileModel; }
void MeetingServices::setFileModel(IFileModel* model) { g_fileModel = model; }
// Nothing is cached: two calls run the maker twice, and the caller must hold the result, as no
// reference is kept here.
std::shared_ptr<IExitWindow> MeetingServices::makeExitWindow() { return Make(g_makeExitWindow); }
// Affects later calls only; windows already made stay as they are. An empty maker makes the
// accessor answer null again.
void MeetingServices::setExitWindowMaker(Maker<IExitWindow> maker) { g_makeExitWindow = std::move(maker); }
std::shared_ptr<IMeetingDataAreaCtrl> MeetingServices::makeDataArea() { return Make(g_makeDataArea); }
void MeetingServices::setDataAreaMaker(Maker<IMeetingDataAreaCtrl> maker) { g_makeDataArea = std::move(maker); }
std::shared_ptr<IMeetingLayoutForLCR> MeetingServices::makeLayoutForLCR() { return Make(g_makeLayoutForLCR); }
void MeetingServices::setLayoutForLCRMaker(Maker<IMeetingLayoutForLCR> maker) { g_makeLayoutForLCR = std::move(maker); }
std::shared_ptr<ILayoutSetWindow> MeetingServices::makeLayoutSetWindow() { return Make(g_makeLayoutSetWindow); }
void MeetingServices::setLayoutSetWindowMaker(Maker<ILayoutSetWindow> maker) { g_makeLayoutSetWindow = std::move(maker); }
std::shared_ptr<IShareWindow> MeetingServices::makeShareWindow() { return Make(g_makeShareWindow); }
void MeetingServices::setShareWindowMaker(Maker<IShareWindow> maker) { g_makeShareWindow = std::move(maker); }
std::shared_ptr<IRecordingToolItem> MeetingServices::makeRecordingToolItem() { return Make(g_makeRecordingToolItem); }
void MeetingServices::setRecordingToolItemMaker(Maker<IRecordingToolItem> maker) { g_makeRecordingToolItem = std::move(maker); }
std::shared_ptr<IInvitationWindow> MeetingServices::makeInvitationWindow() { return Make(g_makeInvitationWindow); }
void MeetingServices::setInvitationWindowMaker(Maker<IInvitationWindow> maker) { g_makeInvitationWindow = std::move(maker); }
std::shared_ptr<ISystemSetWindow> MeetingServices::makeSystemSetWindow() { return Make(g_makeSystemSetWindow); }
void MeetingServices::setSystemSetWindowMaker(Maker<ISystemSetWindow> maker) { g_makeSystemSetWindow = std::move(maker); }
std::shared_ptr<IRemoteSystemSetWindow> MeetingServices::makeRemoteSystemSetWindow() { return Make(g_makeRemoteSystemSetWindow); }
void MeetingServices::setRemoteSystemSetWindowMaker(Maker<IRemoteSystemSetWindow> maker) { g_makeRemoteSystemSetWindow = std::move(maker); }
std::shared_ptr<IDocumentsViewCtrl> MeetingServices::makeDocumentsViewCtrl() { return Make(g_makeDocumentsViewCtrl); }
void MeetingServices::setDocumentsViewCtrlMaker(Maker<IDocumentsViewCtrl> maker) { g_makeDocumentsViewCtrl = std::move(maker); }
IMarkToolWhiteBoardCtrl* MeetingServices::markToolWhiteBoard() { return g_markToolWhiteBoard; }
// Passing null brings back the state before installation.
void MeetingServices::setMarkToolWhiteBoard(IMarkToolWhiteBoardCtrl* markTool) { g_markToolWhiteBoard = markTool; }
