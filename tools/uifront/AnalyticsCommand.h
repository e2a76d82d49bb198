#pragma once
// uifront analytics --collector URL [--policy 0|1] [--key KEY] [--version V] COMMAND:
// one record of the analytics agent, its store in the data folder ("umsagent.db"):
//   event NAME                the event, posted (policy 0, the default) or kept (1)
//   client                    the machine's description, as at the program's start
//   crash NAME REASON STACK   stores the crash record
//   link URL                  stores the crash report's download link
//   post-crash                posts the stored crash (waiting up to 60 s for its link)
//   store                     only prints
// Each post prints "<path> flag=<flag> msg=<msg or (none)>" as it ends, then every row
// of the store's tables ("table: column=value ..."). Exit status 0, 2 for a wrong
// command line.
int AnalyticsCommand(int argc, char** argv);
