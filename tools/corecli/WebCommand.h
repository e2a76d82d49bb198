#pragma once
#include "gantrel/framework/componentfactory.h"

// corecli web get|post|put|delete URL [--body TEXT] [--header "Name:value"]...
//   [--timeout S] [--cafile CA.pem] [--insecure]: one request through the web request
// component; prints each notification as it arrives. args start after "web".
int RunWebCommand(IComponentFactory* factory, int argc, char** argv);
// True when the arguments after "web" are well formed.
bool WebCommandArgumentsValid(int argc, char** argv);
