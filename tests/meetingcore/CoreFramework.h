#pragma once
// The framework of this test program, started in client mode on first use and released
// when the program ends; its session manager is the client side of the session tests.
#include <string>

#include "gantrel/framework/componentfactory.h"
#include "gantrel/sessionmanager/isessionmanager.h"

namespace coretest {

IComponentFactory* Framework();
ISessionManager2* ClientManager();
// The framework's work folder (its logs go there) and the home folder of the program.
std::string WorkFolder();
std::string HomeFolder();

}  // namespace coretest
