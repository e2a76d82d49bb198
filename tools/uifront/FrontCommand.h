#pragma once
// uifront front --cfg FILE [--login USER PASS] OPERATION [ARG...]: one web operation
// through the front manager, with FILE as the bundle's meetingMgrCfg.xml. Prints
// "login ok" or "login failed" after --login, then "task N" and either the reply's
// model as JSON (from its property tables) or "time-out N". Operations take the
// front manager's names (queryUserInfo, queryDeptUser ID, queryAllMeetingRoom COUNT
// PAGE, ...; usage lists them). Exit 0 for a reply, 1 for a failed start, login, a
// request not queued or a time-out, 2 for a wrong command line.
int FrontCommand(int argc, char** argv);
