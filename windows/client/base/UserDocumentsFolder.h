#pragma once
// The user's folders when the process may run as the system account (a service): the
// system-profile test and the documents folder of the interactive user. Safe from any
// thread.
#include <cstddef>

inline constexpr size_t kUserFolderChars = 260;

// 1 when the process runs as the system account; a 1 is kept for the process's life,
// a 0 is asked again next time.
int IsSystemProfileProcess();
// Writes the documents folder of the interactive user (with its trailing "/", within
// kUserFolderChars characters) into buffer; 1 on success, 0 leaving buffer as it was.
int GetUserDocumentsFolder(wchar_t* buffer);
