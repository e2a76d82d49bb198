#pragma once
// qostool send, recv and relay: argument parsing and the framework around QosSender,
// QosReceiver and QosRelay.
namespace qostool {

int RunQosSendCommand(int argc, char** argv);
int RunQosRecvCommand(int argc, char** argv);
int RunQosRelayCommand(int argc, char** argv);

}  // namespace qostool
