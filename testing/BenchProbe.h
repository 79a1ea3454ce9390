#pragma once

// Start-up timing for the benchmark, built only with OMBREL_TEST_HOOKS. With the environment
// variable OMBREL_BENCH_STARTUP=1 the program prints the monotonic clock, in milliseconds, when
// the splash and then the main window are first painted ("splash-painted 123.456",
// "main-painted 234.567"), dismisses the splash as soon as it has been painted, and quits once
// the main window has been painted.
void startBenchProbe();
