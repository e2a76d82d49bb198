#!/usr/bin/python3
"""Writes the decimation filters of the speech gate and of the residual crest detector as C++.

Usage: design_detector_tables.py OUT.cpp

The filters are symmetric (linear phase). Where taps of a filter are given, they are kept
as given; the remaining taps are chosen by a linear programme that minimises the largest
weighted error against the filter's pass and stop bands. The 16 kHz gate filter is given
whole. The script checks every table's response on the values the code uses and fails
instead of writing one that misses it.

The given gate taps come from equiripple designs with a pass band to 3.5 kHz rippling by
about +-1.8 dB; the checks below hold them to that, not to a flatter response they cannot
have.
"""
import sys

import numpy as np
from scipy import optimize, signal

# Q15 taps of the gate's decimators to 8 kHz that are given, from tap 0 on.
GATE_GIVEN_48K = [98, 83, 86, 58, -12, -125, -276, -444, -601, -714, -752, -693, -531, -284, 12, 300]
GATE_GIVEN_32K = [121, 115, 46, -162, -496, -862]
GATE_GIVEN_16K = [214, -112, -1391, -2261, -806, 1606, 1003, -2474, -2343, 5372, 14206]  # first half

# name, taps, rate, given leading taps; all share the 16 kHz filter's bands: pass to 3.5 kHz,
# stop from 4.5 kHz, stop band weighted 50 against the pass band.
GATE_DECIMATORS = [
    ('kSpeechGateDecimate48k', 66, 48000, GATE_GIVEN_48K),
    ('kSpeechGateDecimate32k', 44, 32000, GATE_GIVEN_32K),
]
GATE_PASS, GATE_STOP, GATE_WEIGHT = 3500.0, 4500.0, 50.0
# What the given taps allow (the whole 16 kHz filter has -2.0..+1.63 dB and -48.3 dB).
GATE_PASS_DB = (-2.1, 1.7)
GATE_STOP_DB = -47.0

# The crest detector's 48 -> 8 kHz decimator: 205 taps, DC gain 0.938 (-0.55 dB), about
# -0.55 dB to 3.4 kHz, -10 dB at 4 kHz, about -50 dB from 5 kHz; taps 0..5 and 101..103 given.
CREST_TAPS = 205
CREST_GAIN = 0.938
CREST_GIVEN = {0: 0.00088692, 1: -0.00177234, 2: -0.00236594, 3: -0.00337299, 4: -0.00441419,
               5: -0.00522528, 101: 0.15738936, 102: 0.16464636}
CREST_PASS, CREST_STOP, CREST_WEIGHT = 3400.0, 5000.0, 10.0
# The given edge taps do not allow all of that at once: with -10 dB held at 4 kHz the
# pass band keeps within -0.55 +- 0.5 dB and the stop band stays below -46 dB (about -46.5).
CREST_PASS_DB = (-0.55 - 0.5, -0.55 + 0.5)
CREST_AT_4K_DB = -10.0
CREST_STOP_DB = -46.0


def gain_db(h, freqs, fs):
    _, H = signal.freqz(h, worN=np.atleast_1d(np.asarray(freqs, dtype=float)), fs=fs)
    return 20 * np.log10(np.abs(H) + 1e-20)


def amplitude_basis(n, freqs, fs):
    """Zero-phase amplitude of a symmetric n-tap filter as a linear map of its first half."""
    w = 2 * np.pi * np.asarray(freqs, dtype=float) / fs
    half = (n + 1) // 2
    basis = np.zeros((len(w), half))
    for k in range(half):
        middle = n % 2 == 1 and k == half - 1
        basis[:, k] = (1.0 if middle else 2.0) * np.cos(w * (k - (n - 1) / 2))
    return basis


