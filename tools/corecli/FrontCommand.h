#pragma once
#include "gantrel/framework/componentfactory.h"

// corecli front login USER PASS --cfg FILE [--timeout S] [--lang ID]: signs in at the
// front server as the front services do (args start after "front").
// corecli front --cfg FILE [--login USER PASS] [--timeout S] [--lang ID] OPERATION [ARG]...:
// runs one REST operation and prints its task id, then its reply and error records.
int RunFrontCommand(IComponentFactory* factory, int argc, char** argv);
bool FrontCommandArgumentsValid(int argc, char** argv);
