#pragma once
// What the base view library adds to every view controller (functions over the
// receiver stand in for the platform category): a BLWindow of its own, showing it
// normally or modally, going back to the window it replaced, pushing and popping
// controllers inside one window with a fade, and a navigation bar.
// The controller holds its window; the window names the controller as its content
// controller without holding it, so neither keeps the other alive for ever.
// The window to go back to is held weakly: one freed meanwhile reads as nil.
// Main thread only.
#include <memory>

#include "platform/appkit/NSViewController.h"
#include "ui/foundation/widgets/BLImageView.h"
#include "ui/foundation/windows/BLWindow.h"

std::shared_ptr<BLWindow> bl_window(const NSViewController& controller);
// Stores the window and makes the controller its content controller (loading the view).
void setBl_window(NSViewController& controller, const std::shared_ptr<BLWindow>& window);
std::shared_ptr<NSWindow> bl_theLastWindow(const NSViewController& controller);
void setBl_theLastWindow(NSViewController& controller, const std::shared_ptr<NSWindow>& window);
bool bl_needNavBar(const NSViewController& controller);
void setBl_needNavBar(NSViewController& controller, bool need);
std::shared_ptr<BLImageView> bl_NavigationBar(const NSViewController& controller);
void setBl_NavigationBar(NSViewController& controller, const std::shared_ptr<BLImageView>& bar);

// A new controller of class T (made with make_shared, or create<T> when it has one)
// hosted in a new BLWindow of the frame (the default frame for the zero rectangle).
void bl_attachNewWindow(const std::shared_ptr<NSViewController>& controller, NSRect frame);
template <class T>
std::shared_ptr<T> bl_initWithWindowFrame(NSRect frame) {
  auto controller = std::make_shared<T>();
  bl_attachNewWindow(controller, frame);
  return controller;
}
template <class T>
std::shared_ptr<T> bl_initWithWindow() {
  return bl_initWithWindowFrame<T>({});
}

void bl_showWindow(NSViewController& controller);
// Answers the modal session's response.
long bl_runModal(NSViewController& controller);
void invisibleWindow(NSViewController& controller, std::shared_ptr<NSWindow> window, bool isClose);
void bl_showWindowWithClose(NSViewController& controller, const std::shared_ptr<NSWindow>& window);
void bl_showWindowWithHid(NSViewController& controller, const std::shared_ptr<NSWindow>& window);
// The target presents the receiver as a modal window: the receiver's own window (a new
// one when it has none) runs application-modally until the receiver is dismissed (Back,
// popViewController, bl_windowBack), its window closes or stopModal; answers the
// session's code, with the receiver dismissed and its window closed. Refused (abort)
// while the receiver is presented already.
long bl_showModalWithTarget(NSViewController& controller, const std::shared_ptr<NSViewController>& target);
long bl_showModalWithTarget(NSViewController& controller, const std::shared_ptr<NSViewController>& target,
                            const std::shared_ptr<NSWindow>& hide);
void bl_windowBack(NSViewController& controller);
void pushViewController(NSViewController& controller, const std::shared_ptr<NSViewController>& pushed);
void popViewController(NSViewController& controller);