def design_symmetric(n, fs, given, passEdge, stopEdge, gain, weight, equal=(), transition=None):
    """Minimax over the free first-half taps; given = {tap: value}; equal = ((Hz, amplitude), ...)."""
    half = (n + 1) // 2
    free = [k for k in range(half) if k not in given]
    known = np.zeros(half)
    for k, v in given.items():
        known[k] = v

    def split(freqs):
        b = amplitude_basis(n, freqs, fs)
        return b[:, free], b @ known

    rows, bounds = [], []
    for freqs, target, w in ((np.linspace(0, passEdge, 300), gain, 1.0),
                             (np.linspace(stopEdge, fs / 2, 1500), 0.0, weight)):
        b, fixed = split(freqs)
        for sign in (1.0, -1.0):
            rows.append(np.hstack([sign * w * b, -np.ones((len(freqs), 1))]))
            bounds.append(sign * w * (target - fixed))
    if transition is not None:
        # No bump above the pass band's gain between the bands.
        b, fixed = split(np.linspace(passEdge, stopEdge, 200))
        rows.append(np.hstack([b, np.zeros((len(b), 1))]))
        bounds.append(transition - fixed)
    eqRows, eqValues = [], []
    for hz, value in equal:
        b, fixed = split([hz])
        eqRows.append(np.hstack([b[0], [0.0]]))
        eqValues.append(value - fixed[0])
    cost = np.zeros(len(free) + 1)
    cost[-1] = 1.0
    result = optimize.linprog(cost, A_ub=np.vstack(rows), b_ub=np.concatenate(bounds),
                              A_eq=np.array(eqRows) if eqRows else None,
                              b_eq=np.array(eqValues) if eqValues else None,
                              bounds=[(None, None)] * len(cost), method='highs')
    if not result.success:
        sys.exit(f'{n}-tap design failed: {result.message}')
    known[free] = result.x[:-1]
    return np.concatenate([known, known[:n // 2][::-1]])


def check(name, ok):
    if not ok:
        sys.exit(f'{name}: the response is missed')


def gate_decimator(name, n, fs, given):
    taps = design_symmetric(n, fs, {k: v / 32768.0 for k, v in enumerate(given)},
                            GATE_PASS, GATE_STOP, 1.0, GATE_WEIGHT)
    taps = np.round(taps * 32768.0).astype(int)
    taps[:len(given)] = given
    taps[n - len(given):] = given[::-1]
    return taps


def check_gate(name, taps, fs):
    h = np.asarray(taps) / 32768.0
    passband = gain_db(h, np.linspace(0, GATE_PASS, 400), fs)
    stopband = gain_db(h, np.linspace(GATE_STOP, fs / 2, 4000), fs)
    check(name, passband.min() > GATE_PASS_DB[0] and passband.max() < GATE_PASS_DB[1]
          and stopband.max() < GATE_STOP_DB and all(taps == taps[::-1]))


def crest_decimator():
    fs = 48000
    h = design_symmetric(CREST_TAPS, fs, CREST_GIVEN, CREST_PASS, CREST_STOP, CREST_GAIN, CREST_WEIGHT,
                         equal=((0.0, CREST_GAIN), (4000.0, 10 ** (CREST_AT_4K_DB / 20))),
                         transition=CREST_GAIN)
    h = np.float32(h).astype(np.float64)
    for k, v in CREST_GIVEN.items():
        h[k] = h[CREST_TAPS - 1 - k] = np.float32(v)
    passband = gain_db(h, np.linspace(0, CREST_PASS, 400), fs)
    at4k = gain_db(h, 4000, fs)[0]
    stopband = gain_db(h, np.linspace(CREST_STOP, fs / 2, 8000), fs)
    check('kResidualCrestDecimator', CREST_PASS_DB[0] < passband.min() and passband.max() < CREST_PASS_DB[1]
          and abs(at4k - CREST_AT_4K_DB) < 0.5 and stopband.max() < CREST_STOP_DB
          and abs(h.sum() - CREST_GAIN) < 1e-4)
    return h


def c_floats(values):
    items = [('%.9g' % np.float32(v)) + 'f' for v in values]
    items = [i if ('.' in i or 'e' in i) else i[:-1] + '.0f' for i in items]
    return ',\n'.join('    ' + ', '.join(items[i:i + 6]) for i in range(0, len(items), 6))


def c_ints(values, per_line=16):
    return ',\n'.join('    ' + ', '.join(str(v) for v in values[i:i + per_line]) for i in range(0, len(values), per_line))


def main():
    if len(sys.argv) != 2:
        sys.exit('usage: design_detector_tables.py OUT.cpp')
    out = ['// Generated by design_detector_tables.py; do not edit.',
           '#include "media_processor/algorithm/audio/aec/common/DetectorTables.h"', '']
    gate = [(name, fs, gate_decimator(name, n, fs, given)) for name, n, fs, given in GATE_DECIMATORS]
    gate.append(('kSpeechGateDecimate16k', 16000, np.array(GATE_GIVEN_16K + GATE_GIVEN_16K[::-1])))
    for name, fs, taps in gate:
        check_gate(name, taps, fs)
        out += [f'const int16_t {name}[{len(taps)}] = {{', c_ints([int(t) for t in taps]), '};', '']
    out += [f'const float kResidualCrestDecimator[{CREST_TAPS}] = {{', c_floats(crest_decimator()), '};', '']
    with open(sys.argv[1], 'w') as f:
        f.write('\n'.join(out))


if __name__ == '__main__':
    main()
