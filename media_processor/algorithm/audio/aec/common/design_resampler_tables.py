#!/usr/bin/python3
"""Designs the coefficient tables of the fixed-point resamplers and writes them as C++.

Usage: design_resampler_tables.py OUT.cpp

Every table is checked against the response it has to meet, on the values the converters
actually use (the Q15 taps), and against the few taps published with the converters;
the script fails instead of writing a table that misses either.
"""
import sys

import numpy as np
from scipy import optimize, signal, special

FS = 48000.0


def q15(h):
    # The converters truncate tap * 32768 toward zero.
    return np.trunc(np.asarray(h, dtype=np.float32).astype(np.float64) * 32768.0) / 32768.0


def gain_db(h, freqs):
    _, H = signal.freqz(h, worN=2 * np.pi * np.asarray(freqs, dtype=float))
    return 20 * np.log10(np.abs(H) + 1e-20)


def prototype(length, cutoff, beta):
    """Kaiser-windowed sinc with unity DC gain, preceded by a zero tap 0."""
    h = signal.firwin(length - 1, cutoff, window=('kaiser', beta), fs=1.0)
    return np.concatenate(([0.0], h / h.sum()))


# Frequencies as fractions of the higher rate. Each check: (freq, lowest dB, highest dB).
# Stop bands: (from freq, highest dB).
PROTOTYPES = [
    # name, length, cutoff (-6 dB point), point checks, stop band, published taps
    ('kResampler2x4xQuarterBand', 48, 0.10625,
     [(0.0, -0.05, 0.05), (0.1, -4.2, -3.2)], (0.2, -67.0),
     {1: 0.00038, 2: 0.00104, 3: 0.00146, 4: 0.00133, 5: 0.00029, 6: -0.00169, 7: -0.00396}),
    ('kResampler2x4xHalfBand', 48, 0.21875,
     [(0.0, -0.1, 0.1), (0.125, -0.1, 0.1), (0.2, -1.5, -0.5), (0.25, -99.0, -37.0)], (0.3, -59.0),
     {1: 0.00022, 2: -0.00113, 3: -0.00082, 4: 0.00133, 5: 0.00205}),
    ('ResamplerPrototypeA', 64, 3400 / FS,
     [(0.0, -0.1, 0.1), (2000 / FS, -0.1, 0.1), (3000 / FS, -2.9, -1.9), (4000 / FS, -18.0, -16.0)],
     (6000 / FS, -55.0),
     {1: 0.000774, 2: 0.000618, 3: 0.000328, 4: -0.00012, 31: 0.136724, 32: 0.141679, 33: 0.136724}),
    ('ResamplerPrototypeB', 64, 7000 / FS,
     [(0.0, -0.25, 0.25), (3000 / FS, -0.25, 0.25), (6000 / FS, -0.25, 0.25), (8000 / FS, -99.0, -31.0)],
     (12000 / FS, -67.0),
     {1: -0.000107, 2: 0.000617, 3: 0.000972, 4: 0.000574, 30: 0.152068, 31: 0.251578, 32: 0.291252}),
]
PUBLISHED_TAP_TOLERANCE = 0.001


def meets(h, checks, stop):
    for f, lo, hi in checks:
        g = gain_db(h, [f])[0]
        if not lo <= g <= hi:
            return False
    return max(gain_db(h, np.linspace(stop[0], 0.5, 4000))) <= stop[1]


def design_prototype(name, length, cutoff, checks, stop, published):
    # The narrowest main lobe (smallest Kaiser beta) whose Q15 form meets every figure.
    for beta in np.arange(4.0, 9.0, 0.05):
        h = prototype(length, cutoff, beta)
        if meets(q15(h), checks, stop):
            break
    else:
        sys.exit(f'{name}: no Kaiser window meets the response')
    worst = max(abs(h[k] - v) for k, v in published.items())
    if worst > PUBLISHED_TAP_TOLERANCE:
        sys.exit(f'{name}: a published tap is off by {worst:.5f}')
    if np.abs(q15(h)).sum() >= 2.0:
        sys.exit(f'{name}: a full-scale input could overflow the 32-bit sum')
    return h


