#pragma once
// The client's log statements. Every line goes at level 2 (TRACE) to the one logger
// "Corvalink", and only while that logger's level is 2 or less; the level is checked
// before a record is made, so a filtered statement formats nothing.
//
// The binding (log manager and logger handle) is filled by the application component
// once the framework runs and cleared before the framework stops; until then, and
// after, statements do nothing. Any thread may log; the binding is written while the
// process starts and ends, and only read in between.
//
// Narrow formats take narrow arguments; wide formats use "%ls" for wide arguments.
// A text formatted elsewhere goes as the argument of "%s", never as a format.
#include <cstdint>

#include "base/log/LogDefine.h"

inline constexpr Corvalink::LogLevel kClientLogLevel = Corvalink::LOG_LEVEL_TRACE;

void SetClientLogBinding(Corvalink::ILogMgr* manager, uint64_t logger);
void ClearClientLogBinding();
// Whether a binding is in force.
bool HasClientLogBinding();

// A null holder does nothing (and Commit answers 0).
int LogMessage_PrintfA(Corvalink::ILogMessage* holder, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
int LogMessage_PrintfW(Corvalink::ILogMessage* holder, const wchar_t* format, ...);
// Deletes the record, which commits its line.
int LogMessage_Commit(Corvalink::ILogMessage* holder);

// One statement: threshold check, record, one printf, commit.
void ClientLogA(const char* file, int line, const char* format, ...) __attribute__((format(printf, 3, 4)));
void ClientLogW(const char* file, int line, const wchar_t* format, ...);

#define KQ_LOG(...) ClientLogA(__FILE__, __LINE__, __VA_ARGS__)
#define KQ_LOGW(...) ClientLogW(__FILE__, __LINE__, __VA_ARGS__)
