#pragma once
// The component modules a program starts the framework with. The framework knows no
// module of its own: the program names the fill entries of the modules it links, in
// start-up order, before InitFrameWorkForApp, and each start-up registers the list in
// force then. A program that names none starts with none.
//
// Threads: any thread may set or read the list; a lock guards it.
#include <span>
#include <vector>

#include "gantrel/framework/componentmodule.h"

// Replaces the list; the entries are copied.
void FrameSetStartupModules(std::span<const ModuleFillEntry> modules);
// Appends the entries not yet in the list, in order: a library of stand-in modules
// adds itself beside whatever the program names.
void FrameAddStartupModules(std::span<const ModuleFillEntry> modules);
// The list in force, in start-up order.
std::vector<ModuleFillEntry> FrameStartupModules();
