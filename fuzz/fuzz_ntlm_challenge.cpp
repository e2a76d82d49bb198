// The NTLM challenge (type 2) message a proxy sends, as the Base64 text of its
// header: the input's bytes encoded, and the input taken as text as it stands.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/CBase64.h"
#include "gantrel/wnetwork/ntlmauth.h"

namespace {

void Answer(const std::string& challenge) {
  static constexpr uint8_t kClientChallenge[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  CNtlmAuth ntlm;
  char out[2048];
  const int written = ntlm.MakeType3MsgWith("user", 4, "secret", 6, "DOMAIN", 6, "HOST", 4, challenge.c_str(),
                                            int(challenge.size()), kClientChallenge, 0x01d0000000000000ull, out,
                                            int(sizeof out));
  if (written > int(sizeof out)) __builtin_trap();
  char small[64];
  ntlm.MakeType3Msg("user", 4, "secret", 6, "", 0, "HOST", 4, challenge.c_str(), int(challenge.size()), small,
                    int(sizeof small));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  std::string encoded(size_t(CBase64::GetEncodeLength(int(size))), '\0');
  const int length = CBase64::Encode(data, int(size), encoded.data(), int(encoded.size()));
  if (length > 0) Answer(encoded.substr(0, size_t(length)));
  Answer(std::string(reinterpret_cast<const char*>(data), size));
  return 0;
}
