#pragma once
// What the UI adds to every view: frame shortcuts (top is origin y and bottom origin y +
// height, as in a flipped system, whatever the view's flipping), layer background and
// border, the switch that makes a view and its subviews ignore the mouse (through
// NSView's hit-test hook, installed once on first use), frame-following mouse
// tracking, and the view's controller and window.
// Frame-following tracking keeps one tracking rectangle per view: a frame change
// replaces the one it added before.
#include <memory>

#include "platform/appkit/NSView.h"
#include "platform/appkit/NSViewController.h"

NSPoint origin(const NSView& v);
void setOrigin(NSView& v, NSPoint p);
NSSize size(const NSView& v);
void setSize(NSView& v, NSSize s);
double left(const NSView& v);
void setLeft(NSView& v, double x);
double top(const NSView& v);
void setTop(NSView& v, double y);
double right(const NSView& v);
void setRight(NSView& v, double x);
double bottom(const NSView& v);
void setBottom(NSView& v, double y);
double width(const NSView& v);
void setWidth(NSView& v, double w);
double height(const NSView& v);
void setHeight(NSView& v, double h);
NSPoint bottomLeft(const NSView& v);
NSPoint bottomRight(const NSView& v);
NSPoint topRight(const NSView& v);
void scaleBy(NSView& v, double factor);
void fitInSize(NSView& v, NSSize target);

void setBl_backgroundColor(NSView& v, const NSColorRef& color);
NSColorRef bl_backgroundColor(NSView& v);
void setBorderWithCornerRadius(NSView& v, double radius, const NSColorRef& color, double borderWidth);

void setBl_userInteractionDisenabled(NSView& v, bool disabled);
bool bl_userInteractionDisenabled(const NSView& v);
// The platform's own hit test, which the hook reroutes to.
std::shared_ptr<NSView> bl_hitTest(NSView& v, NSPoint point);

void setBl_isTrackingRect(const std::shared_ptr<NSView>& v, bool on);
bool bl_isTrackingRect(const NSView& v);

std::shared_ptr<NSViewController> bl_viewController(const NSView& v);
void bl_removeAllSubView(NSView& v);
