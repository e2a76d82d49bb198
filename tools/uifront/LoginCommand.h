#pragma once
// uifront login [--fleet FILE] (--account USER PASS | --phone NUMBER CODE |
//                               --room ROOM --nick NAME [--room-pass PASS])
// Runs a login road of the front service: the configuration centre's address list, then
// the account, phone-code or room-number login, then for a room the start-up, typing
// PASS at the first password prompt. Prints every completion as it comes:
// "addresses TYPE ACCESS", "login CODE TEXT", "join CODE TEXT".
// Without --fleet it starts the login fleet of the tests on loopback (user "alice",
// phone "13800000000" with code "246810", room 801). FILE names another one, a line
// each: "centres=URL[;URL...]" (as the entrance answers them) and "bundle=DIR" (a folder
// holding meetingMgrCfg.xml, MeetingFrontURL and BuildSettings.strings).
// Exit 0 when the road ends in success (login 2, or join 5 for a room), 1 otherwise, 2
// for a wrong command line.
int LoginCommand(int argc, char** argv);
