/*
 * Keeps one pointer for each upward service the UI foundation calls, with a plain getter and
 * setter around it. A layer above installs its implementation through the setter, and UI code asks
 * the getter at the moment of use. No pointer is owned here: replacing one deletes nothing, so the
 * installer must keep the object alive for as long as it is installed.
 */
#include "ui/foundation/support/UiServices.h"

#include <atomic>

namespace {
// Starts null, like the pointers below, so a getter's result needs a null test before use; setting
// nullptr takes a service out again.
IAppLanguageStore* g_languageStore = nullptr;       // main thread only
IRolePermissionNames* g_permissionNames = nullptr;  // main thread only
ISignedInUser* g_signedInUser = nullptr;            // main thread only
IFrontServices* g_frontServices = nullptr;          // main thread only
IMeetingDataStore* g_meetingDataStore = nullptr;    // main thread only
IStartupRoomWindow* g_startupRoomWindow = nullptr;  // main thread only
IMeetingFrameClass* g_meetingFrameClass = nullptr;  // main thread only
IHomeWindow* g_homeWindow = nullptr;                // main thread only
std::atomic<IModelStore*> g_modelStore{nullptr};    // installed once, read from any thread
}  // namespace

IAppLanguageStore* UiServices::languageStore() { return g_languageStore; }
void UiServices::setLanguageStore(IAppLanguageStore* store) { g_languageStore = store; }
IRolePermissionNames* UiServices::permissionNames() { return g_permissionNames; }
void UiServices::setPermissionNames(IRolePermissionNames* names) { g_permissionNames = names; }
ISignedInUser* UiServices::signedInUser() { return g_signedInUser; }
void UiServices::setSignedInUser(ISignedInUser* user) { g_signedInUser = user; }
IFrontServices* UiServices::frontServices() { return g_frontServices; }
void UiServices::setFrontServices(IFrontServices* services) { g_frontServices = services; }
IMeetingDataStore* UiServices::meetingDataStore() { return g_meetingDataStore; }
void UiServices::setMeetingDataStore(IMeetingDataStore* store) { g_meetingDataStore = store; }
IStartupRoomWindow* UiServices::startupRoomWindow() { return g_startupRoomWindow; }
void UiServices::setStartupRoomWindow(IStartupRoomWindow* window) { g_startupRoomWindow = window; }
IMeetingFrameClass* UiServices::meetingFrameClass() { return g_meetingFrameClass; }
void UiServices::setMeetingFrameClass(IMeetingFrameClass* frames) { g_meetingFrameClass = frames; }
IHomeWindow* UiServices::homeWindow() { return g_homeWindow; }
void UiServices::setHomeWindow(IHomeWindow* window) { g_homeWindow = window; }
IModelStore* UiServices::modelStore() { return g_modelStore.load(); }
// The store publishes the object: a thread that loads the pointer also sees what the installing
// thread wrote before it, so finish building the cache first.
void UiServices::setModelStore(IModelStore* store) { g_modelStore.store(store); }
