#include "rfb/ServerCore.h"

namespace rfb {

IntParameter Server::idleTimeout(
    "IdleTimeout",
    "The number of seconds after which an idle VNC connection will be dropped (zero means no timeout)", 3600, 0,
    2147483647);
IntParameter Server::clientWaitTimeMillis(
    "ClientWaitTimeMillis", "The number of milliseconds to wait for a client which is no longer responding", 20000,
    0, 2147483647);
BoolParameter Server::compareFB("CompareFB",
                                "Perform pixel comparison on framebuffer to reduce unnecessary updates", true);
BoolParameter Server::protocol3_3(
    "Protocol3.3", "Always use protocol version 3.3 for backwards compatibility with badly-behaved clients", false);
BoolParameter Server::alwaysShared(
    "AlwaysShared", "Always treat incoming connections as shared, regardless of the client-specified setting", false);
BoolParameter Server::neverShared(
    "NeverShared", "Never treat incoming connections as shared, regardless of the client-specified setting", false);
BoolParameter Server::disconnectClients(
    "DisconnectClients",
    "Disconnect existing clients if an incoming connection is non-shared. If combined with NeverShared then new "
    "connections will be refused while there is a client active",
    true);
BoolParameter Server::acceptKeyEvents("AcceptKeyEvents", "Accept key press and release events from clients.", true);
BoolParameter Server::acceptPointerEvents("AcceptPointerEvents",
                                          "Accept pointer press and release events from clients.", true);
BoolParameter Server::acceptCutText("AcceptCutText", "Accept clipboard updates from clients.", true);
BoolParameter Server::sendCutText("SendCutText", "Send clipboard changes to clients.", true);
BoolParameter Server::queryConnect("QueryConnect", "Prompt the local user to accept or reject incoming connections.",
                                   false);
IntParameter Server::maxCutText("MaxCutText", "Maximum permitted length of an incoming clipboard update", 262144);
IntParameter Server::blacklistThreshold(
    "BlacklistThreshold",
    "The number of unauthenticated connection attempts allowed from any individual host before that host is "
    "black-listed",
    5);
IntParameter Server::blacklistTimeout(
    "BlacklistTimeout",
    "The initial timeout applied when a host is first black-listed.  The host cannot re-attempt a connection until "
    "the timeout expires.",
    10);
StringParameter Server::securityTypes(
    "SecurityTypes", "Specify which security scheme to use for incoming connections (None, VncAuth)", "VncAuth");
StringParameter Server::reverseSecurityTypes("ReverseSecurityTypes",
                                             "Specify encryption scheme to use for reverse connections (None)", "None");
StringParameter Server::passwordFile("PasswordFile", "Password file for VNC authentication", "");
BinaryParameter Server::password(
    "Password", "Obfuscated binary encoding of the password which clients must supply to access the server", nullptr,
    0);

}  // namespace rfb
