// CorvalinkMac: the meeting client.
#include "mac/CorvalinkMac/ProgramMain.h"

int main(int argc, char** argv) { return corvalinkmac::ProgramMain(argc, argv, {}); }
