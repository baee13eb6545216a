#!/bin/sh
# For scripts/bench: obrinex installing from archives, time and peak memory (bench/archive/run.py).
# Usage: bench/archive/archive-bench.sh [RUNS]   (default 5)
set -e
cd "$(dirname "$0")/../.."
cmake --preset release >/dev/null
cmake --build --preset release -j2 --target obrinex-cli >/dev/null
echo "== bench/archive"
python3 bench/archive/run.py build-release/bin/obrinex "${1:-5}"
