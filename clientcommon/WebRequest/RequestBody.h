#pragma once
// How a request's body text and header items go out on the wire.
//
// A body that parses as a JSON object or array is sent as JSON (application/json);
// with GET, a JSON object's members become query pairs instead. Any other body is read
// as form pairs: split at "&", each part at "=" (the first two pieces are key and value,
// parts without "=" are dropped, a later key replaces an earlier one), values
// percent-decoded to their bytes. The pairs go out percent-encoded in ascending key
// order: in the query for GET, as an application/x-www-form-urlencoded body otherwise.
// A body that gives neither is sent without parameters.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace webrequest {

struct EncodedRequest {
  std::string url;          // with the query pairs of a GET appended
  std::string body;         // empty for GET
  std::string contentType;  // of the body; empty when there is none
};

EncodedRequest EncodeRequest(uint32_t type, const std::string& url, const std::string& bodyText);

// A header item split at ":": the first piece is the name, the second the value (text
// after a second ":" is dropped, spaces are kept). False when the item holds no ":".
bool SplitHeaderItem(const std::string& item, std::string* name, std::string* value);

}  // namespace webrequest
