#!/usr/bin/python3
"""Trains the recurrent-network noise suppressor's weights and writes RnnModelWeights.cpp.

The data is made here: espeak-ng speech (many voices, languages, rates and pitches), noise
made by sox (white, pink and brown noise, hum with harmonics, band-limited fan noise) and
babble from overlapped espeak voices, mixed at -5 to 20 dB SNR. Features and targets come
from the suppressor's own C++ feature code (`aectool denoise --features`). The network
(dense 42->24 tanh, GRU 24 ReLU, VAD dense, GRU 48, GRU 96, dense 22 sigmoid) is trained
with torch by backpropagation through time, its weights clipped to what int8 tables scaled
by 1/256 hold, and exported as int8 C++ tables.

usage: train_denoise_weights.py AECTOOL [--minutes M] [--epochs E] [--out FILE] [--mixes DIR]
                                [--threads N] [--init FILE] [--learning-rate R] [--speech-cost C]
                                [--segment-cost S] [--segment-clamp] [--snr-peak P] [--seed N]
Runs on Debian's python3-torch and python3-numpy; not run by CI. A run from scratch with the
defaults takes about half an hour on one core; the note written above the tables says the
recipe of each run that made them and how long it took. Seeded:
the same tools give the same tables. --seed draws other starting weights and batch orders
from the same mixes. --mixes keeps the feature records made, so a second run
skips making them again; their file is named by a hash of what the feature code makes of
a fixed probe, so records of another feature code are made again, not read back.
--init starts from the tables of an earlier output (to go on training with another target).
--snr-peak draws the mixes' SNR from a triangle over -5..20 dB with that mode instead of
evenly, so that more of them lie where speech and noise are close (their own records in --mixes).
After every epoch the int8 tables run through the C++ suppressor (`aectool denoise --tables`)
on a validation set of its own (other voices, texts and noise than the training mixes and
the quality test), and --out holds the best epoch's tables so far, so a run stopped early
still leaves them; the note says which epoch was chosen, on what set, and its score.
"""
import argparse
import hashlib
import math
import os
import subprocess
import sys
import tempfile
import time
import wave

import numpy as np
import torch

SEED = 20261215
RATE = 48000
FEATURES, BANDS = 42, 22
RECORD = FEATURES + BANDS + 2
WMAX, WMIN = 127 / 256, -128 / 256
SPEECH_COST = 1.0
VAD_COST = 0.1
SEGMENT_COST = 0.0
GAIN_DECAY = 0.92
LEARNING_RATE = 3e-3
SEQUENCE = 200
SNR_LOW, SNR_HIGH = -5, 20

TEXTS = [
    "The quick brown fox jumps over the lazy dog while the children watch from the window.",
    "Please send the quarterly report to the finance team before the meeting on Thursday.",
    "We will review the design after lunch and decide which option to build first.",
    "Can you hear me now? I think my microphone was muted for the last few minutes.",
    "Numbers like seventeen, forty two and nine hundred are read out one by one.",
    "She sells sea shells by the sea shore, and the shells she sells are surely sea shells.",
    "Let us move the call to half past three, because the room is booked until then.",
    "Is the shared screen readable at the back, or should I make the font a little larger?",
    "Yes. No. Maybe later. Thanks a lot, everyone, see you all next week.",
    "Der Zug nach Berlin hat heute leider eine Verspaetung von zwanzig Minuten.",
    "Le rendez-vous est fixe a dix heures dans la grande salle du premier etage.",
    "El equipo presentara los resultados del proyecto la proxima semana.",
    "La riunione di domani e stata spostata alle quattro del pomeriggio.",
    "De vergadering begint om negen uur, neem de cijfers van vorige maand mee.",
    "O relatorio final sera enviado a todos os participantes amanha de manha.",
    "Spotkanie zaczyna sie o dziewiatej, prosze przyniesc najnowsze wyniki.",
]
# Training voices; the quality test speaks with others (en-gb-scotland, en-gb-x-rp).
VOICES = ["en", "en-us", "en-029", "en-us-nyc", "en-gb-x-gbclan", "en-gb-x-gbcwmd", "de", "fr-fr", "es", "it",
          "nl", "pt", "pl", "sv"]
