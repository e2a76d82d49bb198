#pragma once
// The application's alerts: informational sheets with buttons and a handler (the same
// message is not stacked twice: a second request joins the alert already showing it),
// the OK and OK/Cancel shortcuts, a sheet with a picture of the caller's, and an
// application-modal alert. Button titles are text keys, looked up when the alert is
// built. Main thread only.
//
// The rule for beginning any alert's sheet, installed for every alert of the process
// before the first one shows: a sheet begun again on an alert that is up joins it (its
// handler runs after the first, with the same response); with no parent window the key
// window is taken, else bl_visibleWindow.
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/NSAlert.h"

namespace NSAlertBLAdd {

using Handler = NSAlert::CompletionHandler;

// Installs the rule above; later calls do nothing.
void installSheetRule();
void bl_beginSheetModalForWindow(NSAlert& alert, const std::shared_ptr<NSWindow>& window, Handler handler);

NSAlertRef showAlertWithTitle(const std::string& title, const std::string& message,
                              const std::vector<std::string>& buttons, NSImageRef icon,
                              const std::shared_ptr<NSWindow>& window, Handler handler);
NSAlertRef showAlertWithTitle(const std::string& title, const std::string& message,
                              const std::vector<std::string>& buttons, NSImageRef icon, Handler handler);
NSAlertRef showAlertWithMessage(const std::string& message);
NSAlertRef showAlertWithMessage(const std::string& message, Handler handler);
// OK answers 1000, Cancel 1001.
NSAlertRef showAlertOKCancleWithMessage(const std::string& message, Handler handler);
// The standard icon replaced by the image; negative responses (a sheet ended from code)
// do not reach the handler. Not kept in allAlert.
NSAlertRef showAlertWithMessage(const std::string& message, const std::vector<std::string>& buttons,
                                NSImageRef costomImage, Handler handler);
// Runs application-modally with "ProductName" as the window title; returns the alert
// once it was dismissed.
NSAlertRef showModalAlertWithTitle(const std::string& title, const std::string& message, const std::string& okButton,
                                   NSImageRef icon);
NSAlertRef showModalAlertWithMessage(const std::string& message);

// Ends the sheet with the stop response (its handlers run), closes the alert's window
// and takes it out of allAlert.
void closeSheetModal(const NSAlertRef& alert);

}  // namespace NSAlertBLAdd
