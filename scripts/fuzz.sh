#!/usr/bin/env bash
# Builds the libFuzzer targets in their own tree (clang, ASan, UBSan) and runs
# each of them; the whole run stays within LM_FUZZ_SECONDS (default 120).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build="${LM_FUZZ_BUILD_DIR:-$root/build-fuzz}"
budget="${LM_FUZZ_SECONDS:-120}"

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja \
  -DLM_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)"

mapfile -t fuzzers < <(grep -v '^$' "$build/fuzzers.txt" || true)
if [ ${#fuzzers[@]} -eq 0 ]; then
  echo "fuzz: no targets"
  exit 0
fi
# Fuzzers whose seeds are test inputs kept elsewhere in the tree (one copy).
extra_seeds() {
  case "$1" in
    script_exec) echo "$root/tests/platform/script/programs" ;;
  esac
}

each=$(( budget / ${#fuzzers[@]} ))
[ "$each" -lt 5 ] && each=5
export QT_QPA_PLATFORM=offscreen
failed=0
for f in "${fuzzers[@]}"; do
  exe=$(find "$build" -type f -name "$f" -perm -u+x | head -n 1)
  corpus_src="$root/fuzz/corpus/$f"
  work=$(mktemp -d /tmp/lm-fuzz-XXXXXX)
  [ -d "$corpus_src" ] && cp -r "$corpus_src"/. "$work"/ 2>/dev/null || true
  seeds=$(extra_seeds "$f")
  [ -n "$seeds" ] && cp "$seeds"/*.pas "$work"/ 2>/dev/null || true
  # A target's dictionary (words of its input language) lies beside its source.
  dict=$(find "$root/fuzz" -name "$f.dict" | head -n 1)
  echo "fuzz: $f for ${each}s"
  if ! (cd "$work" && "$exe" -max_total_time="$each" -timeout=10 -rss_limit_mb=2048 \
        ${dict:+-dict="$dict"} -print_final_stats=0 "$work" >"$work/log" 2>&1); then
    echo "fuzz: $f found a failure:"
    tail -n 60 "$work/log"
    failed=1
  fi
  rm -rf "$work"
done
exit $failed
