#pragma once
// Error codes of a transfer (GetErrorCode) and the folder helper the transfers share.
#include <cstdint>
#include <string>

namespace filetransfer {

enum TransferError : uint32_t {
  kTransferOk = 0,
  kTransferServerRefused = 1,  // a server result without an entry of its own
  kTransferNoControlSession = 2,
  kTransferSessionLost = 3,  // goodbye received or control session closed
  kTransferNothingToSend = 4,  // also: a local file did not open
  kTransferTaskFailed = 5,     // compression or decompression
  kTransferBadGrant = 12,      // also: the control session could not be made
};

// The error a nonzero server result on a log-in or grant ends the transfer with.
uint32_t ErrorFromServerResult(uint16_t result);

// Creates the folder and its missing parents with mode 0700 ("//" read as "/"): 0, or
// -1 when a folder could not be made.
int CreateDir(const std::string& path);

// A sub-file name the server sent may name only a place inside the transfer's folder:
// relative, '/' between non-empty parts, no part "." or "..".
bool IsSafeSubFileName(const std::string& name);

}  // namespace filetransfer
