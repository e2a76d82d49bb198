#include "ui/foundation/support/UiServices.h"

namespace {
IAppLanguageStore* g_languageStore = nullptr;       // main thread only
IRolePermissionNames* g_permissionNames = nullptr;  // main thread only
ISignedInUser* g_signedInUser = nullptr;            // main thread only
}  // namespace

IAppLanguageStore* UiServices::languageStore() { return g_languageStore; }
void UiServices::setLanguageStore(IAppLanguageStore* store) { g_languageStore = store; }
IRolePermissionNames* UiServices::permissionNames() { return g_permissionNames; }
void UiServices::setPermissionNames(IRolePermissionNames* names) { g_permissionNames = names; }
ISignedInUser* UiServices::signedInUser() { return g_signedInUser; }
void UiServices::setSignedInUser(ISignedInUser* user) { g_signedInUser = user; }