# 44.1 <-> 48 kHz: 16-tap windowed-sinc interpolators, the target time of output phase k
# lying frac(k) after input sample start[k] - 8, published rows as the fit's reference.
PUBLISHED_PHASE_0 = [26, -261, -882, 1138, -1683, 2251, -2749, 3116, 29597, 2995, -2700, 2229, -1674, 1137,
                     -886, -257]
PUBLISHED_MIDDLE_PHASE = [30, -831, 174, 182, -997, 2556, -5894, 20559, 20432, -5910, 2578, -1017, 197, 164,
                          -827, 31]
PHASE_TOLERANCE = 1000  # Q15 units, about 3 % of full scale


def interpolator_row(params, frac, total):
    cutoff, beta, centre, half_width = params
    t = np.arange(16)
    x = (t + frac - centre) / half_width
    window = np.where(np.abs(x) < 1, special.i0(beta * np.sqrt(np.clip(1 - x * x, 0, 1))), 0) / special.i0(beta)
    row = np.sinc(cutoff * (8 - t - frac)) * window
    return row * (total / row.sum())


def design_interpolator():
    total = np.mean([sum(PUBLISHED_PHASE_0), sum(PUBLISHED_MIDDLE_PHASE)])

    def misfit(p):
        return (np.sum((interpolator_row(p, 0.0, total) - PUBLISHED_PHASE_0) ** 2)
                + np.sum((interpolator_row(p, 0.5, total) - PUBLISHED_MIDDLE_PHASE) ** 2))

    params = optimize.minimize(misfit, [0.9, 2.4, 8.0, 7.0], method='Nelder-Mead',
                               options={'maxiter': 20000, 'xatol': 1e-9, 'fatol': 1e-6}).x
    for published, frac in ((PUBLISHED_PHASE_0, 0.0), (PUBLISHED_MIDDLE_PHASE, 0.5)):
        worst = np.max(np.abs(np.round(interpolator_row(params, frac, total)) - published))
        if worst > PHASE_TOLERANCE:
            sys.exit(f'interpolator: a published tap is off by {worst:.0f}')
    return params, total


def phase_table(params, total, phases, step):
    starts, rows = [], []
    for k in range(phases):
        whole, rest = divmod(k * step, phases)
        starts.append(15 + whole)
        rows.append([int(v) for v in np.round(interpolator_row(params, rest / phases, total))])
    return starts, rows


def c_floats(values):
    items = [('%.9g' % np.float32(v)) + 'f' for v in values]
    items = [i if ('.' in i or 'e' in i) else i[:-1] + '.0f' for i in items]
    return ',\n'.join('    ' + ', '.join(items[i:i + 6]) for i in range(0, len(items), 6))


def c_ints(values, per_line=16):
    return ',\n'.join('    ' + ', '.join(str(v) for v in values[i:i + per_line]) for i in range(0, len(values), per_line))


def main():
    if len(sys.argv) != 2:
        sys.exit('usage: design_resampler_tables.py OUT.cpp')
    out = ['// Generated by design_resampler_tables.py; do not edit.',
           '#include "media_processor/algorithm/audio/aec/common/ResamplerTables.h"', '']
    for name, length, cutoff, checks, stop, published in PROTOTYPES:
        h = design_prototype(name, length, cutoff, checks, stop, published)
        h[np.abs(h) < 1e-12] = 0.0  # the half band's exact zeros
        out += [f'const float {name}[{length}] = {{', c_floats(h), '};', '']
    params, total = design_interpolator()
    for prefix, phases, step in (('kRate441To48', 160, 147), ('kRate48To441', 147, 160)):
        starts, rows = phase_table(params, total, phases, step)
        out += [f'const int16_t {prefix}Start[{phases}] = {{', c_ints(starts), '};', '']
        out += [f'const int16_t {prefix}Taps[{phases}][16] = {{']
        out += [',\n'.join('    {' + ', '.join(str(v) for v in row) + '}' for row in rows), '};', '']
    with open(sys.argv[1], 'w') as f:
        f.write('\n'.join(out))


if __name__ == '__main__':
    main()
