#pragma once
// The application side of the framework: loads the framework module once per process,
// starts it with its folders and hands out its component factory.
//
// Threads: called on the application's start-up and shut-down path; a lock guards the
// module table and the loaded flag, so concurrent callers see one load.
#include "gantrel/framework/componentfactory.h"

// folderName: added to the search path after the Documents folder; workFolder: where
// the logs go, dropped when it does not exist (logs then go under Documents). S_OK
// without effect when the framework is already loaded (*out untouched).
HRESULT InitFrameWorkForApp(bool runServer, const wchar_t* folderName, const wchar_t* workFolder,
                            IComponentFactory** out);
// searchPath and workFolder in UTF-8. On any failure the framework is released again.
HRESULT LoadFrameWork(bool runServer, const char* searchPath, const char* workFolder, IComponentFactory** out);
// Releases the framework when it is loaded; 0.
HRESULT UnloadFrameWork();
bool IsFrameWorkLoaded();
