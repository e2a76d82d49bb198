#pragma once
// Fills the meeting window's makers of the data area's classes (MeetingServices): the
// data area, the layout chooser, the three-column container, the recording tool item,
// the documents list and the file-type model. The program and meetingui call it before
// the meeting window loads. Main thread.

void InstallDataAreaServices();
