#pragma once
// The configuration service's requests from the command line, each printing the body it
// posted ("body URL JSON") and what came back. Common options: --key K and --version V
// (the request's application key and version), --ca FILE (trusted beside the system's
// CAs).
// uifront lookup URL [--type T] [--product P]
//   the service-address lookup: one line "result TYPE URL ATTRS" per address, or
//   "result none".
// uifront update URL --partner N --lang L [--product P] [--pure]
//   the update check ("content=" and JSON unless --pure): "reply JSON", or "reply null"
//   for a body that is not a JSON object.
// uifront features --net URL --local URL [--partner N] [--product P] [--feature-version N]
//   the network and the local features: "network JSON error TEXT fetched YES|NO" and
//   "local JSON error TEXT".
// uifront device [--root DIR]
//   the description of the machine the requests carry, one "name value" line each, read
//   under DIR ("/" unless given).
// Exit 0 when the request was answered (device: always), 1 otherwise, 2 for usage.
int LookupCommand(int argc, char** argv);
int UpdateCommand(int argc, char** argv);
int FeaturesCommand(int argc, char** argv);
int DeviceCommand(int argc, char** argv);
