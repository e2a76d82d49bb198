// The login window's account pane (both tabs side by side) and the two join panes, each
// in a window of its own. Nothing is sent: the front service is the application's own,
// never started, and the recent rooms are the gallery's empty defaults.
#include <memory>

#include "tools/uigallery/GalleryPage.h"
#include "ui/app/join/KQAccountLoginViewController.h"
#include "ui/app/join/KQJoinMeetingViewController.h"
#include "ui/app/join/KQLoginJoinMeetingViewController.h"
#include "ui/app/login/KQWndLoginCtrl.h"

namespace {

// Records the parts of a join form that the gallery looks at. The inputs all share the name
// "field", so only their order tells them apart: room ID, room password, nickname. An input the
// form does not have is left out, which moves the later ones up.
void NameFields(GalleryPage& page, const JoinPaneForm& form) {
  for (const auto& field : {form.roomIDTextEdit, form.roomPwTextEdit, form.nickNameTextEdit})
    if (field) page.namedViews.emplace_back("field", field);
  page.namedViews.emplace_back("join", form.loginBtn);
  page.textViews.push_back(form.titleLab);
}

}  // namespace

GalleryPage MakeAccountPage() {
  const NSRect pane = LoginPaneFrame();
  GalleryPage page;
  // Twice the pane's width: the account tab starts at x 0 and the phone tab at one pane width.
  page.window = NSWindow::make(NSMakeRect(0, 0, 2 * pane.size.width, pane.size.height), NSWindowStyleMaskBorderless);
  for (int tab = 0; tab < 2; ++tab) {
    // Each tab gets a controller of its own, so that both can be seen at once.
    auto controller = KQAccountLoginViewController::make();
    auto view = controller->view();
    view->setFrameOrigin({tab * pane.size.width, 0});
    page.window->contentView()->addSubview(view);
    controller->viewWillAppear();
    // Switches the second pane to the phone tab by calling the button's action directly, without a
    // sender, once the pane has appeared.
    if (tab == 1) controller->phoneBtnAction(nullptr);
    page.owners.push_back(controller);
    page.namedViews.emplace_back("pane", view);
    // Names only the inputs of the tab that this controller shows.
    for (const auto& field : tab == 0 ? std::vector{controller->accountTextField, controller->passwordTextField}
                                      : std::vector{controller->phoneTextField, controller->codeTextField})
      page.namedViews.emplace_back("field", field);
    page.namedViews.emplace_back("login", tab == 0 ? controller->accountLoginBtn : controller->phoneLoginBtn);
  }
  return page;
}

GalleryPage MakeJoinLoginPage() {
  auto controller = KQLoginJoinMeetingViewController::make();
  GalleryPage page;
  page.window = NSWindow::make(LoginPaneFrame(), NSWindowStyleMaskBorderless);
  page.window->setContentView(controller->view());
  // Called by hand, because the window is given only the view and knows nothing of the controller.
  controller->viewWillAppear();
  page.owners.push_back(controller);
  page.owners.push_back(KQWndLoginCtrl::instance());
  page.namedViews.emplace_back("pane", controller->view());
  NameFields(page, controller->form());
  return page;
}

GalleryPage MakeJoinHomePage() {
  auto controller = KQJoinMeetingViewController::make();
  GalleryPage page;
  page.window = NSWindow::make(NSMakeRect(0, 0, 420, 360), NSWindowStyleMaskBorderless);
  // The size must be taken before the next line replaces the content view it is read from.
  controller->view()->setFrame(page.window->contentView()->bounds());
  page.window->setContentView(controller->view());
  controller->viewWillAppear();
  page.owners.push_back(controller);
  page.namedViews.emplace_back("pane", controller->view());
  NameFields(page, controller->form());
  return page;
}
