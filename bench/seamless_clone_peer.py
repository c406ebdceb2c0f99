#!/usr/bin/python3
"""Times OpenCV's seamlessClone, the peer a user would pick instead, on the
regions BlendBench composes: one call solves a whole region from scratch,
like a first composition. Its solver's time swings with the size's prime
factors (a 512 x 512 region takes ten times as long as a 513 x 513 one), so
beside each size it also gives the fastest of the sizes up to two pixels
away. With --busy K it times the 512 and 1024 regions again beside K busy
processes, like BlendBench's Busy variants; run under `taskset -c 0` for the
one-core figure (the busy processes are not held to that core). For
measurement only; needs Debian's python3-opencv
(sudo apt-get install python3-opencv)."""

import argparse
import multiprocessing
import os
import statistics
import sys
import time

try:
    import cv2
    import numpy as np
except ImportError:
    sys.exit("seamless_clone_peer.py needs python3-opencv: sudo apt-get install python3-opencv")

MARGIN = 16
REGIONS = [(64, 64), (256, 256), (512, 512), (1024, 1024), (2000, 1500)]
BUSY_REGIONS = [(512, 512), (1024, 1024)]


def texture(width, height, salt):
    """Waves plus noise, like BlendBench's images."""
    y, x = np.mgrid[0:height, 0:width].astype(np.float64)
    rng = np.random.default_rng(salt)
    planes = []
    for c in range(3):
        wave = 60 * np.sin(0.05 * x + salt + c) + 60 * np.cos(0.07 * y - salt - c)
        planes.append(np.clip(128 + 0.8 * wave + rng.integers(-12, 13, size=(height, width)), 0, 255))
    return np.dstack(planes).astype(np.uint8)


def clone_ms(width, height, runs):
    source = texture(width, height, 1)
    target = texture(width + 2 * MARGIN, height + 2 * MARGIN, 7)
    mask = np.full((height, width), 255, np.uint8)
    centre = (target.shape[1] // 2, target.shape[0] // 2)
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        cv2.seamlessClone(source, target, mask, centre, cv2.NORMAL_CLONE)
        times.append((time.perf_counter() - start) * 1000)
    return statistics.median(times)


def spin():
    """Keeps one core busy, on any core of the machine, until killed."""
    os.sched_setaffinity(0, range(os.cpu_count()))
    while True:
        pass


def start_busy(count):
    processes = [multiprocessing.Process(target=spin, daemon=True) for _ in range(count)]
    for process in processes:
        process.start()
    time.sleep(0.1)  # let the scheduler spread them
    return processes


def print_table(regions, large_runs, runs):
    print(f"{'region':>12} {'this size (median)':>20} {'fastest size within 2 px':>26}")
    for width, height in regions:
        large = width * height > 1_000_000
        exact = clone_ms(width, height, large_runs if large else runs)
        nearby = min((clone_ms(width + d, height + d, 1 if large else 3), d) for d in range(-2, 3))
        print(f"{width:>5} x {height:<5} {exact:>20.1f} {nearby[0]:>18.1f} ({nearby[1]:+d} px)")


def main():
    parser = argparse.ArgumentParser(description="Times OpenCV's seamlessClone on BlendBench's regions.")
    parser.add_argument("--busy", type=int, nargs="+", metavar="K",
                        help="time 512 and 1024 beside K busy processes, for each K given")
    args = parser.parse_args()
    cv2.setNumThreads(cv2.getNumberOfCPUs())
    print(f"OpenCV {cv2.__version__}, {cv2.getNumberOfCPUs()} threads; milliseconds per call")
    if not args.busy:
        print_table(REGIONS, 3, 7)
        return
    for count in args.busy:
        print(f"beside {count} busy processes")
        busy = start_busy(count)
        try:
            print_table(BUSY_REGIONS, 1, 3)
        finally:
            for process in busy:
                process.kill()
                process.join()


if __name__ == "__main__":
    main()
