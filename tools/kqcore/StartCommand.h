#pragma once
// kqcore start: the meeting core's start-up on this machine, as the client runs it.
// Loads the product configuration, starts the framework, the settings database and the
// pumps, reloads the features, and prints the product lines, the folders and the SS2
// switch. 0 when every step succeeded.
int RunStart(const char* configPath, const char* docFolder);
