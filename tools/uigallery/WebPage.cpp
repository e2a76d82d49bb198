// The web page bridge's page: a schedule, sign-up, meeting information or record-sharing
// page in its window, its address given or looked up, each page message and answer
// printed as the log masks it.
#include <cstdio>
#include <string>

#include "platform/foundation/NSValue.h"
#include "platform/webkit/WebKitGtkBackend.h"
#include "tools/uigallery/GalleryPage.h"
#include "ui/app/front/MeetingFrontService.h"
#include "ui/foundation/support/UiLog.h"
#include "ui/home/files/KQShareRecordFileWebVC.h"
#include "ui/home/invite/KQMeetingInfoController.h"
#include "ui/home/web/KQRegisterViewController.h"
#include "ui/home/web/KQScheduleMeetingDetailViewController.h"
#include "ui/home/web/KQScheduleMeetingViewController.h"

namespace {
// These values apply when SetWebPageOptions is not called.
std::string g_h5 = "meetingDetail";
int64_t g_room = 0;
std::string g_url;
bool g_live = false;
}  // namespace

// The name is checked before anything is stored, so a rejected one leaves the earlier options in
// place. MakeWebPage relies on this check: its last branch takes whatever is left to be fileShare.
bool SetWebPageOptions(const std::string& h5, int64_t room, const std::string& url, bool live) {
  if (h5 != "meetingDetail" && h5 != "createMeeting" && h5 != "register" && h5 != "roomInfo" && h5 != "fileShare")
    return false;
  g_h5 = h5;
  g_room = room;
  g_url = url;
  g_live = live;
  return true;
}

GalleryPage MakeWebPage() {
  GalleryPage page;
  // Done before a controller exists, so the backend is in place by the time one needs it. If it
  // cannot be installed, the page is returned without a window.
  if (g_live) {
    std::string reason;
    if (!platform::InstallWebKitGtkBackend(&reason, GalleryErr())) {
      std::fprintf(GalleryErr(), "uigallery: %s\n", reason.c_str());
      return page;
    }
  }
  // Replaces the whole address table with a single entry, the page's name leading to a dictionary
  // with its url. Without a given address the table is left alone.
  if (!g_url.empty()) {
    auto pages = NSMutableDictionary::make();
    auto entry = NSMutableDictionary::make();
    entry->setObject(NSString::from(g_url), NSString::from("url"));
    pages->setObject(entry, NSString::from(g_h5));
    MeetingFrontService::instance()->H5AddressDict = pages;
  }
  // The bridge's own lines, masked where they are written.
  SetUiLogCallback([](const std::string& line) {
    // Only lines that begin with one of these heads pass. The heads start differently, so a line
    // is reported at most once.
    for (const char* head : {"didReceiveScriptMessage", "sendMessageToWeb", "KQWebViewController:"}) {
      if (line.rfind(head, 0) == 0) GalleryReport(line);
    }
  });
  std::shared_ptr<KQWebViewController> controller;
  if (g_h5 == "meetingDetail") {
    auto detail = std::make_shared<KQScheduleMeetingDetailViewController>();
    detail->roomId = g_room;
    controller = detail;
  } else if (g_h5 == "createMeeting") {
    controller = std::make_shared<KQScheduleMeetingViewController>();
  } else if (g_h5 == "register") {
    auto signUp = std::make_shared<KQRegisterViewController>();
    signUp->registerCallBack = [](const std::shared_ptr<KQRegistSuccessModel>& result) {
      // The name may be null, in which case the report ends after the colon.
      const auto& name = result->registData->userName;
      GalleryReport("registered: " + (name ? name->utf8() : std::string()));
    };
    controller = signUp;
  } else if (g_h5 == "roomInfo") {
    controller = std::make_shared<KQMeetingInfoController>();
  } else {
    auto share = std::make_shared<KQShareRecordFileWebVC>();
    share->fileName = "meeting-record.mp4";
    // The room number doubles as the recording's id here, with 1 used when it is zero or negative.
    share->rescID = g_room > 0 ? g_room : 1;
    controller = share;
  }
  page.window = NSWindow::make({{0, 0}, {800, 600}});
  page.window->setContentViewController(controller);
  // Keeps the controller alive with the page, since the local pointer ends here.
  page.owners.push_back(controller);
  page.namedViews.emplace_back("loading", controller->loadingView());
  return page;
}
