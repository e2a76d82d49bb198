#pragma once
// Every record of the client configuration by name, field by field: printed as JSON
// and changed one field at a time through the record's own IConfConfig writer.
// Secrets are printed as "***" unless asked for.
#include <string>

class IConfConfig;

namespace corecli {

// {"ClientConfig": {...}, "RoomConfig": {...}, ...} with every record in interface order.
std::string ConfigToJson(IConfConfig& config, bool showSecrets = false);
// "Record.Field=Value": reads the record, changes the field, writes the record back.
// False (with *error set) for an unknown record or field or a value that does not fit.
bool SetConfigField(IConfConfig& config, const std::string& assignment, std::string* error);

}  // namespace corecli
