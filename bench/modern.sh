#!/usr/bin/env bash
# Present-day sites on loopback (bench/modernsites.py): the program's crawl without a window beside
# wget2 (and wget when installed) on the same server in the same run; per site and tool the
# full-size pictures stored, the requests made, the peak memory, and every missed picture with
# what the request log shows about it.
# Usage: bench/modern.sh [QUILLBARROW] [SITE...]   (sites: blog board forms trap; default all)
#   QB_LIMIT  seconds each tool may run (150), QB_LEVEL the link level (5),
#   QB_OUT    where the tables go (build/modern), QB_KEEP=1 keeps the round's folder in /tmp,
#   QB_ARGS   more options for the program (say "--all-sizes" or "--min-kb=20").
set -uo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
prog=$(realpath "${1:-$here/build/quillbarrow}")
shift || true
sites=("$@")
[[ ${#sites[@]} -gt 0 ]] || sites=(blog board forms trap)
limit=${QB_LIMIT:-150}
level=${QB_LEVEL:-5}
read -r -a extra <<<"${QB_ARGS:-}"
out=${QB_OUT:-$here/build/modern}
fixture=$here/bench/modernsites.py

[[ -x $prog ]] || { echo "modern.sh: no program at $prog" >&2; exit 2; }
for need in wget2 /usr/bin/time python3 timeout; do
  command -v "$need" >/dev/null || { echo "modern.sh: $need is missing (scripts/setup.sh --bench installs it)" >&2; exit 2; }
done
peers=(wget2)
command -v wget >/dev/null && peers+=(wget)

mkdir -p "$out"
work=$(mktemp -d /tmp/qb-modern.XXXXXX)
server=
cleanup() {
  [[ -z $server ]] || kill "$server" 2>/dev/null
  [[ ${QB_KEEP:-0} == 1 ]] && echo "kept $work" >&2 || rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

lines() { wc -l <"$1" | tr -d ' '; }

# run_tool SITE TOOL URL DIR: runs one tool under time and timeout, then checks what it stored.
run_tool() {
  local site=$1 tool=$2 url=$3 dir=$4 log=$work/$1/server.log rc first last start end
  mkdir -p "$dir/store"
  first=$(lines "$log")
  start=$(date +%s.%N)
  case $tool in
    quillbarrow)
      # A copy with a settings file of its own beside it; the per-user folders point into the round.
      mkdir -p "$dir/app" "$dir/home/.config" "$dir/run"
      chmod 700 "$dir/run"
      cp "$prog" "$dir/app/quillbarrow"
      printf 'optLevel=%s\r\noptRetry=3\r\noptMulti=4\r\noptIgnore=True\r\nsavFile=%s/\r\nsavTree=\r\n' \
        "$level" "$dir/store" >"$dir/app/Quillbarrow.ini"
      HOME=$dir/home XDG_CONFIG_HOME=$dir/home/.config XDG_RUNTIME_DIR=$dir/run QT_QPA_PLATFORM=offscreen \
        /usr/bin/time -v -o "$dir/time.txt" timeout -s TERM -k 10 "$limit" \
        "$dir/app/quillbarrow" --crawl "$url" --store "$dir/store" --level "$level" "${extra[@]}" >"$dir/out.log" 2>&1
      rc=$? ;;
    wget2)
      /usr/bin/time -v -o "$dir/time.txt" timeout -s TERM -k 10 "$limit" \
        wget2 -r -l "$level" -np --robots=off --tries=3 -P "$dir/store" -o "$dir/out.log" "$url"
      rc=$? ;;
    wget)
      /usr/bin/time -v -o "$dir/time.txt" timeout -s TERM -k 10 "$limit" \
        wget -r -l "$level" -np -p -e robots=off --tries=3 -P "$dir/store" -o "$dir/out.log" "$url"
      rc=$? ;;
  esac
  end=$(date +%s.%N)
  sleep 0.3
  last=$(lines "$log")
  local facts peak secs done_
  facts=$(python3 "$fixture" check "$site" "$dir/store" "$log" "$first" "$last")
  peak=$(awk -F': ' '/Maximum resident set size/ {printf "%.0f", $2 / 1024}' "$dir/time.txt" 2>/dev/null)
  secs=$(awk -v a="$start" -v b="$end" 'BEGIN {printf "%.1f", b - a}')
  done_="exit $rc"
  [[ $rc -eq 124 || $rc -eq 137 ]] && done_="did not finish in ${limit} s"
  read -r _ found _ total _ reqs _ files <<<"$(head -1 <<<"$facts")"
  printf '| %s | %s | %s/%s | %s | %s MB | %s s | %s | %s |\n' "$site" "$tool" "$found" "$total" "$reqs" \
    "${peak:-?}" "$secs" "$files" "$done_" >>"$out/table.md"
  tail -n +2 <<<"$facts" | sed "s/^/$site $tool /" >>"$out/missed.txt"
  [[ ${QB_KEEP:-0} == 1 ]] || rm -rf "$dir/store" "$dir/app"
}

{
  echo "program: $prog ${extra[*]}"
  echo "peers: ${peers[*]} ($(wget2 --version | head -1))"
  echo "level $level, limit ${limit} s, $(date -u '+%F %T') UTC, load $(cut -d' ' -f1-3 /proc/loadavg)"
  echo
  echo '| site | tool | full-size pictures | requests | peak RSS | time | files stored | end |'
  echo '|---|---|---|---|---|---|---|---|'
} >"$out/table.md"
: >"$out/missed.txt"

for site in "${sites[@]}"; do
  mkdir -p "$work/$site"
  : >"$work/$site/server.log"
  python3 "$fixture" serve "$site" "$work/$site/server.log" >"$work/$site/server.out" 2>&1 &
  server=$!
  url=
  for _ in $(seq 100); do
    url=$(awk '/^URL / {print $2}' "$work/$site/server.out")
    [[ -n $url ]] && break
    sleep 0.1
  done
  [[ -n $url ]] || { echo "modern.sh: the $site server did not start" >&2; cat "$work/$site/server.out" >&2; exit 1; }
  for tool in quillbarrow "${peers[@]}"; do
    run_tool "$site" "$tool" "$url" "$work/$site/$tool"
  done
  [[ ${QB_KEEP:-0} == 1 ]] && cp "$work/$site/server.log" "$out/$site-server.log"
  kill "$server" 2>/dev/null
  wait "$server" 2>/dev/null
  server=
done

cat "$out/table.md"
echo
echo "Missed full-size pictures, with what the request log shows (and the trap site's requests by part):"
cat "$out/missed.txt"