VARIANTS = ["", "+f1", "+f2", "+f3", "+f4", "+m1", "+m2", "+m3", "+m4", "+m5", "+m6", "+m7"]
NOISES = [
    "whitenoise",
    "pinknoise",
    "brownnoise",
    "sine 50 overdrive 20 0",  # hum with harmonics
    "sine 60 overdrive 30 0 sinc -2000",  # hum, other mains
    "pinknoise sinc 80-1200 tremolo 30 20",  # fan
    "pinknoise sinc 200-3000 tremolo 7 40",  # machine
    "whitenoise sinc 300-6000",  # air
]


# The validation set: voices, variants and texts neither the training mixes nor the quality
# test use, noise from other stretches of sox's sequences, its own seed.
VALIDATION_SEED = 20261231
VALIDATION_VOICES = ["da+f5", "nb+m8", "fi", "cs+f5", "ro+m8", "hu", "es-419", "pt-br"]
VALIDATION_TEXTS = [
    "The printer on the third floor is out of paper again, could someone fill it?",
    "Our budget for the spring campaign was approved this morning by the board.",
    "I will share my screen in a moment, just let me close the other windows.",
    "Twelve people have joined so far, and three more said they would be late.",
    "The new build passed every check, so we can ship it on Monday evening.",
    "Could you repeat the last question? The line was breaking up for a while.",
    "Remember to book the train tickets before the prices go up next month.",
    "Thank you all for coming, the slides will be sent out after the call.",
]
VALIDATION_OTHER = ["whitenoise", "brownnoise", "pinknoise sinc 80-1200 tremolo 30 20",
                    "pinknoise sinc 200-3000 tremolo 7 40"]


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


def speak(tmp, name, text, voice, rate, pitch, tilt=(0, 0)):
    """Speech at 48 kHz; tilt: bass and treble shelves in dB, as microphones differ."""
    raw = os.path.join(tmp, name + ".raw.wav")
    out = os.path.join(tmp, name + ".wav")
    run(["espeak-ng", "-v", voice, "-s", str(rate), "-p", str(pitch), "-w", raw, text])
    run(["sox", "-D", raw, "-r", str(RATE), "-c", "1", "-b", "16", out, "bass", "%.1f" % tilt[0], "treble",
         "%.1f" % tilt[1]])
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


def draw_snr(rng, peak):
    """Uniform over SNR_LOW..SNR_HIGH, or triangular with its mode at peak."""
    if peak is None:
        return rng.uniform(SNR_LOW, SNR_HIGH)
    return rng.triangular(SNR_LOW, peak, SNR_HIGH)


def make_data(aectool, tmp, minutes, rng, snr_peak=None):
    records = []
    total = 0.0
    index = 0
    while total < minutes * 60:
        parts = [np.zeros(int(rng.integers(0, RATE)))]
        tilt = (rng.uniform(-6, 6), rng.uniform(-6, 6))
        for _ in range(3):
            text = TEXTS[rng.integers(len(TEXTS))]
            voice = VOICES[rng.integers(len(VOICES))] + VARIANTS[rng.integers(len(VARIANTS))]
            parts.append(speak(tmp, "s%d_%d" % (index, len(parts)), text, voice, int(rng.integers(110, 220)),
                               int(rng.integers(15, 90)), tilt))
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
                          VOICES[rng.integers(len(VOICES))] + VARIANTS[rng.integers(len(VARIANTS))],
                          int(rng.integers(130, 190)), int(rng.integers(20, 80)))
                v = np.tile(v, int(np.ceil(len(speech) / len(v))))[:len(speech)]
                noise += np.roll(v, int(rng.integers(len(v))))
        noise = np.resize(noise, len(speech))
        level = 10 ** (rng.uniform(-36, -14) / 20) * 32768
        active = speech[np.abs(speech) > 0.05 * np.max(np.abs(speech))]
        speech = speech * level / rms(active)
        snr = draw_snr(rng, snr_peak)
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


