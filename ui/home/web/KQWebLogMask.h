#pragma once
// Page messages and answers as log text: the values under "passWord", "token" and
// "oauthVerify" (at any depth, also inside a JSON text the page posted) become "***";
// a body that is not JSON is logged by its length only. Pure function; any thread.
#include <string>

std::string KQMaskedForLog(const std::string& json);
