#include "ui/bridges/adaptors/LoginManagerAdaptor.h"

#include "ui/bridges/adaptors/OCLoginManagerNotify.h"

LoginManagerAdaptor::LoginManagerAdaptor() : p_Notify(std::make_unique<OCLoginManagerNotify>()) {}

LoginManagerAdaptor::~LoginManagerAdaptor() = default;
