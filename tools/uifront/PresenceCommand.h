#pragma once
// uifront presence --fake SCRIPT.json: the user interface's presence service on the
// real online manager over the fake access connection, signed in as user 1001. The
// script is an array of events the connection fires from its own threads:
//   {"event": "reconnect"}                       a reconnection of the online tunnel
//   {"event": "offline", "reason": N}            the connection logged out
//   {"event": "online"}                          the login answered
//   {"event": "status", "user": "6", "online": 1, "custom": "1"}
//   {"event": "invite", "from": "7", "id": 55}
//   {"event": "abandon", "from": "7", "id": 55, "reason": 1}
//   {"event": "strategy", "value": 0|1}          the reconnection strategy (not fired)
// Prints one line per stream value ("stream NAME VALUE") and notification
// ("notification NAME ..."), in the order the main thread got them.
int PresenceCommand(int argc, char** argv);
