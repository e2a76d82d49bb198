#!/usr/bin/env python3
"""Writes BlowfishTables.cpp: the cipher's initial P-array and S-boxes, which are the
hexadecimal digits of pi after the point, 1,042 words in order (18 P words, then the four
256-word S-boxes). The digits come from Bailey-Borwein-Plouffe digit extraction in exact
integer arithmetic, one block of digits at a time.

    python3 design_blowfish_tables.py out.cpp
"""
import sys

WORDS = 18 + 4 * 256
BLOCK = 64  # hexadecimal digits per extraction
GUARD = 64  # extra bits that absorb the truncation of each term


def series(j, n, bits):
    """floor(2^bits * frac(sum_k 16^(n-k) / (8k+j))), give or take n+1 units."""
    total = 0
    one = 1 << bits
    for k in range(n + 1):
        m = 8 * k + j
        total += (pow(16, n - k, m) << bits) // m
    # Tail k > n: 16^(n-k) / (8k+j) shrinks by 16 each term.
    k = n + 1
    term = one // 16
    while term:
        total += term // (8 * k + j)
        term //= 16
        k += 1
    return total % one


def digits_at(n):
    """The BLOCK hexadecimal digits of pi that follow position n after the point."""
    bits = 4 * BLOCK + GUARD
    one = 1 << bits
    x = (4 * series(1, n, bits) - 2 * series(4, n, bits) - series(5, n, bits) - series(6, n, bits)) % one
    return x >> GUARD


def pi_words():
    words = []
    n = 0
    while len(words) < WORDS:
        block = digits_at(n)
        for i in range(BLOCK // 8):
            words.append((block >> (4 * BLOCK - 32 * (i + 1))) & 0xFFFFFFFF)
        n += BLOCK
    return words[:WORDS]


def table(name, words):
    lines = ["const uint32_t %s[%d] = {" % (name, len(words))]
    for i in range(0, len(words), 6):
        lines.append("    " + ", ".join("0x%08X" % w for w in words[i:i + 6]) + ",")
    lines.append("};")
    return "\n".join(lines)


def main():
    words = pi_words()
    parts = [
        "// Written by design_blowfish_tables.py: the hexadecimal digits of pi after the point.",
        "#include \"windows/client/base/BlowfishTables.h\"",
        "",
        "namespace WBASELIB {",
        "",
        table("kBlowfishInitialP", words[:18]),
    ]
    for s in range(4):
        parts += ["", table("kBlowfishInitialS%d" % s, words[18 + 256 * s:18 + 256 * (s + 1)])]
    parts += ["", "}  // namespace WBASELIB", ""]
    with open(sys.argv[1], "w") as out:
        out.write("\n".join(parts))


if __name__ == "__main__":
    main()
