#pragma once
// uifront login [--fleet FILE] (--account USER PASS | --phone NUMBER CODE |
//                               --room ROOM --nick NAME [--room-pass PASS])
// Runs a login road of the front service on the meeting core: for an account or phone
// the configuration centre's address list, then the login; for a room the server typed
// (the fleet's entrance, front and room server), its entrance and the centres' address
// list, the room-number login, then the start-up, typing PASS at the first password
// prompt, up to the core's room state. Prints every completion as it comes: "entrance
// CODE", "addresses TYPE ACCESS", "login CODE TEXT", "join CODE TEXT", then "core state
// 6". Without --fleet it starts the login fleet of the tests on loopback (user "alice",
// phone "13800000000" with code "246810", room 801 with the password "room-pass-7").
// FILE names another one, a line each: "centres=URL[;URL...]" (as the entrance answers
// them), "bundle=DIR" (a folder holding meetingMgrCfg.xml, MeetingFrontURL,
// BuildSettings.strings and config.xml) and, for a room, "server=HOST:PORT".
// Exit 0 when the road ends in success (login 2, or join 5 and the room state for a
// room), 1 otherwise, 2 for a wrong command line.
int LoginCommand(int argc, char** argv);
