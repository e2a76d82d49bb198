#pragma once
// The broken-pipe signal is ignored for the whole process, every thread included: a
// write to a closed peer then fails with EPIPE instead of ending the program.
namespace platform {

// False (errno set) when the disposition could not be changed.
bool IgnoreBrokenPipe();

}  // namespace platform
