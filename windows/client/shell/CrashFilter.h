#pragma once
// The process's crash filter, in place until the crash report fills it: installs are
// counted and the filter stays until the process ends, so that a crash while the shell
// shuts down is still reported. Safe from any thread.
namespace crashfilter {

void Install();
// Lowers the install count only.
void Remove();
int InstallCount();
bool Installed();

}  // namespace crashfilter
