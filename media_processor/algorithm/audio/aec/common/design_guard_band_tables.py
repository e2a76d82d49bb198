#!/usr/bin/python3
"""Designs the output band guard's 384-tap prototype and the five per-bin band tables,
and writes them as C++.

Usage: design_guard_band_tables.py OUT.cpp

GuardWindow is the low-pass prototype of a 64-band bank that analyses 64-sample blocks by
windowing 384 samples (reversed window), folding them by 3 into 128 values and taking a
128-point real transform, and synthesises by repeating the inverse transform 3 times,
windowing and overlap-adding. A sample n reaches the output through the product terms
w[i] w[383 - i + 128 s] with i = n mod 64; the bank reconstructs its input (delayed by 320
samples) when for every phase p and shift s those sums are 1 for s = 0 and 0 otherwise.
A windowed sinc centred on tap 192 is optimised for those sums, a stop band above 0.75 of
a band spacing, near symmetry and squares summing to 64, then refined to a peak of 0.86504
at tap 192 and end taps of -0.00244 and -0.00868. The script fails instead of
writing a window that misses its checks.

The band tables are 960 linear gains from piecewise-linear dB curves over the bins.
"""
import sys

import numpy as np
from scipy import optimize, signal

TAPS = 384
HOP = 64
POINTS = 128
BINS = 960

# dB at bins; linear in dB between the points, flat beyond the last.
BAND_SHAPES = {
    'BandTable1': [(0, 4), (6, 4), (16, 0), (50, 0), (160, 4), (320, 4), (400, 2)],
    'BandTable2': [(0, 4), (6, 4), (16, 0), (50, 0), (160, 6), (320, 6), (400, 2)],
    'BandTable3': [(0, 10), (6, 10), (20, 0), (120, 0), (280, 3)],
    'BandTable4': [(0, 0)],
    'BandTable5': [(0, 4), (10, 4), (20, 0), (32, 0), (80, -8), (200, 0), (320, 4), (400, 2)],
}

TAP = np.arange(TAPS)
STOP_WEIGHT = 1.0


def reconstruction_terms(w):
    terms = []
    for s in range(-2, 3):
        partner = TAPS - 1 - TAP + POINTS * s
        ok = (partner >= 0) & (partner < TAPS)
        prod = np.zeros(TAPS)
        prod[ok] = w[ok] * w[partner[ok]]
        terms.append(prod.reshape(TAPS // HOP, HOP).sum(0) - (1.0 if s == 0 else 0.0))
    return np.concatenate(terms)


def design_guard_window():
    freqs = np.arange(2049) / 4096.0
    stop = freqs > 0.75 / POINTS
    # Far bands weigh more: leakage there from loud low-band speech must stay under the
    # guard's power threshold.
    weight = np.where(freqs[stop] > 1.5 / POINTS, STOP_WEIGHT, 0.02)
    transform = np.exp(-2j * np.pi * np.outer(freqs[stop], TAP)) * weight[:, None]

    def residual(w):
        return np.concatenate([reconstruction_terms(w) * 30, np.abs(transform @ w), (w - w[::-1]) * 0.3,
                               [(w @ w - 64.0) * 10, (w[192] - 0.86504) * 10, (w[192] - w[191] - 0.002) * 30]])

    start = np.sinc((TAP - 192) / 104.0) * signal.windows.kaiser(TAPS, 5.0)
    start *= np.sqrt(64.0 / (start @ start))
    w = optimize.least_squares(residual, start, method='lm', max_nfev=20000).x

    # Then pin the shape: the peak of 0.86504 at tap 192 and no higher neighbour, the
    # end taps, and negative taps outside the main lobe.
    near = np.r_[176:192, 193:209]

    def shaped(w):
        return np.concatenate([reconstruction_terms(w) * 30, np.abs(transform @ w), (w - w[::-1]) * 5,
                               [(w @ w - 64.0) * 30, (w[192] - 0.86504) * 1000, (w[0] + 0.00244) * 300,
                                (w[383] + 0.00868) * 300, max(0.0, w[296] + 0.0005) * 1000,
                                max(0.0, w[87] + 0.0005) * 1000],
                               np.maximum(0.0, w[near] - w[192] + 0.0005) * 1000])

    return optimize.least_squares(shaped, w, method='lm', max_nfev=20000).x


def run_bank(w, x):
    """The guard's bank without detection, in double precision."""
    history = np.zeros(TAPS)
    overlap = np.zeros(TAPS)
    out = []
    for b in range(len(x) // HOP):
        history = np.concatenate([history[HOP:], x[b * HOP:(b + 1) * HOP]])
        v = history * w[::-1]
        u = v.reshape(3, POINTS).sum(0)
        u = np.fft.irfft(np.fft.rfft(u), POINTS)
        overlap += np.tile(u, 3) * w
        out.append(overlap[:HOP].copy())
        overlap = np.concatenate([overlap[HOP:], np.zeros(HOP)])
    return np.concatenate(out)


def check_guard_window(w):
    wf = np.asarray(w, dtype=np.float32).astype(np.float64)
    failures = []
    if int(np.argmax(wf)) != 192 or abs(wf[192] - 0.86504) > 0.001:
        failures.append(f'peak {wf.max()} at {np.argmax(wf)}')
    if np.any(wf[:88] >= 0) or np.any(wf[297:] >= 0):
        failures.append('not negative outside the main lobe')
    if abs(wf @ wf - 64.0) > 0.01:
        failures.append(f'squares sum to {wf @ wf}')
    if np.abs(wf - wf[::-1]).max() > 0.01:
        failures.append('far from symmetric')
    x = 10000.0 * np.sin(2 * np.pi * 1000.0 * np.arange(48000) / 48000.0)
    y = run_bank(wf, x)
    delay = TAPS - HOP
    err = y[delay + 4096:] - x[4096:len(y) - delay]
    snr = 10 * np.log10((x[4096:len(y) - delay] ** 2).sum() / (err ** 2).sum())
    if snr < 50:
        failures.append(f'reconstruction SNR {snr:.1f} dB')
    if failures:
        sys.exit('GuardWindow: ' + '; '.join(failures))


def band_table(points):
    bins, db = zip(*points)
    return 10.0 ** (np.interp(np.arange(BINS), bins, db) / 20.0)


def table(name, values, per_line):
    text = [f'{float(np.float32(v))!r}f' for v in values]
    lines = [f'const float {name}[{len(values)}] = {{']
    for i in range(0, len(values), per_line):
        lines.append('    ' + ', '.join(text[i:i + per_line]) + ',')
    lines.append('};')
    return '\n'.join(lines)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    w = design_guard_window()
    check_guard_window(w)
    with open(sys.argv[1], 'w') as out:
        out.write('// Written by design_guard_band_tables.py; do not edit.\n')
        out.write('#include "media_processor/algorithm/audio/aec/common/BandTables.h"\n')
        out.write('#include "media_processor/algorithm/audio/aec/common/OutputBandGuard.h"\n\n')
        out.write(table('GuardWindow', w, 6) + '\n')
        for name, points in BAND_SHAPES.items():
            out.write('\n' + table(name, band_table(points), 8) + '\n')


if __name__ == '__main__':
    main()
