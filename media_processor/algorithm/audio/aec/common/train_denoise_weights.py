#!/usr/bin/python3
"""Trains the recurrent-network noise suppressor's weights and writes RnnModelWeights.cpp.

The data is made here: espeak-ng speech (several voices, languages, rates and pitches),
noise made by sox (white, pink and brown noise, hum with harmonics, band-limited fan
noise) and babble from overlapped espeak voices, mixed at -5 to 20 dB SNR. Features and
targets come from the suppressor's own C++ feature code (`aectool denoise --features`).
The network (dense 42->24 tanh, GRU 24 ReLU, VAD dense, GRU 48, GRU 96, dense 22 sigmoid)
is trained with numpy by backpropagation through time, its weights clipped to what int8
tables scaled by 1/256 hold, and exported as int8 C++ tables.

usage: train_denoise_weights.py AECTOOL [--minutes M] [--epochs E] [--out FILE]
Not run by CI; a full run takes some minutes. Seeded: the same tools give the same tables.
"""
import argparse
import os
import subprocess
import sys
import tempfile
import wave

import numpy as np

SEED = 20261215
RATE = 48000
FEATURES, BANDS = 42, 22
RECORD = FEATURES + BANDS + 2
WMAX, WMIN = 127 / 256, -128 / 256

TEXTS = [
    "The quick brown fox jumps over the lazy dog while the children watch from the window.",
    "Please send the quarterly report to the finance team before the meeting on Thursday.",
    "We will review the design after lunch and decide which option to build first.",
    "Can you hear me now? I think my microphone was muted for the last few minutes.",
    "Der Zug nach Berlin hat heute leider eine Verspaetung von zwanzig Minuten.",
    "Le rendez-vous est fixe a dix heures dans la grande salle du premier etage.",
    "El equipo presentara los resultados del proyecto la proxima semana.",
    "Numbers like seventeen, forty two and nine hundred are read out one by one.",
]
# Training voices; the quality test speaks with others (en-gb, en-us+m3 and the like).
VOICES = ["en", "en+f3", "en+m1", "de", "fr", "es", "en+f2", "en-us+m2"]
NOISES = [
    "whitenoise",
    "pinknoise",
    "brownnoise",
    "sine 50 overdrive 20 0",  # hum with harmonics
    "pinknoise sinc 80-1200 tremolo 30 20",  # fan
    "pinknoise sinc 200-3000 tremolo 7 40",  # machine
]


def run(cmd):
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def read_wav(path):
    with wave.open(path, "rb") as w:
        return np.frombuffer(w.readframes(w.getnframes()), dtype="<i2").astype(np.float64)


def write_wav(path, x):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(np.clip(np.round(x), -32768, 32767).astype("<i2").tobytes())


def speak(tmp, name, text, voice, rate, pitch):
    raw = os.path.join(tmp, name + ".raw.wav")
    out = os.path.join(tmp, name + ".wav")
    run(["espeak-ng", "-v", voice, "-s", str(rate), "-p", str(pitch), "-w", raw, text])
    run(["sox", "-D", raw, "-r", str(RATE), "-c", "1", "-b", "16", out])
    return read_wav(out)


def sox_noise(tmp, name, synth, seconds, seed):
    out = os.path.join(tmp, name + ".wav")
    run(["sox", "-R", "-n", "-r", str(RATE), "-c", "1", "-b", "16", out, "synth", str(seconds)] + synth.split()
        + ["vol", "0.5"])
    x = read_wav(out)
    # sox -R repeats its noise; a seeded circular shift makes mixes differ.
    return np.roll(x, np.random.default_rng(seed).integers(len(x)))


def rms(x):
    return np.sqrt(np.mean(x * x) + 1e-9)


