#pragma once
// uifront upload-logs (--public | --addresses FILE [--cfg CFG --login USER PASS])
//                     [--data DIR] [--ca FILE] [--tls]
// One log upload through the program's log uploader: "Report.xml", DIR's "log" folder
// (DIR: the data folder unless given) and its crash files, zipped and sent.
//   --public     to the public report server of the build settings (CrashReportFtpHost,
//                CrashReportFtpUser, CrashReportFtpPassword of the bundle).
//   --addresses  to the report servers of FILE, an address list as the configuration
//                centre answers it (its "ERR_HOMEPAGE" entry), each under
//                "<url>/client/report"; then the product-log notice to the front server
//                of CFG (a meetingMgrCfg.xml) signed in as USER. Without a sign-in the
//                notice cannot be sent: refused before anything is uploaded.
// The settings the uploader writes go to a settings home of the tool's own, removed at
// the end: the user's settings are never changed. Prints the uploader's log lines, then
// "uploaded" or "upload failed". Exit 0 when uploaded, 1 otherwise, 2 for usage.
int UploadLogsCommand(int argc, char** argv);