def make_validation(tmp):
    """Per voice: its text in pink noise at 5 and 10 dB SNR, and in one other noise kind at
    5 or 10 dB, laid out as the quality test lays out its files: 1 s of noise, the speech at
    half its espeak level, 1 s of noise. Returns (kind, snr, clean, noisy) per file."""
    rng = np.random.default_rng(VALIDATION_SEED)
    files = []
    for i, voice in enumerate(VALIDATION_VOICES):
        speech = np.round(speak(tmp, "v%d" % i, VALIDATION_TEXTS[i], voice, int(rng.integers(140, 190)),
                                int(rng.integers(30, 70))) / 2)
        clean = np.concatenate([np.zeros(RATE), speech, np.zeros(RATE)])
        seconds = len(clean) / RATE
        for kind, snr in (("pink", 5), ("pink", 10), ("other", 5 + 5 * (i % 2))):
            synth = "pinknoise" if kind == "pink" else VALIDATION_OTHER[i % len(VALIDATION_OTHER)]
            # A stretch of a longer sequence than the test's, from a seeded offset.
            noise = sox_noise(tmp, "vn%d%s%d" % (i, kind, snr), synth, seconds + 30, 0)
            at = int(rng.integers(0, len(noise) - len(clean)))
            noise = noise[at:at + len(clean)]
            scale = rms(speech) / (10 ** (snr / 20) * rms(noise))
            noisy = np.clip(clean + np.round(noise * scale), -32768, 32767)
            files.append((kind, snr, clean, noisy))
    return files


def best_lag(ref, test, max_lag=2000):
    """The lag of test behind ref with the largest correlation, as the quality test finds it."""
    n = 1 << int(math.ceil(math.log2(len(ref) + len(test))))
    c = np.fft.irfft(np.conj(np.fft.rfft(ref, n)) * np.fft.rfft(test, n), n)
    lags = np.arange(-max_lag, max_lag + 1)
    return int(lags[np.argmax(c[lags % n])])


def segmental_snr(ref, test, lag=0, seg=480):
    """The quality test's segmental SNR: per 480 samples with speech above -60 dBFS, clamped
    to -10..35 dB, averaged."""
    quiet = seg * 10 ** -6 * 32768.0 ** 2
    total, count = 0.0, 0
    start = max(0, -lag)
    while start + seg <= len(ref) and start + lag + seg <= len(test):
        r = ref[start:start + seg]
        d = r - test[start + lag:start + lag + seg]
        signal, noise = float(r @ r), float(d @ d)
        if signal >= quiet:
            total += 35.0 if noise == 0 else min(35.0, max(-10.0, 10 * math.log10(signal / noise)))
            count += 1
        start += seg
    return total / count if count else 0.0


class Validation:
    """Scores tables by their segmental SNR gain through the C++ suppressor on the validation
    set: (pink at 5 dB + 2 x pink at 10 dB + the other noises) / 4, the tight 10 dB row weighed
    twice."""

    def __init__(self, aectool, tmp):
        self.aectool, self.tmp = aectool, tmp
        self.files = []
        for i, (kind, snr, clean, noisy) in enumerate(make_validation(tmp)):
            path = os.path.join(tmp, "val%d.wav" % i)
            write_wav(path, noisy)
            self.files.append((kind, snr, clean, path, segmental_snr(clean, noisy)))

    def score(self, tables):
        path = os.path.join(self.tmp, "tables.bin")
        with open(path, "wb") as f:
            f.write(tables)
        gains = {"pink5": [], "pink10": [], "other": []}
        for kind, snr, clean, noisy, before in self.files:
            out = os.path.join(self.tmp, "out.wav")
            subprocess.run([self.aectool, "denoise", "--tables", path, noisy, out], check=True)
            y = read_wav(out)
            gain = segmental_snr(clean, y, best_lag(clean, y)) - before
            gains[kind + str(snr) if kind == "pink" else kind].append(gain)
        means = {k: float(np.mean(v)) for k, v in gains.items()}
        return (means["pink5"] + 2 * means["pink10"] + means["other"]) / 4, means


