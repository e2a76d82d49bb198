#pragma once
// uibridge roundtrip KIND FILE: reads the command in FILE (XML, as a server or another
// participant sends it) with the core's reader, converts the record it carries to its
// value object and, where a conversion back exists, back into a fresh record; prints
// the object from its property table, then the command the core's writer makes of the
// record, each command on a line of its own after "command: ". Kinds without a writer
// form (poll, translate) print the object only; remoteparam, which crosses one way,
// writes the record as read. Exit code 0 when the command carried a record of the kind,
// 1 when it did not, 2 for an unknown kind or a file that cannot be read as one command.
int RoundTrip(const char* kind, const char* path);