def make_data(aectool, tmp, minutes, rng):
    records = []
    total = 0.0
    index = 0
    while total < minutes * 60:
        parts = []
        for _ in range(3):
            text = TEXTS[rng.integers(len(TEXTS))]
            voice = VOICES[rng.integers(len(VOICES))]
            parts.append(speak(tmp, "s%d_%d" % (index, len(parts)), text, voice, int(rng.integers(120, 200)),
                               int(rng.integers(20, 80))))
            parts.append(np.zeros(int(rng.integers(RATE // 4, RATE))))
        speech = np.concatenate(parts)
        seconds = len(speech) / RATE + 1
        kind = int(rng.integers(len(NOISES) + 1))
        if kind < len(NOISES):
            noise = sox_noise(tmp, "n%d" % index, NOISES[kind], seconds, int(rng.integers(1 << 30)))
        else:  # babble: four other voices at once
            noise = np.zeros(len(speech))
            for b in range(4):
                v = speak(tmp, "b%d_%d" % (index, b), TEXTS[rng.integers(len(TEXTS))],
                          VOICES[rng.integers(len(VOICES))], int(rng.integers(130, 190)), int(rng.integers(20, 80)))
                v = np.tile(v, int(np.ceil(len(speech) / len(v))))[:len(speech)]
                noise += np.roll(v, int(rng.integers(len(v))))
        noise = np.resize(noise, len(speech))
        level = 10 ** (rng.uniform(-32, -18) / 20) * 32768
        active = speech[np.abs(speech) > 0.05 * np.max(np.abs(speech))]
        speech = speech * level / rms(active)
        snr = rng.uniform(-5, 20)
        noise = noise * (level / 10 ** (snr / 20)) / rms(noise)
        if rng.random() < 0.1:
            speech = speech * 0  # noise alone
        peak = np.max(np.abs(speech + noise))
        if peak > 30000:
            speech, noise = speech * 30000 / peak, noise * 30000 / peak
        sp, nz, feat = (os.path.join(tmp, "%s%d" % (p, index)) for p in ("sp", "nz", "ft"))
        write_wav(sp + ".wav", speech)
        write_wav(nz + ".wav", noise)
        subprocess.run([aectool, "denoise", "--features", sp + ".wav", nz + ".wav", feat], check=True)
        records.append(np.fromfile(feat, dtype=np.float32).reshape(-1, RECORD))
        total += len(speech) / RATE
        index += 1
        print("mix %d: %.0f s of %.0f" % (index, total, minutes * 60), file=sys.stderr)
    return records


def sigmoid(x):
    return 1 / (1 + np.exp(-x))


class Dense:
    def __init__(self, rng, m, n, act):
        self.W = rng.uniform(-1, 1, (m, n)) * np.sqrt(3 / m) * 0.5
        self.b = np.zeros(n)
        self.act = act

    def params(self):
        return [self.W, self.b]

    def forward(self, x):
        self.x = x
        a = x @ self.W + self.b
        self.y = np.tanh(a) if self.act == "tanh" else sigmoid(a)
        return self.y

    def backward(self, dy):
        da = dy * (1 - self.y ** 2) if self.act == "tanh" else dy * self.y * (1 - self.y)
        x2 = self.x.reshape(-1, self.x.shape[-1])
        da2 = da.reshape(-1, da.shape[-1])
        self.grads = [x2.T @ da2, da2.sum(0)]
        return da @ self.W.T


class Gru:
    """Gates update, reset, candidate in column blocks of W (inputs x 3N) and U (N x 3N)."""

    def __init__(self, rng, m, n):
        self.n = n
        self.W = rng.uniform(-1, 1, (m, 3 * n)) * np.sqrt(3 / m) * 0.5
        self.U = rng.uniform(-1, 1, (n, 3 * n)) * np.sqrt(3 / n) * 0.5
        self.b = np.zeros(3 * n)

    def params(self):
        return [self.W, self.U, self.b]

    def forward(self, xs):
        T, B, _ = xs.shape
        n = self.n
        self.xs = xs
        self.S = np.zeros((T + 1, B, n))
        self.cache = []
        xw = xs @ self.W + self.b
        for t in range(T):
            s = self.S[t]
            su = s @ self.U[:, :2 * n]
            z = sigmoid(xw[t, :, :n] + su[:, :n])
            r = sigmoid(xw[t, :, n:2 * n] + su[:, n:])
            ah = xw[t, :, 2 * n:] + (r * s) @ self.U[:, 2 * n:]
            h = np.maximum(ah, 0)
            self.S[t + 1] = z * s + (1 - z) * h
            self.cache.append((z, r, ah, h))
        return self.S[1:]

    def backward(self, dS):
        T, B, n = dS.shape
        dW, dU, db = np.zeros_like(self.W), np.zeros_like(self.U), np.zeros_like(self.b)
        dX = np.zeros(self.xs.shape)
        ds = np.zeros((B, n))
        for t in range(T - 1, -1, -1):
            z, r, ah, h = self.cache[t]
            s = self.S[t]
            x = self.xs[t]
            ds = ds + dS[t]
            dz = ds * (s - h)
            dah = ds * (1 - z) * (ah > 0)
            dprev = ds * z
            drs = dah @ self.U[:, 2 * n:].T
            dr = drs * s
            dprev += drs * r
            daz = dz * z * (1 - z)
            dar = dr * r * (1 - r)
            da = np.concatenate([daz, dar, dah], axis=1)
            dW += x.T @ da
            db += da.sum(0)
            dU[:, :2 * n] += s.T @ da[:, :2 * n]
            dU[:, 2 * n:] += (r * s).T @ dah
            dprev += da[:, :2 * n] @ self.U[:, :2 * n].T
            dX[t] = da @ self.W.T
            ds = dprev
        self.grads = [dW, dU, db]
        return dX


class Net:
    def __init__(self, rng):
        self.dense = Dense(rng, FEATURES, 24, "tanh")
        self.vad_gru = Gru(rng, 24, 24)
        self.vad_out = Dense(rng, 24, 1, "sigmoid")
        self.noise_gru = Gru(rng, 24 + 24 + FEATURES, 48)
        self.denoise_gru = Gru(rng, 24 + 48 + FEATURES, 96)
        self.out = Dense(rng, 96, BANDS, "sigmoid")
        self.layers = [self.dense, self.vad_gru, self.vad_out, self.noise_gru, self.denoise_gru, self.out]

    def forward(self, x):
        d = self.dense.forward(x)
        v = self.vad_gru.forward(d)
        vad = self.vad_out.forward(v)
        nz = self.noise_gru.forward(np.concatenate([d, v, x], axis=2))
        dn = self.denoise_gru.forward(np.concatenate([v, nz, x], axis=2))
        return self.out.forward(dn), vad

    def backward(self, dg, dvad):
        ddn = self.out.backward(dg)
        dins = self.denoise_gru.backward(ddn)
        dv = dins[:, :, :24]
        dnz = dins[:, :, 24:72]
        dnin = self.noise_gru.backward(dnz)
        dd = dnin[:, :, :24]
        dv = dv + dnin[:, :, 24:48] + self.vad_out.backward(dvad)
        dd = dd + self.vad_gru.backward(dv)
        self.dense.backward(dd)

    def params(self):
        return [p for layer in self.layers for p in layer.params()]

    def grads(self):
        return [g for layer in self.layers for g in layer.grads]


def train(net, X, Y, V, epochs, rng, batch=32):
    params = net.params()
    m = [np.zeros_like(p) for p in params]
    v = [np.zeros_like(p) for p in params]
    step = 0
    for epoch in range(epochs):
        order = rng.permutation(len(X))
        total = 0.0
        for at in range(0, len(order) - batch + 1, batch):
            idx = order[at:at + batch]
            x = X[idx].transpose(1, 0, 2)
            y = Y[idx].transpose(1, 0, 2)
            vt = V[idx].transpose(1, 0)[:, :, None]
            g, vad = net.forward(x)
            # Error on the square root weighs the low gains, where noise is removed.
            sg, sy = np.sqrt(g + 1e-6), np.sqrt(y)
            loss = np.mean((sg - sy) ** 2) + 0.1 * np.mean((g - y) ** 2)
            dg = (2 * (sg - sy) * 0.5 / sg + 0.2 * (g - y)) / g.size
            vad = np.clip(vad, 1e-6, 1 - 1e-6)
            loss += 0.05 * np.mean(-(vt * np.log(vad) + (1 - vt) * np.log(1 - vad)))
            dvad = 0.05 * (vad - vt) / (vad * (1 - vad)) / vad.size
            net.backward(dg, dvad)
            step += 1
            lr = 2e-3 if epoch < epochs * 0.7 else 5e-4
            for p, gr, mm, vv in zip(params, net.grads(), m, v):
                np.clip(gr, -1, 1, out=gr)
                mm *= 0.9
                mm += 0.1 * gr
                vv *= 0.999
                vv += 0.001 * gr * gr
                p -= lr * (mm / (1 - 0.9 ** step)) / (np.sqrt(vv / (1 - 0.999 ** step)) + 1e-8)
                np.clip(p, WMIN, WMAX, out=p)  # what the int8 tables can hold
            total += loss
        print("epoch %d loss %.5f" % (epoch, total / max(1, len(order) // batch)), file=sys.stderr)


def quantize(p):
    return np.clip(np.round(p * 256), -128, 127).astype(np.int8)


def fnv1a64(data):
    h = 0xCBF29CE484222325
    for byte in data:
        h ^= byte
        h = (h * 0x100000001B3) & 0xFFFFFFFFFFFFFFFF
    return h


RECIPE = """Data: espeak-ng speech, three utterances per mix with pauses, voices %s, rates 120-200
and pitches 20-80; noise by sox: %s, and babble of four espeak voices; speech at -32 to -18
dBFS, SNR -5 to 20 dB, one mix in ten noise alone. Targets: per band sqrt(E_speech / E_mix)
clipped to 0..1 and voice activity, from `aectool denoise --features`; silent frames left out.""" % (
    ", ".join(VOICES), "; ".join(NOISES))


def export(net, path, minutes, epochs):
    tables = [
        ("kInputDenseBias", net.dense.b), ("kInputDenseWeights", net.dense.W),
        ("kVadGruBias", net.vad_gru.b), ("kVadGruInput", net.vad_gru.W), ("kVadGruRecurrent", net.vad_gru.U),
        ("kVadOutputBias", net.vad_out.b), ("kVadOutputWeights", net.vad_out.W),
        ("kNoiseGruBias", net.noise_gru.b), ("kNoiseGruInput", net.noise_gru.W),
        ("kNoiseGruRecurrent", net.noise_gru.U),
        ("kDenoiseGruBias", net.denoise_gru.b), ("kDenoiseGruInput", net.denoise_gru.W),
        ("kDenoiseGruRecurrent", net.denoise_gru.U),
        ("kDenoiseOutputBias", net.out.b), ("kDenoiseOutputWeights", net.out.W),
    ]
    q = [(name, quantize(p).reshape(-1)) for name, p in tables]
    digest = fnv1a64(b"".join(t.tobytes() for _, t in q))
    lines = ["// Written by train_denoise_weights.py (seed %d, %d minutes of mixes, %d epochs); do not edit."
             % (SEED, minutes, epochs)]
    lines += ["// " + line for line in RECIPE.split("\n")]
    lines += ["// Tables (in the order below, as bytes) FNV-1a 64: 0x%016x" % digest,
              '#include "media_processor/algorithm/audio/aec/common/RnnSuppress.h"', "", "namespace {"]
    for name, t in q:
        lines.append("const int8_t %s[%d] = {" % (name, len(t)))
        for at in range(0, len(t), 24):
            lines.append("    " + ", ".join(str(int(v)) for v in t[at:at + 24]) + ",")
        lines.append("};")
    lines += ["}  // namespace", "", "const RnnModel kRnnDefaultModel = {",
              "    {kInputDenseBias, kInputDenseWeights, 42, 24, RNN_ACT_TANH},",
              "    {kVadGruBias, kVadGruInput, kVadGruRecurrent, 24, 24, RNN_ACT_RELU},",
              "    {kVadOutputBias, kVadOutputWeights, 24, 1, RNN_ACT_SIGMOID},",
              "    {kNoiseGruBias, kNoiseGruInput, kNoiseGruRecurrent, 90, 48, RNN_ACT_RELU},",
              "    {kDenoiseGruBias, kDenoiseGruInput, kDenoiseGruRecurrent, 114, 96, RNN_ACT_RELU},",
              "    {kDenoiseOutputBias, kDenoiseOutputWeights, 96, 22, RNN_ACT_SIGMOID},", "};", ""]
    with open(path, "w") as f:
        f.write("\n".join(lines))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("aectool")
    parser.add_argument("--minutes", type=int, default=8)
    parser.add_argument("--epochs", type=int, default=25)
    parser.add_argument("--out", default=os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                      "RnnModelWeights.cpp"))
    args = parser.parse_args()
    rng = np.random.default_rng(SEED)
    with tempfile.TemporaryDirectory() as tmp:
        records = make_data(args.aectool, tmp, args.minutes, rng)
    seq = 100
    xs, ys, vs = [], [], []
    for r in records:
        r = r[r[:, -1] == 0]  # the network does not run on silent frames
        for at in range(0, len(r) - seq + 1, seq // 2):
            xs.append(r[at:at + seq, :FEATURES])
            ys.append(r[at:at + seq, FEATURES:FEATURES + BANDS])
            vs.append(r[at:at + seq, FEATURES + BANDS])
    X, Y, V = (np.array(a, dtype=np.float64) for a in (xs, ys, vs))
    print("%d sequences of %d frames" % (len(X), seq), file=sys.stderr)
    net = Net(rng)
    train(net, X, Y, V, args.epochs, rng)
    export(net, args.out, args.minutes, args.epochs)


if __name__ == "__main__":
    main()
