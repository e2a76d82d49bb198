#!/usr/bin/env python3
# An independent reference of the FEC erasure code, written from its definition alone:
# GF(2^8) with polynomial 0x11D and generator 2; the n x k Vandermonde matrix at the
# points 0, 1, a, a^2, ..., a^(n-2); the code matrix is V times the inverse of V's top
# k x k block (Gauss-Jordan). Each input line: k n subset(comma) data... theirs...
# (hex; `theirs` are the other side's n packets). Each output line: our n packets,
# then the k data packets rebuilt from the other side's packets at `subset`.
import sys

EXP = [0] * 510
LOG = [0] * 256
mask = 1
for i in range(8):
    EXP[i] = mask
    LOG[mask] = i
    if 0x11D & (1 << i):
        EXP[8] ^= mask
    mask <<= 1
LOG[EXP[8]] = 8
for i in range(9, 255):
    p = EXP[i - 1]
    e = (p << 1) & 0xFF
    if p & 0x80:
        e ^= EXP[8]
    EXP[i] = e
    LOG[e] = i
for i in range(255):
    EXP[i + 255] = EXP[i]


def mul(a, b):
    return 0 if a == 0 or b == 0 else EXP[(LOG[a] + LOG[b]) % 255]


def inv(a):
    return EXP[(255 - LOG[a]) % 255]


def invert(m):
    k = len(m)
    w = [row[:] + [1 if i == j else 0 for j in range(k)] for i, row in enumerate(m)]
    for c in range(k):
        p = next(r for r in range(c, k) if w[r][c])
        w[c], w[p] = w[p], w[c]
        s = inv(w[c][c])
        w[c] = [mul(s, x) for x in w[c]]
        for r in range(k):
            if r != c and w[r][c]:
                f = w[r][c]
                w[r] = [x ^ mul(f, y) for x, y in zip(w[r], w[c])]
    return [row[k:] for row in w]


def code(k, n):
    v = [[0] * k for _ in range(n)]
    v[0][0] = 1
    for r in range(n - 1):
        for c in range(k):
            v[r + 1][c] = EXP[(r * c) % 255]
    t = invert([row[:] for row in v[:k]])
    e = [[1 if i == j else 0 for j in range(k)] for i in range(k)]
    for r in range(k, n):
        row = []
        for c in range(k):
            s = 0
            for j in range(k):
                s ^= mul(v[r][j], t[j][c])
            row.append(s)
        e.append(row)
    return e


def combine(row, packets):
    out = bytearray(len(packets[0]))
    for c, p in zip(row, packets):
        if c:
            for b in range(len(out)):
                out[b] ^= mul(c, p[b])
    return bytes(out)


for line in sys.stdin:
    f = line.split()
    if not f:
        continue
    k, n = int(f[0]), int(f[1])
    subset = [int(x) for x in f[2].split(',')]
    data = [bytes.fromhex(x) for x in f[3:3 + k]]
    theirs = [bytes.fromhex(x) for x in f[3 + k:3 + k + n]]
    e = code(k, n)
    ours = [combine(e[i], data) for i in range(n)]
    d = invert([e[i] for i in subset])
    rebuilt = [combine(d[i], [theirs[s] for s in subset]) for i in range(k)]
    print(' '.join(p.hex() for p in ours + rebuilt))
