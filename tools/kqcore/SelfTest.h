#pragma once
// kqcore selftest: loads the framework through the loader, logs through "Corvalink",
// converts a CP936 text and writes a WAV file, printing each step.
// frameworkFolder: the folder tried after the program's own (may be null).
int RunSelfTest(const char* frameworkFolder, const char* workFolder);
