#pragma once
// The report document and the FTP client from the command line.
// uifront report [--data DIR] [--manual]
//   writes "<DIR>/Report.xml" (DIR: the data folder unless given) from the report data
//   source and prints it.
// uifront ftp mkdir URL FOLDER --user U --password-file FILE [--ca FILE] [--tls]
// uifront ftp put URL FILE --user U --password-file FILE [--ca FILE] [--tls]
//   one transfer through the program's FTP client (TLS tried first, demanded by --tls,
//   --ca trusted instead of the system's CAs): its status texts, then "ok" or "failed".
//   The password is read from a file, so that it shows in no process list.
// Exit 0 on success, 1 on failure, 2 for usage.
int ReportCommand(int argc, char** argv);
int FtpCommand(int argc, char** argv);
