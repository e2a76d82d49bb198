#pragma once
// uifront data OPERATION [ARG] [--fleet FILE]: one operation of the web data layer
// against the login fleet (or the front server FILE names), printing its callbacks, the
// gate's flags and the change notifications in order.
int DataCommand(int argc, char** argv);
