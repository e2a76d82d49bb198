#pragma once
// uifront reach [--watch [--seconds N]]: whether the network is reachable, whether a
// default route is usable and whether it leaves through Wi-Fi; with --watch, then every
// change of the reachable state as it comes (for N seconds, or until killed).
int ReachCommand(int argc, char** argv);
