#pragma once
// kqcore sysinfo: prints the device description the client reports (the problem report's
// texts and the analytics device data), one "name: value" line each.
// kqcore report --ftp URL --user U --password-file F FOLDER: packs FOLDER at deflate 9
// and uploads it as a manual report under URL's folder, printing the progress; 0 when
// the server accepted the archive. The password is read from F and never printed.
int RunSysInfo();
int RunReport(int argc, char** argv);
