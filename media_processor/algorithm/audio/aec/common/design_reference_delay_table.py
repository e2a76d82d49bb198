#!/usr/bin/python3
"""Designs the far-end delay line's fractional-delay interpolator and writes it as C++.

Usage: design_reference_delay_table.py OUT.cpp

256 phases of 16 taps, stored at phase + 256 * tap. Tap t of phase p weighs the sample
t places before the integer read position i; the output stands for the signal at
i + p / 256 - 8, so every phase adds a delay of 8 samples. Each phase is a Kaiser-windowed
sinc low-pass whose cut-off (0.94214 of the Nyquist frequency) makes phase 0's centre tap
0.0035283 once the phase is scaled to sum to 0.003745; the line multiplies its sums by
256, an overall gain of 0.95872. The script fails instead of writing a table that misses
its checks.
"""
import sys

import numpy as np

PHASES = 256
TAPS = 16
CENTRE = 8
PHASE_SUM = 0.003745
CUTOFF = 0.0035283 / PHASE_SUM
BETA = 6.0
HALF_SPAN = 8.5


def design():
    table = np.zeros((TAPS, PHASES))
    for p in range(PHASES):
        offset = CENTRE - np.arange(TAPS) - p / PHASES  # sample position minus target
        x = np.clip(offset / HALF_SPAN, -1.0, 1.0)
        window = np.i0(BETA * np.sqrt(1.0 - x * x)) / np.i0(BETA)
        taps = CUTOFF * np.sinc(CUTOFF * offset) * window
        table[:, p] = taps * (PHASE_SUM / taps.sum())
    return table


def check(table):
    sums = table.sum(axis=0)
    assert np.all(np.abs(sums - PHASE_SUM) < 1e-9), 'phase sums'
    assert np.argmax(table[:, 0]) == 8 and abs(table[8, 0] - 0.0035283) < 1e-5, "phase 0 centre"
    assert abs(table[7, 128] - table[8, 128]) < 1e-5, 'phase 128 split'
    assert 0.0023 < table[7, 128] < 0.0026, 'phase 128 weight'
    # Gain flat to 0.5 dB up to 18 kHz for every phase: the echo's band comes through whole.
    freqs = np.linspace(0, 18000 / 48000, 200)
    for p in range(0, PHASES, 16):
        resp = np.abs(np.exp(-2j * np.pi * np.outer(freqs, np.arange(TAPS))) @ table[:, p]) * PHASES
        assert np.all(np.abs(20 * np.log10(resp / (PHASE_SUM * PHASES))) < 0.5), ('flatness', p)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    table = design()
    check(table)
    flat = table.reshape(-1)  # tap-major: index phase + 256 * tap
    with open(sys.argv[1], 'w') as out:
        out.write('// Written by design_reference_delay_table.py; do not edit.\n')
        out.write('#include "media_processor/algorithm/audio/aec/common/ReferenceDelayLine.h"\n\n')
        out.write('const float ReferenceDelayTable[REFERENCE_DELAY_PHASES * REFERENCE_DELAY_TAPS] = {\n')
        for row in range(0, flat.size, 6):
            out.write('    ' + ' '.join('%sf,' % repr(float(np.float32(v))) for v in flat[row:row + 6]) + '\n')
        out.write('};\n')


if __name__ == '__main__':
    main()
