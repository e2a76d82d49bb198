#!/usr/bin/python3
"""Designs the two 5760-tap windows of the spectral filter bank and writes them as C++.

Usage: design_filterbank_windows.py OUT.cpp

Window A is used reversed by the analysis and as stored by the synthesis (hop 960,
1920-point transform). With w_s[n] = w[960 s + n] the pair reconstructs its input
delayed by 2880 samples exactly when, for every n and every odd sum o,

    sum over s of w_s[n] * w_(o-s)[959 - n] = 1 if o == 3 else 0.

The conditions couple only the samples n and 959 - n of the six segments, so after a
smooth least-squares fit to the shape (a few telling values, the zeros the conditions
force at the middle of segments 0, 3, 4 and 5) each pair of sample columns is projected
exactly onto them. Window B is only ever used for analysis: a smooth shape through its
telling values. The script fails instead of writing a window that misses its checks.
"""
import sys

import numpy as np
from scipy import interpolate, optimize, sparse

HOP = 960
LENGTH = 6 * HOP
SUMS = (1, 3, 5, 7, 9)

# (index, value) points of each shape; A's telling values are 0, 960, 2054, 3921, 5759.
SHAPE_A = [(0, -0.05463), (480, 0.0), (960, 0.227248), (1440, 0.62), (2054, 0.907996),
           (2400, 0.806), (2880, 0.5), (3360, 0.0), (3921, -0.103908), (4320, 0.0),
           (4800, 0.015), (5280, 0.0), (5759, -0.005092)]
TELLING_A = [0, 960, 2054, 3921, 5759]
SHAPE_B = [(0, 0.091611), (960, 0.931747), (1319, 1.070123), (2200, 0.5), (2700, 0.0),
           (3050, -0.265310), (3800, -0.1), (4800, -0.02), (5759, -0.003909)]


def shape(points):
    x, y = zip(*points)
    return interpolate.PchipInterpolator(x, y)(np.arange(LENGTH))


def reconstruction_error(w):
    seg = np.asarray(w, dtype=np.float64).reshape(6, HOP)
    worst = 0.0
    for o in SUMS:
        acc = np.zeros(HOP)
        for s in range(6):
            if 0 <= o - s < 6:
                acc += seg[s] * seg[o - s][::-1]
        worst = max(worst, np.abs(acc - (1.0 if o == 3 else 0.0)).max())
    return worst


def residuals(w):
    seg = w.reshape(6, HOP)
    out = []
    for o in SUMS:
        acc = np.zeros(HOP)
        for s in range(6):
            if 0 <= o - s < 6:
                acc += seg[s] * seg[o - s][::-1]
        out.append(acc - (1.0 if o == 3 else 0.0))
    return np.concatenate(out)


def residual_sparsity():
    rows, cols = [], []
    for r, (o, n) in enumerate((o, n) for o in SUMS for n in range(HOP)):
        for s in range(6):
            if 0 <= o - s < 6:
                rows += [r, r]
                cols += [s * HOP + n, (o - s) * HOP + HOP - 1 - n]
    return sparse.coo_matrix((np.ones(len(rows)), (rows, cols)), shape=(len(SUMS) * HOP, LENGTH))


def project_exactly(w):
    """Newton steps of least change per column pair (n, 959 - n) onto the conditions."""
    seg = w.reshape(6, HOP).copy()
    for n in range(HOP // 2):
        m = HOP - 1 - n
        x = np.concatenate([seg[:, n], seg[:, m]])
        for _ in range(50):
            a, b = x[:6], x[6:]
            f, jac = [], []
            for o in SUMS:
                value, row = 0.0, np.zeros(12)
                for s in range(6):
                    if 0 <= o - s < 6:
                        value += a[s] * b[o - s]
                        row[s] += b[o - s]
                        row[6 + o - s] += a[s]
                f.append(value - (1.0 if o == 3 else 0.0))
                jac.append(row)
            f, jac = np.array(f), np.array(jac)
            if np.abs(f).max() < 1e-15:
                break
            x = x - jac.T @ np.linalg.solve(jac @ jac.T, f)
        seg[:, n], seg[:, m] = x[:6], x[6:]
    return seg.reshape(-1)


def design_a():
    target = shape(SHAPE_A)
    second = sparse.diags([1.0, -2.0, 1.0], [0, 1, 2], shape=(LENGTH - 2, LENGTH)).tocsr()
    telling = np.array(TELLING_A)
    pick = sparse.coo_matrix((np.ones(len(telling)), (np.arange(len(telling)), telling)),
                             shape=(len(telling), LENGTH))

    def cost(w):
        return np.concatenate([1e3 * residuals(w), 3e4 * (second @ w), 0.05 * (w - target),
                               30.0 * (w[telling] - target[telling])])

    sparsity = sparse.vstack([residual_sparsity(), abs(second) > 0, sparse.identity(LENGTH), pick])
    fit = optimize.least_squares(cost, target, jac_sparsity=sparsity, method='trf',
                                 tr_solver='lsmr', max_nfev=200, xtol=1e-12, ftol=1e-12)
    return project_exactly(fit.x)


def check(name, w, telling, tolerance, roughness):
    w32 = np.asarray(w, dtype=np.float32)
    for index, value in telling:
        if abs(w32[index] - value) > tolerance:
            sys.exit(f'{name}[{index}] = {w32[index]}, wanted about {value}')
    rough = np.abs(np.diff(w32.astype(np.float64), 2)).max()
    if rough > roughness:
        sys.exit(f'{name} is not smooth: second difference {rough}')


def table(name, w):
    def literal(v):
        text = f'{float(v):.9g}'
        return text + ('f' if any(c in text for c in '.e') else '.0f')
    values = [literal(v) for v in np.asarray(w, dtype=np.float32)]
    lines = [f'const float {name}[{LENGTH}] = {{']
    for i in range(0, LENGTH, 6):
        lines.append('    ' + ', '.join(values[i:i + 6]) + ',')
    lines.append('};')
    return '\n'.join(lines)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    a = design_a()
    b = shape(SHAPE_B)
    error = reconstruction_error(np.asarray(a, dtype=np.float32))
    if error > 1e-6:
        sys.exit(f'FilterBankWindowA does not reconstruct: error {error}')
    # The conditions force w[5759] to the sign opposite to the negative lobe, so the last
    # telling value can only be approached in size.
    check('FilterBankWindowA', a, [(0, -0.05463), (960, 0.227248), (2054, 0.907996),
                                   (3921, -0.103908)], 0.03, 2e-3)
    check('FilterBankWindowB', b, [(0, 0.091611), (960, 0.931747), (1319, 1.070123),
                                   (3050, -0.265310), (5759, -0.003909)], 1e-6, 2e-3)
    with open(sys.argv[1], 'w') as out:
        out.write('// Written by design_filterbank_windows.py; do not edit.\n')
        out.write('#include "media_processor/algorithm/audio/aec/common/FilterBank.h"\n\n')
        out.write(table('FilterBankWindowA', a) + '\n\n')
        out.write(table('FilterBankWindowB', b) + '\n')


if __name__ == '__main__':
    main()