VALIDATION_NOTE = """Epoch chosen by the trainer: %s of %d, the best by its segmental SNR gain through the C++
suppressor (`aectool denoise --tables`) on a validation set apart from the training mixes and
the quality test's files (seed %d): voices %s,
one new text each, 1 s of noise before and after, in sox pink noise at 5 and 10 dB SNR and at
5 or 10 dB in %s, each noise a
seeded stretch of a longer sox sequence; score (pink 5 dB + 2 x pink 10 dB + other) / 4 =
%+.3f dB (pink %+.3f at 5 dB, %+.3f at 10 dB, other %+.3f)."""


class Gru(torch.nn.Module):
    """The suppressor's gated-recurrent layer: gates update, reset, candidate in column blocks
    of W (inputs x 3N) and U (N x 3N), the reset gate on the state before U, ReLU candidate."""

    def __init__(self, m, n):
        super().__init__()
        self.n = n
        self.W = torch.nn.Parameter((torch.rand(m, 3 * n) * 2 - 1) * math.sqrt(3 / m) * 0.5)
        self.U = torch.nn.Parameter((torch.rand(n, 3 * n) * 2 - 1) * math.sqrt(3 / n) * 0.5)
        self.b = torch.nn.Parameter(torch.zeros(3 * n))

    def forward(self, xs):
        n = self.n
        # Whole-sequence slices taken once: slicing per step makes backward costly.
        xz, xr, xh = (c.unbind(0) for c in (xs @ self.W + self.b).split(n, dim=2))
        uzr, uh = self.U[:, :2 * n], self.U[:, 2 * n:]
        s = xs.new_zeros(xs.shape[1], n)
        out = []
        for t in range(xs.shape[0]):
            sz, sr = (s @ uzr).split(n, dim=1)
            z = torch.sigmoid(xz[t] + sz)
            r = torch.sigmoid(xr[t] + sr)
            h = torch.relu(xh[t] + (r * s) @ uh)
            s = z * s + (1 - z) * h
            out.append(s)
        return torch.stack(out)


class Dense(torch.nn.Module):
    def __init__(self, m, n):
        super().__init__()
        self.W = torch.nn.Parameter((torch.rand(m, n) * 2 - 1) * math.sqrt(3 / m) * 0.5)
        self.b = torch.nn.Parameter(torch.zeros(n))

    def forward(self, x):
        return x @ self.W + self.b


class Net(torch.nn.Module):
    def __init__(self):
        super().__init__()
        self.dense = Dense(FEATURES, 24)
        self.vad_gru = Gru(24, 24)
        self.vad_out = Dense(24, 1)
        self.noise_gru = Gru(24 + 24 + FEATURES, 48)
        self.denoise_gru = Gru(24 + 48 + FEATURES, 96)
        self.out = Dense(96, BANDS)

    def forward(self, x):
        """x: time x batch x features. Returns the band gains and the voice-activity logit."""
        d = torch.tanh(self.dense(x))
        v = self.vad_gru(d)
        nz = self.noise_gru(torch.cat([d, v, x], dim=2))
        dn = self.denoise_gru(torch.cat([v, nz, x], dim=2))
        return torch.sigmoid(self.out(dn)), self.vad_out(v)


