#pragma once
// uibridge config: one group of the client configuration, read or written through the
// configuration adaptor.
//   uibridge config --config FILE --data DIR get GROUP
//   uibridge config --config FILE --data DIR set GROUP name=value ...
// A set writes the group and saves configData.xml. Lists take comma-separated texts; a
// sub-object's property is named "Proxy.strUserName". Credentials print as <hidden>.
int ConfigCommand(int argc, char** argv);
