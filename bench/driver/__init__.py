"""The benchmark driver: runs ombrel, its floor and the simulated unit, and measures them."""
