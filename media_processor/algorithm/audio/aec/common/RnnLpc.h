#pragma once
// Windowed autocorrelation and the Levinson-Durbin recursion that turns it into
// linear-prediction coefficients, for the whitening filter of the pitch analysis.
// Plain functions, no state.

// ac[0 .. lag] of the n floats of x; with overlap > 0 both ends are first tapered by
// window (overlap values) in work, n floats the caller owns (not read otherwise).
// Returns 0.
int _celt_autocorr_rnn(const float* x, float* ac, const float* window, int overlap, int lag, int n, float* work);
// lpc[0 .. p-1] from ac[0 .. p]: the filter 1 + sum lpc[i] z^-(i+1). Returns the final
// prediction error.
float LpcFromAutocorr(float* lpc, const float* ac, int p);
