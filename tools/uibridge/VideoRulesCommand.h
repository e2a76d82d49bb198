#pragma once
// uibridge videorules: the video parameter rules every settings window shares.
//   videorules rules W H FPS      "rules W H FPS bitrate B slider K lock L" (L 1 locked)
//   videorules rows MAXWIDTH      "short N TITLE|TITLE..." and "full N TITLE|..." (the rows
//                                 offered, by their items' titles)
//   videorules preset ROW MODE    "preset ROW MODE fps F bitrate B", or "preset ROW MODE none"
// Exit code 0, 2 for bad arguments.
int VideoRulesCommand(int argc, char** argv);
