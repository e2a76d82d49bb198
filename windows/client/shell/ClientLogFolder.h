#pragma once
// The one name of the client's log folder: where the framework writes the day folders of
// the logs under the data folder ("<data>/log/"). The crash reports land there beside the
// logs, and problem reports collect it. Dumps are kept elsewhere (ClientDumpFolder): a
// dump never leaves the machine with a report.
#include <string>

// "<data>/log/" (with the trailing "/"); the framework's own root when data is empty.
std::string ClientLogFolder(const std::wstring& dataFolder);
// "<data>/Dump/" (with the trailing "/"), beside the log folder and never inside it.
std::string ClientDumpFolder(const std::wstring& dataFolder);
