#pragma once
// kqcore assistant: prints a request of the link to the recording assistant.

// argv of "kqcore assistant ..."; the exit code (2 for a usage error).
int RunAssistant(int argc, char** argv);
