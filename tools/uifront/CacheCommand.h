#pragma once
// uifront cache --data DIR --user ID COMMAND: the contacts table of user ID in
// DIR/webcache.db, through the cache's own queries. Each command prints the rows it
// ends with as a JSON array of objects, one key per stored column:
//   import FILE.json   replaces the table by the contacts of the file (an array of
//                      objects with the column names as keys) and prints the table
//   search KEY         the contacts whose name or nickname holds KEY
//   dept FILE.json     the members of a department tree (objects with "nodeId" and
//                      "nextNodes"), depth first
//   status UID S       sets contact UID's status to S and prints that contact
// Exit status 0, 1 when the store or a file cannot be read, 2 for a wrong command line.
int CacheCommand(int argc, char** argv);
