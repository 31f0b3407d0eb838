#!/usr/bin/env python3
"""Reads the WAV files that wfSaveBuffer wrote with readers of their own: Python's wave module checks the
format, the frame count and every data byte; sox, when installed, reads the same header fields."""
import os
import shutil
import subprocess
import sys
import tempfile
import wave


def check_with_wave(path, channels, rate, bits, frames, raw):
    with wave.open(path, "rb") as reader:
        assert reader.getnchannels() == channels, (path, reader.getnchannels())
        assert reader.getframerate() == rate, (path, reader.getframerate())
        assert reader.getsampwidth() == bits // 8, (path, reader.getsampwidth())
        assert reader.getnframes() == frames, (path, reader.getnframes())
        data = reader.readframes(frames + 10)
    assert data == raw, f"{path}: the data differ from the recorded bytes"
    size = len(raw)
    assert os.path.getsize(path) == 44 + size + (size & 1), (path, os.path.getsize(path))


def check_with_sox(path, channels, rate, bits, frames):
    def info(flag):
        return subprocess.run(["soxi", flag, path], check=True, capture_output=True, text=True).stdout.strip()

    assert int(info("-c")) == channels, (path, "sox channels")
    assert int(info("-r")) == rate, (path, "sox rate")
    assert int(info("-b")) == bits, (path, "sox bits")
    assert int(info("-s")) == frames, (path, "sox frames")


def main():
    writer = sys.argv[1]
    with tempfile.TemporaryDirectory(prefix="wavora-wav-") as folder:
        listing = subprocess.run([writer, folder], check=True, capture_output=True, text=True).stdout
        lines = [line.split() for line in listing.splitlines() if line.strip()]
        assert len(lines) == 4, listing
        for name, channels, rate, bits, frames in lines:
            channels, rate, bits, frames = int(channels), int(rate), int(bits), int(frames)
            path = os.path.join(folder, name + ".wav")
            with open(os.path.join(folder, name + ".raw"), "rb") as raw_file:
                raw = raw_file.read()
            assert len(raw) == frames * channels * bits // 8, (name, len(raw))
            assert len(set(raw)) > 2, f"{name}: the recording is silence"
            check_with_wave(path, channels, rate, bits, frames, raw)
            if shutil.which("soxi"):
                check_with_sox(path, channels, rate, bits, frames)
            print(f"{name}: {channels} channels, {rate} Hz, {bits} bits, {frames} frames read back")
    return 0


if __name__ == "__main__":
    sys.exit(main())
