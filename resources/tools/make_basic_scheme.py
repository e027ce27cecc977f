#!/usr/bin/env python3
"""Synthesises the built-in sound scheme "Basic.qsn"
(resources/data/SOUNDSCHEME/BASIC.qsn).

The scheme is a data plugin: the 32-bit signature 0xAFE54C04, then elements
(a signed 32-bit size of what follows it, an 8-bit kind, an 8-bit name
length, the name, the data). Each top-level "SOUND" element holds an "EVENT"
element (the event's name) and a "WAVE" element: a zlib stream of a RIFF
WAVE image, PCM 22050 Hz, 16-bit, mono.

The sounds are short and made from sine tones and a little noise: a click
for each key (letters a little apart in pitch), space, Enter, the
end-of-line bell, and a few interface events. Standard library only, no
randomness. Run it with no arguments to rewrite the file; --check compares.
"""
import math
import os
import struct
import sys
import zlib

RATE = 22050
SIGNATURE = 0xAFE54C04


def samples(ms):
    return int(RATE * ms / 1000)


def tone(freq, ms, decay, level=0.5, harmonics=((1, 1.0),)):
    out = []
    for i in range(samples(ms)):
        t = i / RATE
        env = math.exp(-t * decay) * min(1.0, i / 40.0)
        v = sum(a * math.sin(2 * math.pi * freq * h * t) for h, a in harmonics)
        out.append(level * env * v)
    return out


def noise_burst(ms, decay, level, seed):
    out = []
    x = seed
    for i in range(samples(ms)):
        x = (x * 1103515245 + 12345) & 0x7FFFFFFF
        out.append(level * math.exp(-i / RATE * decay) * ((x / 0x3FFFFFFF) - 1.0))
    return out


def mix(*parts):
    n = max(len(p) for p in parts)
    return [sum(p[i] for p in parts if i < len(p)) for i in range(n)]


def then(*parts):
    out = []
    for p in parts:
        out += p
    return out


def silence(ms):
    return [0.0] * samples(ms)


def click(freq, seed, ms=28, level=0.45):
    return mix(tone(freq, ms, 260, level), noise_burst(6, 900, level * 0.5, seed))


def notes(freqs, each_ms, decay=14, level=0.35):
    bell = ((1, 1.0), (2, 0.25), (3, 0.1))
    return then(*[tone(f, each_ms, decay, level, bell) for f in freqs])


def wave_image(values):
    pcm = bytearray()
    for v in values:
        s = max(-32767, min(32767, int(round(v * 32767))))
        pcm += struct.pack("<h", s)
    fmt = struct.pack("<HHIIHH", 1, 1, RATE, RATE * 2, 2, 16)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(pcm)) + bytes(pcm)
    if len(pcm) % 2:
        body += b"\0"
    return b"RIFF" + struct.pack("<I", len(body)) + body


def element(name, data, kind=0):
    name = name.encode("ascii")
    return struct.pack("<iBB", 2 + len(name) + len(data), kind, len(name)) + name + data


def sound(event, values):
    return element("SOUND", element("EVENT", event.encode("ascii")) + element("WAVE", zlib.compress(wave_image(values), 9)), 1)


def scheme_sounds():
    sounds = [("TYPE_DEFAULTKEY", click(2100, 7))]
    for i in range(26):
        sounds.append(("TYPE_KEY_" + chr(ord("A") + i), click(1800 + 24 * i, 11 + i)))
    sounds += [
        ("TYPE_SPACE", click(900, 3, ms=40, level=0.5)),
        ("TYPE_BREAK", then(click(1500, 5), silence(40), click(1100, 9, ms=60))),
        ("TYPE_ENDOFLINE_WARNING", tone(1760, 420, 7, 0.4, ((1, 1.0), (1.5, 0.35), (2, 0.2)))),
        ("DELETE", click(700, 13, ms=35)),
        ("START", notes([523.25, 659.25, 783.99], 110)),
        ("EXIT", notes([783.99, 659.25, 523.25], 110)),
        ("ABOUT", notes([659.25, 987.77], 160, decay=9)),
        ("HELP", notes([880.0, 1174.66], 90)),
        ("NEWDOC", notes([698.46], 120)),
        ("OPENDOC", notes([587.33, 880.0], 70)),
        ("SAVEDOC", notes([880.0, 587.33], 70)),
        ("CLOSEDOC", notes([440.0], 120)),
    ]
    return sounds


def build():
    body = element("NAME", b"Basic")
    for event, values in scheme_sounds():
        body += sound(event, values)
    return struct.pack("<I", SIGNATURE) + body


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    target = os.path.join(here, "..", "data", "SOUNDSCHEME", "BASIC.qsn")
    data = build()
    if "--check" in sys.argv[1:]:
        with open(target, "rb") as f:
            if f.read() != data:
                raise SystemExit(f"{target} is not what this script makes")
        return
    os.makedirs(os.path.dirname(target), exist_ok=True)
    with open(target, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
