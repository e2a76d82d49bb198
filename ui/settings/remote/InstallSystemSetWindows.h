#pragma once
// Gives the meeting window its two settings controllers: the remote member settings
// window and the system settings controller (MeetingServices' makers). Main thread only.
void InstallSystemSetWindows();
void UninstallSystemSetWindows();