def gain_loss(g, y, speech_cost):
    """y: the records' sqrt(E_speech / E_mix). The network learns its square, the Wiener gain,
    which leaves the least error energy per band, as segmental SNR counts it. Error on the
    square root weighs the low gains, where noise is removed; a gain below the target (speech
    taken away) costs speech_cost times what one above (noise left) does."""
    y = y * y
    e = torch.sqrt(g + 1e-6) - torch.sqrt(y)
    w = torch.where(e < 0, speech_cost, 1.0)
    return torch.mean(w * e * e) + 0.1 * torch.mean((g - y) ** 2)


def mix_band_energies(f):
    """The band energies of the mix, read back from a frame's features: features 0-5 and
    their deltas 22-33 give this frame's first six cepstral values, 6-21 are the rest, and
    the band DCT is orthonormal. The floors on the log energies hardly matter here."""
    c = f[..., :BANDS].astype(np.float64)
    a, b, d = f[..., :6], f[..., 22:28], f[..., 28:34]  # c0+c1+c2, c0-c2, c0-2c1+c2
    c1 = (a - d) / 3
    c[..., :6] = (a - c1 + b) / 2
    c[..., 0] += 12
    c[..., 1] += 4
    i, j = np.meshgrid(np.arange(BANDS), np.arange(BANDS), indexing="ij")
    dct = math.sqrt(2 / BANDS) * np.cos((j + 0.5) * i * math.pi / BANDS)
    dct[0] *= math.sqrt(0.5)
    return np.maximum(10 ** (c @ dct) - 0.01, 0).astype(np.float32)


def decayed(g):
    """The suppressor's limit on falling gains, applied along time (dim 0)."""
    out, last = [], torch.zeros_like(g[0])
    for t in range(g.shape[0]):
        last = torch.maximum(g[t], GAIN_DECAY * last)
        out.append(last)
    return torch.stack(out)


def segment_loss(g, y, e, v, clamp=False):
    """Log error-to-speech energy per voiced frame, as segmental SNR counts it, of the gains
    after the suppressor's decay limit: a gain left high before a pause holds the noise for
    frames after it. e: the mix's band energies; y^2 e is the speech, the rest noise. clamp:
    a frame counts at most 10 (-10 dB SNR), as segmental SNR counts it, so that frames
    drowned in noise do not outweigh the rest."""
    gd = decayed(g)
    speech = y * y * e
    err = ((1 - gd) ** 2 * speech + gd * gd * (e - speech)).sum(dim=2)
    ratio = err / (speech.sum(dim=2) + 1e-6)
    if clamp:
        ratio = torch.clamp(ratio, max=10.0)
    return (torch.log10(ratio + 10 ** -3.5) * v).sum() / v.sum().clamp(min=1)


