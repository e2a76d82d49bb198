#pragma once
// Fills the meeting window's makers of the data area's classes (MeetingServices): the
// data area, the layout chooser, the three-column container and the recording tool
// item. The program and meetingui call it before the meeting window loads. Main thread.

void InstallDataAreaServices();
