#pragma once
// The framework of a test program, started in client mode on first use with a home and
// a work folder of its own, and released when the program ends.
#include <string>

#include "gantrel/framework/componentfactory.h"
#include "gantrel/sessionmanager/isessionmanager.h"

namespace testsupport {

IComponentFactory* Framework();
// The framework's session manager.
ISessionManager2* ClientManager();
// The framework's work folder (its logs go there) and the home folder of the program.
std::string WorkFolder();
std::string HomeFolder();
// Releases and unloads the framework now (the next use starts it again): for a suite
// whose framework would stand in the way of containers that later suites start.
void ReleaseFramework();

}  // namespace testsupport