def train(net, X, Y, V, E, epochs, gen, rate, loss_args, after_epoch, batch=32):
    X, Y, V, E = (torch.from_numpy(a) for a in (X, Y, V, E))
    speech_cost, segment_cost, segment_clamp = loss_args
    opt = torch.optim.Adam(net.parameters(), lr=rate)
    steps = epochs * (len(X) // batch)
    sched = torch.optim.lr_scheduler.OneCycleLR(opt, max_lr=rate, total_steps=max(1, steps),
                                                pct_start=0.1)
    bce = torch.nn.BCEWithLogitsLoss()
    for epoch in range(epochs):
        order = torch.randperm(len(X), generator=gen)
        total, count = 0.0, 0
        for at in range(0, len(order) - batch + 1, batch):
            idx = order[at:at + batch]
            x = X[idx].transpose(0, 1)
            y = Y[idx].transpose(0, 1)
            vt = V[idx].transpose(0, 1)[:, :, None]
            e = E[idx].transpose(0, 1)
            g, vad = net(x)
            loss = gain_loss(g, y, speech_cost)
            if segment_cost:
                loss = loss + segment_cost * segment_loss(g, y, e, vt[:, :, 0], segment_clamp)
            loss = loss + VAD_COST * bce(vad, vt)
            opt.zero_grad()
            loss.backward()
            torch.nn.utils.clip_grad_norm_(net.parameters(), 1.0)
            opt.step()
            sched.step()
            with torch.no_grad():
                for p in net.parameters():
                    p.clamp_(WMIN, WMAX)  # what the int8 tables can hold
            total += float(loss)
            count += 1
        print("epoch %d loss %.5f" % (epoch, total / max(1, count)), file=sys.stderr, flush=True)
        after_epoch(epoch + 1)


def quantize(p):
    return np.clip(np.round(p.detach().numpy().astype(np.float64) * 256), -128, 127).astype(np.int8)


def fnv1a64(data):
    h = 0xCBF29CE484222325
    for byte in data:
        h ^= byte
        h = (h * 0x100000001B3) & 0xFFFFFFFFFFFFFFFF
    return h


def recipe(rate, speech_cost, segment_cost, segment_clamp=False, snr_peak=None):
    segment = "" if not segment_cost else """, plus %g of
the voiced frames' mean log10 of error to speech energy, with the gains limited to falling by
%g a frame as the suppressor does and the mix's band energies read back from the features""" % (
        segment_cost, GAIN_DECAY)
    if segment_cost and segment_clamp:
        segment += ",\neach frame's ratio taken at most 10 (-10 dB SNR), as segmental SNR takes it"
    snr = "SNR %d to %d dB" % (SNR_LOW, SNR_HIGH)
    if snr_peak is not None:
        snr += " (triangular, most often %g dB)" % snr_peak
    return """Data: espeak-ng speech, three utterances per mix with pauses, voices %s, each plain
or with one of the variants %s, rates 110-220, pitches 15-90, bass and treble -6..6 dB, up
to 1 s of noise before the speech; noise by sox: %s, and babble
of four espeak voices; speech at -36 to -14 dBFS, %s, one mix in ten noise alone.
Targets: per band sqrt(E_speech / E_mix) clipped to 0..1 and voice activity, from `aectool
denoise --features`; silent frames left out; the network learns their square, the Wiener gain
E_speech / E_mix. Loss: squared error of the gains' square roots, a gain below the target
costing %g times one above, plus %g of the voice activity's binary cross-entropy%s""" % (
        ", ".join(VOICES), " ".join(VARIANTS[1:]), "; ".join(NOISES), snr, speech_cost, VAD_COST, segment) + (
        ";\nAdam with a one-cycle" if segment_cost else "; Adam with a\none-cycle") + (
        " learning rate peaking at %g, sequences of %d frames." % (rate, SEQUENCE))


def named_tables(net):
    return [
        ("kInputDenseBias", net.dense.b), ("kInputDenseWeights", net.dense.W),
        ("kVadGruBias", net.vad_gru.b), ("kVadGruInput", net.vad_gru.W), ("kVadGruRecurrent", net.vad_gru.U),
        ("kVadOutputBias", net.vad_out.b), ("kVadOutputWeights", net.vad_out.W),
        ("kNoiseGruBias", net.noise_gru.b), ("kNoiseGruInput", net.noise_gru.W),
        ("kNoiseGruRecurrent", net.noise_gru.U),
        ("kDenoiseGruBias", net.denoise_gru.b), ("kDenoiseGruInput", net.denoise_gru.W),
        ("kDenoiseGruRecurrent", net.denoise_gru.U),
        ("kDenoiseOutputBias", net.out.b), ("kDenoiseOutputWeights", net.out.W),
    ]


def table_bytes(net):
    return b"".join(quantize(p).reshape(-1).tobytes() for _, p in named_tables(net))


def export(net, path, minutes, epochs, threads, recipe_args, took, start=(), seed=SEED, chosen=None):
    """took: seconds making the mixes, seconds training and the cores used, for the note.
    chosen: the validation note's lines."""
    q = [(name, quantize(p).reshape(-1)) for name, p in named_tables(net)]
    digest = fnv1a64(b"".join(t.tobytes() for _, t in q))
    seeds = "seed %d" % SEED if seed == SEED else "seed %d, mixes of seed %d" % (seed, SEED)
    lines = ["// Written by train_denoise_weights.py with torch (%s, %d minutes of mixes, %s, "
             "torch threads: %d); do not edit." % (seeds, minutes, epochs, threads)]
    lines += ["// " + line for line in recipe(*recipe_args).split("\n") + list(chosen or []) + list(start)]
    lines += ["// Run time: %.1f minutes making the mixes and their features, %.1f minutes training, "
              "on %d core%s." % (took[0] / 60, took[1] / 60, took[2], "" if took[2] == 1 else "s")]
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


def load_init(net, path):
    """Sets the network to the int8 tables of an earlier output; returns a note of where they
    came from: their hash and the earlier output's own note."""
    with open(path) as f:
        source = f.read()
    earlier = source[:source.index("// Tables")].splitlines()
    blobs = []
    for name, p in named_tables(net):
        at = source.index("const int8_t %s[" % name)
        body = source[source.index("{", at) + 1:source.index("};", at)]
        values = np.array([int(v) for v in body.replace("\n", " ").split(",") if v.strip()], dtype=np.int8)
        if values.size != p.numel():
            sys.exit("%s: %s has %d values, not %d" % (path, name, values.size, p.numel()))
        blobs.append(values.tobytes())
        with torch.no_grad():
            p.copy_(torch.from_numpy(values.astype(np.float32) / 256).reshape(p.shape))
    return ["Starting tables, FNV-1a 64 0x%016x, from an earlier run:" % fnv1a64(b"".join(blobs))] + [
        "  " + line[3:] for line in earlier]


def feature_fingerprint(aectool):
    """A hash of what this aectool's feature code makes of a fixed probe: records kept in
    --mixes by another feature code are not read back."""
    probe = np.random.default_rng(1)
    with tempfile.TemporaryDirectory() as tmp:
        sp, nz, feat = (os.path.join(tmp, p) for p in ("sp.wav", "nz.wav", "ft"))
        write_wav(sp, probe.normal(0, 3000, RATE // 2))
        write_wav(nz, probe.normal(0, 300, RATE // 2))
        subprocess.run([aectool, "denoise", "--features", sp, nz, feat], check=True)
        with open(feat, "rb") as f:
            return hashlib.sha256(f.read()).hexdigest()[:12]


def load_records(aectool, minutes, mixes, snr_peak=None):
    """The feature records of the mixes, made here or read back from --mixes."""
    name = "records-%d-%d" % (SEED, minutes) + ("" if snr_peak is None else "-snr%g" % snr_peak)
    cached = None
    if mixes:
        cached = os.path.join(mixes, "%s-features-%s.npz" % (name, feature_fingerprint(aectool)))
    if cached and os.path.exists(cached):
        with np.load(cached) as f:
            records = [f["r%d" % i] for i in range(len(f.files))]
        if all(r.ndim == 2 and r.shape[1] == RECORD for r in records):
            return records
        print("%s holds records of another width: made again" % cached, file=sys.stderr)
    rng = np.random.default_rng(SEED)
    with tempfile.TemporaryDirectory() as tmp:
        records = make_data(aectool, tmp, minutes, rng, snr_peak)
    if cached:
        os.makedirs(mixes, exist_ok=True)
        np.savez(cached, **{"r%d" % i: r for i, r in enumerate(records)})
    return records


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("aectool")
    parser.add_argument("--minutes", type=int, default=40)
    parser.add_argument("--epochs", type=int, default=20)
    parser.add_argument("--out", default=os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                      "RnnModelWeights.cpp"))
    parser.add_argument("--mixes", help="directory keeping the feature records between runs")
    parser.add_argument("--threads", type=int, default=1, help="torch threads; sums may round differently")
    parser.add_argument("--init", help="a generated weights source to start from")
    parser.add_argument("--learning-rate", type=float, default=LEARNING_RATE, help="one-cycle peak")
    parser.add_argument("--speech-cost", type=float, default=SPEECH_COST, help="cost of a gain below the target")
    parser.add_argument("--segment-cost", type=float, default=SEGMENT_COST,
                        help="weight of the voiced frames' log error to speech energy after the gain decay")
    parser.add_argument("--segment-clamp", action="store_true",
                        help="count each frame's error to speech energy at most 10, as segmental SNR does")
    parser.add_argument("--snr-peak", type=float,
                        help="draw the mixes' SNR from a triangle with this mode (default: uniform)")
    parser.add_argument("--seed", type=int, default=SEED, help="of the starting weights and batch order")
    args = parser.parse_args()
    torch.set_num_threads(args.threads)
    torch.use_deterministic_algorithms(True)
    torch.manual_seed(args.seed)
    began = time.monotonic()
    records = load_records(args.aectool, args.minutes, args.mixes, args.snr_peak)
    made = time.monotonic() - began
    xs, ys, vs, es = [], [], [], []
    for r in records:
        r = r[r[:, -1] == 0]  # the network does not run on silent frames
        for at in range(0, len(r) - SEQUENCE + 1, SEQUENCE // 2):
            xs.append(r[at:at + SEQUENCE, :FEATURES])
            ys.append(r[at:at + SEQUENCE, FEATURES:FEATURES + BANDS])
            vs.append(r[at:at + SEQUENCE, FEATURES + BANDS])
            es.append(mix_band_energies(r[at:at + SEQUENCE, :FEATURES]))
    X, Y, V, E = (np.array(a, dtype=np.float32) for a in (xs, ys, vs, es))
    print("%d sequences of %d frames" % (len(X), SEQUENCE), file=sys.stderr)
    net = Net()
    start = load_init(net, args.init) if args.init else []
    scratch = tempfile.TemporaryDirectory()
    validation = Validation(args.aectool, scratch.name)
    gen = torch.Generator().manual_seed(args.seed)

    cores = len(os.sched_getaffinity(0))
    trained = time.monotonic()

    def took():
        return (made, time.monotonic() - trained, cores)

    best = {"score": -math.inf}

    def after_epoch(epoch):
        score, means = validation.score(table_bytes(net))
        print("epoch %d validation %+.3f (pink 5 dB %+.3f, 10 dB %+.3f, other %+.3f)" % (
            epoch, score, means["pink5"], means["pink10"], means["other"]), file=sys.stderr, flush=True)
        if score <= best["score"]:
            return
        best.update(score=score, epoch=epoch)
        label = "epoch %d of %d" % (epoch, args.epochs)
        if epoch == args.epochs:
            label = "%d epochs" % args.epochs
        chosen = (VALIDATION_NOTE % ("epoch %d" % epoch, args.epochs, VALIDATION_SEED,
                                     ", ".join(VALIDATION_VOICES), "; ".join(VALIDATION_OTHER), score,
                                     means["pink5"], means["pink10"], means["other"])).split("\n")
        export(net, args.out, args.minutes, label, args.threads, recipe_args, took(), start, args.seed, chosen)

    recipe_args = (args.learning_rate, args.speech_cost, args.segment_cost, args.segment_clamp, args.snr_peak)
    train(net, X, Y, V, E, args.epochs, gen, args.learning_rate,
          (args.speech_cost, args.segment_cost, args.segment_clamp), after_epoch)
    if args.epochs:
        print("chose epoch %d of %d, validation %+.3f" % (best["epoch"], args.epochs, best["score"]),
              file=sys.stderr)
    scratch.cleanup()


if __name__ == "__main__":
    main()
