/*
 * Holds the unowned pointer behind instance(); setInstance overwrites it without looking at the
 * old one.
 */
#include "ui/bridges/window/MeetingWindow.h"

namespace {
IMeetingWindow* g_meetingWindow = nullptr;
}  // namespace

IMeetingWindow* IMeetingWindow::instance() { return g_meetingWindow; }

void IMeetingWindow::setInstance(IMeetingWindow* window) { g_meetingWindow = window; }
