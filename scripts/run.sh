#!/usr/bin/env bash
# The main job: set-up, build the two programs, then export the sample report
# to PDF with the batch export (headless) over the sample SQLite database.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
scripts/setup.sh
build="${LM_BUILD_DIR:-$root/build}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" --target LumariReports LumariReportsViewer

# The sample report and its database live in the build tree; the database is
# made from the SQL text in examples/data.
sample="$build/examples/orders"
mkdir -p "$sample"
cp examples/orders/orders.lm "$sample/"
rm -f "$sample/sample.db"
sqlite3 "$sample/sample.db" < examples/data/sample.sql

pdf="$sample/orders.pdf"
"$build/designer/LumariReports" "/lm=$sample/orders.lm" "/pdf=$pdf" "/var:MinQuantity=10" /log
echo "Wrote $pdf"

# The showcase: every kind of report object over the same database.
showcase="$build/examples/showcase"
mkdir -p "$showcase"
cp examples/showcase/showcase.lm "$showcase/"
cp "$sample/sample.db" "$showcase/"
"$build/designer/LumariReports" "/lm=$showcase/showcase.lm" "/pdf=$showcase/showcase.pdf" /log
echo "Wrote $showcase/showcase.pdf"
echo "Log: $build/designer/lumarireports.log"
