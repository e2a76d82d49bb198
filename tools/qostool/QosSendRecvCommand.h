#pragma once
// qostool send and qostool recv: argument parsing and the framework around QosSender
// and QosReceiver.
namespace qostool {

int RunQosSendCommand(int argc, char** argv);
int RunQosRecvCommand(int argc, char** argv);

}  // namespace qostool
