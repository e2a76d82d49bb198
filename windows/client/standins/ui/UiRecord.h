#pragma once
// What the UI stand-ins did, one line per call ("inside.Prepare 1"), in order: kept in
// memory for tests in the process and appended to the file named by $CORVALINK_UI_RECORD
// for tests outside it. Any thread may record.
#include <string>
#include <vector>

namespace uistandins {

inline constexpr char kRecordVariable[] = "CORVALINK_UI_RECORD";

void Record(const std::string& line);
std::vector<std::string> RecordedCalls();
void ClearRecordedCalls();

}  // namespace uistandins
