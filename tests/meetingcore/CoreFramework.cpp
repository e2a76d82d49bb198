#include "tests/meetingcore/CoreFramework.h"

#include "tests/support/TestFramework.h"

namespace coretest {

IComponentFactory* Framework() { return testsupport::Framework(); }
ISessionManager2* ClientManager() { return testsupport::ClientManager(); }
std::string WorkFolder() { return testsupport::WorkFolder(); }
std::string HomeFolder() { return testsupport::HomeFolder(); }

}  // namespace coretest
