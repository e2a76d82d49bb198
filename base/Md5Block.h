#pragma once
// The MD5 compression function (RFC 1321): one 64-byte block folded into the four
// chaining values. Shared by the standard digest and the variant with chaining values
// of the product's own.
#include <cstdint>

void Md5CompressBlock(uint32_t state[4], const uint8_t block[64]);
