#pragma once
// kqcore hotspot open NAME PASSFILE | try | status [--backend nm|none|virtual]
// Opens the hosted access point with the name and the passphrase read from the first
// line of PASSFILE (never from the command line, never printed), makes sure it runs,
// or prints its state, over the chosen hotspot backend (nm, the process's default,
// NetworkManager on the system bus; none refuses every call; virtual lives as long as
// the command). Prints "<verb> ret=<0|1> state=<n> ssid=<name>
// channel=<MHz> interface=<name> address=<IPv4>"; exit status 0 when ret is 1.
int RunHotspot(int argc, char** argv);
