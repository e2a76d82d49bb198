#pragma once
#include "gantrel/framework/componentfactory.h"

// corecli front login USER PASS --cfg FILE [--timeout S] [--lang ID]: signs in at the
// front server as the front services do (args start after "front").
int RunFrontCommand(IComponentFactory* factory, int argc, char** argv);
bool FrontCommandArgumentsValid(int argc, char** argv);
