#pragma once
// The framework of this test program, started in client mode on first use and released
// when the program ends; its session manager is the client side of the session tests.
#include "gantrel/framework/componentfactory.h"
#include "gantrel/sessionmanager/isessionmanager.h"

namespace coretest {

IComponentFactory* Framework();
ISessionManager2* ClientManager();

}  // namespace coretest
