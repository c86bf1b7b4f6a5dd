#!/usr/bin/env bash
# Sets up, builds the program alone (no tests, no benchmarks) and starts it.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh" --target quillbarrow "$here/build"
exec "$here/build/quillbarrow" "$@"
