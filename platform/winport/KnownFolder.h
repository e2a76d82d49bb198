#pragma once
// Stands in for SHGetFolderPathW and GetTempPathW: the folders the client asks for by
// kind, each with its trailing "/". Documents and the data root come from
// platform/paths.h (home from $CORVALINK_HOME, else $HOME); the temporary folder is
// $TMPDIR, else "/tmp/". Safe from any thread while the environment is not changed.
#include <string>

namespace winport {

enum class KnownFolder { kDocuments, kTemporary, kDataRoot };

std::string KnownFolderPath(KnownFolder folder);

}  // namespace winport
