#pragma once
// uibridge states entrance|front-login|startup|update --link L [...]: one state adaptor
// (or the entrance or update adaptor) driven against the given servers on the real
// container, printing every delegate call on a line of its own.
int StatesCommand(int argc, char** argv);
