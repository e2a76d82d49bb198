#pragma once
// The subcommands of vnctool, one file each. argv[1] is the subcommand's name; each
// returns the process's exit code (2 on bad arguments).

int DesktopCommand(int argc, char** argv);
