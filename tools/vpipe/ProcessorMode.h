#pragma once
// The --processor mode of vpipe: argv[1] is "--processor". Answers the exit status.
namespace vpipe {
int RunProcessor(int argc, char** argv);
}
