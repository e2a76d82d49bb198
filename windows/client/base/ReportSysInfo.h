#pragma once
// The machine described for a problem report and for the analytics device data: the
// operating system, the processor, the memory, the version numbers, and the names of the
// audio and video devices. Read afresh on every call; any thread.
#include <string>
#include <vector>

namespace kqcommon {

// "<NAME> Ver<VERSION_ID> Build<kernel release>", from /etc/os-release and uname;
// "error" when neither answers.
std::wstring GetOsInfo();
// The processor's model name; "error" when /proc/cpuinfo has none.
std::wstring GetCpuInfo();
// "Total Mem %ld MB,Available Mem %ld MB,Virtual Mem %ld MB": physical memory, free
// physical memory and free physical plus swap memory, in MiB.
std::wstring GetMemInfo();
// Nine dot-separated numbers: four from the kernel release, three from the
// distribution's VERSION_ID, then two reserved; missing ones are 0.
std::wstring GetOsVersionNumbers();

// The same texts from given inputs (what the readers above hand in).
std::wstring OsInfoText(const std::string& osRelease, const std::string& kernelRelease);
std::wstring OsVersionNumbersText(const std::string& kernelRelease, const std::string& osRelease);

struct ReportDevices {
  std::vector<std::wstring> audioCapture;
  std::vector<std::wstring> audioPlay;
  std::vector<std::wstring> videoCapture;
};
// Audio devices from the process's audio backend (none when no backend is set), in
// device order; cameras from the process's camera backend.
ReportDevices ListReportDevices();

}  // namespace kqcommon
