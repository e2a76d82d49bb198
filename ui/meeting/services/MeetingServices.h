#pragma once
// Where the meeting window finds its neighbours' services: the main menu, the join
// history and the file-type model (one each, installed by their owners), and makers of
// the windows and panels the meeting window creates and owns. The program installs the
// subsystems' own classes at start-up; tests install the recording fakes
// (tests/support/FakeMeetingServices.h). Until then the accessors answer null.
// Main thread only.
#include <functional>
#include <memory>

#include "ui/meeting/services/DataAreaServices.h"
#include "ui/meeting/services/HomeSettingsServices.h"
#include "ui/meeting/services/ShellServices.h"
#include "ui/meeting/services/WhiteboardServices.h"

class MeetingServices {
 public:
  template <class T>
  using Maker = std::function<std::shared_ptr<T>()>;

  static IMainMenu* mainMenu();
  static void setMainMenu(IMainMenu* menu);
  static IJoinDropdown* joinDropdown();
  static void setJoinDropdown(IJoinDropdown* dropdown);
  static IFileModel* fileModel();
  static void setFileModel(IFileModel* model);

  static std::shared_ptr<IExitWindow> makeExitWindow();
  static void setExitWindowMaker(Maker<IExitWindow> maker);
  static std::shared_ptr<IMeetingDataAreaCtrl> makeDataArea();
  static void setDataAreaMaker(Maker<IMeetingDataAreaCtrl> maker);
  static std::shared_ptr<IMeetingLayoutForLCR> makeLayoutForLCR();
  static void setLayoutForLCRMaker(Maker<IMeetingLayoutForLCR> maker);
  static std::shared_ptr<ILayoutSetWindow> makeLayoutSetWindow();
  static void setLayoutSetWindowMaker(Maker<ILayoutSetWindow> maker);
  static std::shared_ptr<IShareWindow> makeShareWindow();
  static void setShareWindowMaker(Maker<IShareWindow> maker);
  static std::shared_ptr<IRecordingToolItem> makeRecordingToolItem();
  static void setRecordingToolItemMaker(Maker<IRecordingToolItem> maker);
  static std::shared_ptr<IInvitationWindow> makeInvitationWindow();
  static void setInvitationWindowMaker(Maker<IInvitationWindow> maker);
  static std::shared_ptr<ISystemSetWindow> makeSystemSetWindow();
  static void setSystemSetWindowMaker(Maker<ISystemSetWindow> maker);
  static std::shared_ptr<IRemoteSystemSetWindow> makeRemoteSystemSetWindow();
  static void setRemoteSystemSetWindowMaker(Maker<IRemoteSystemSetWindow> maker);
  static std::shared_ptr<IDocumentsViewCtrl> makeDocumentsViewCtrl();
  static void setDocumentsViewCtrlMaker(Maker<IDocumentsViewCtrl> maker);
  // KQMarkToolWhiteBoardCtrl shareInstance.
  static IMarkToolWhiteBoardCtrl* markToolWhiteBoard();
  static void setMarkToolWhiteBoard(IMarkToolWhiteBoardCtrl* markTool);
};
