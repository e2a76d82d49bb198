#pragma once
// The creator's text file of a vote's results: its name, its folder ("Corvalink Vote"
// in the user's Documents folder, whatever the depth of the home path), its UTF-8
// content (full-width colons, tabs, a line per option "A.text", count and whole per
// cent) and writing it, whose failure names the alert to show. Main thread only.
#include <string>

class VoteInfoObj;

namespace voteexport {

// "<Documents>/Corvalink Vote/", with its trailing slash.
std::string Folder();
// The text of "VoteResult", "-", the local time as "yyyy-MM-dd HH:mm:ss", ".txt".
std::string FileName();
std::string Content(const VoteInfoObj& vote);
// Makes the folder, an empty file of the name, then the content written whole; empty
// on success, else the key of the alert: "CreateResultDocumentsError",
// "CreateResultFileError" or "ResultSaveFailed".
std::string Write(const std::string& folder, const std::string& name, const std::string& content);

}  // namespace voteexport
