#pragma once
// "Report.xml", the description of the machine at the head of a problem report: the
// time, the operating system, the processor, the memory, what the caller names of the
// product, the audio and video devices, and the errors being reported. UTF-8, indented,
// written mode 0600 (never through a link planted at the path). Any thread.
#include <cstdint>
#include <string>
#include <vector>

#include "windows/client/base/ReportSysInfo.h"

namespace kqcommon {

struct ReportError {
  int32_t code = 0;
  std::wstring text;
};

// Null texts are left out; false without a path or when the file cannot be written.
bool WriteReportXml(const wchar_t* productId, const wchar_t* product, const wchar_t* version, const wchar_t* runInfo,
                    const std::vector<ReportError>& errors, const wchar_t* path);
// The document itself, with the devices given (what WriteReportXml writes).
std::string ReportXmlText(const wchar_t* productId, const wchar_t* product, const wchar_t* version,
                          const wchar_t* runInfo, const std::vector<ReportError>& errors,
                          const ReportDevices& devices);

}  // namespace kqcommon
