#!/usr/bin/env bash
# A bench site behind an HTTPS front (Debian's nginx, a throw-away certificate authority) that speaks
# HTTP/2 on one port and HTTP/1.1 only on another, proxying to bench/siteserver. The program's crawl
# without a window runs beside wget2 (its defaults, and --max-threads=4) for a crawl, or curl (all files
# at once, and 4 at a time) for a list of files, on the same front in the same run; each stored tree is checked against the site's manifest.
# Usage: bench/h2front.sh [QUILLBARROW] [SITE] [ROUNDS]
#   SITE: a scenario of siteserver (site300, the default; small2000, big200, big20x20, ...)
#   QB_REQUESTS  requests nginx serves on one connection before it ends it (GOAWAY on HTTP/2;
#                nginx's default is 1000), QB_LIMIT seconds each tool may run (150),
#   QB_OUT       where the table goes (build/h2front), QB_KEEP=1 keeps the round's folder in /tmp.
# The program and the peers trust the authority through SSL_CERT_FILE, --ca-certificate and --cacert.
set -uo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
prog=$(realpath "${1:-$here/build/quillbarrow}")
site=${2:-site300}
rounds=${3:-1}
limit=${QB_LIMIT:-150}
requests=${QB_REQUESTS:-1000}
out=${QB_OUT:-$here/build/h2front}
server_bin=$(realpath "$(dirname "$prog")/bench/siteserver" 2>/dev/null || true)
[[ -x $server_bin ]] || server_bin=$here/build/bench/siteserver

[[ -x $prog ]] || { echo "h2front.sh: no program at $prog" >&2; exit 2; }
[[ -x $server_bin ]] || { echo "h2front.sh: no siteserver at $server_bin (build with -DQB_BENCH=ON)" >&2; exit 2; }
for need in nginx openssl wget2 curl /usr/bin/time python3 timeout; do
  command -v "$need" >/dev/null || [[ -x $need ]] ||
    { echo "h2front.sh: $need is missing (scripts/setup.sh --bench installs it)" >&2; exit 2; }
done

mkdir -p "$out"
work=$(mktemp -d /tmp/qb-h2front.XXXXXX)
pids=()
cleanup() {
  front_stop
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  [[ ${QB_KEEP:-0} == 1 ]] && echo "kept $work" >&2 || rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

. "$here/bench/front.sh"

"$server_bin" "$site" "$work/server.log" "$work/manifest.txt" >"$work/facts.txt" 2>&1 &
pids+=($!)
for _ in $(seq 100); do grep -q '^ready' "$work/facts.txt" && break; sleep 0.1; done
grep -q '^ready' "$work/facts.txt" || { echo "h2front.sh: siteserver did not start" >&2; cat "$work/facts.txt" >&2; exit 1; }
back=$(awk '/^url / {print $2}' "$work/facts.txt")
mode=$(awk '/^mode / {print $2}' "$work/facts.txt")
hostport=${back#http://}
hostport=${hostport%%/*}
path=/${back#http://*/}

front_start "$work" "$hostport" "$requests" || exit 1
h2=$front_h2 h1=$front_h1

files=$(grep -c '^file ' "$work/manifest.txt")

# check DIR: how many of the site's files are in DIR (any folder layout), whole.
check() {
  python3 - "$work/manifest.txt" "$1" <<'PY'
import os, sys
want = {}
for line in open(sys.argv[1]):
    kind, p, n = line.split()
    if kind == "file":
        want[os.path.basename(p)] = int(n)
got = 0
for root, _, names in os.walk(sys.argv[2]):
    for n in names:
        if n in want and os.path.getsize(os.path.join(root, n)) == want[n]:
            got += 1
print(got)
PY
}

# run TOOL PROTO URL DIR: one tool under time and timeout; prints a table row.
run() {
  local tool=$1 proto=$2 url=$3 dir=$4 rc start end
  mkdir -p "$dir/store"
  start=$(date +%s.%N)
  case $tool in
    quillbarrow)
      mkdir -p "$dir/app" "$dir/home/.config" "$dir/run"
      chmod 700 "$dir/run"
      cp "$prog" "$dir/app/quillbarrow"
      printf 'optLevel=5\r\noptRetry=3\r\noptMulti=4\r\noptIgnore=True\r\nsavFile=%s/\r\nsavTree=\r\n' "$dir/store" \
        >"$dir/app/Quillbarrow.ini"
      local level=5
      [[ $mode == crawl ]] || level=1
      SSL_CERT_FILE=$front_ca HOME=$dir/home XDG_CONFIG_HOME=$dir/home/.config XDG_RUNTIME_DIR=$dir/run \
        QT_QPA_PLATFORM=offscreen /usr/bin/time -v -o "$dir/time.txt" timeout -s TERM -k 10 "$limit" \
        "$dir/app/quillbarrow" --crawl "$url" --store "$dir/store" --level "$level" --quiet \
        >"$dir/out.log" 2>&1
      rc=$? ;;
    wget2 | wget2-4)
      local threads=()
      [[ $tool == wget2-4 ]] && threads=(--max-threads=4)
      local proto_opt=()
      [[ $proto == http/1.1 ]] && proto_opt=(--no-http2)
      /usr/bin/time -v -o "$dir/time.txt" timeout -s TERM -k 10 "$limit" \
        wget2 -r -l 5 -np --robots=off --tries=3 --ca-certificate="$front_ca" "${threads[@]}" "${proto_opt[@]}" \
        -P "$dir/store" -o "$dir/out.log" "$url"
      rc=$? ;;
    curl | curl-4)
      # Every file of the site, side by side: 4 at a time, or as many as HTTP/2 multiplexes.
      local proto_opt=(--http2) most=100
      [[ $proto == http/1.1 ]] && proto_opt=(--http1.1)
      [[ $tool == curl-4 ]] && most=4
      awk -v base="${url%/*/*}" -v dir="$dir/store" \
        '/^file / {n = split($2, p, "/"); printf "url = \"%s%s\"\noutput = \"%s/%s\"\n", base, $2, dir, p[n]}' \
        "$work/manifest.txt" >"$dir/curl.cfg"
      /usr/bin/time -v -o "$dir/time.txt" timeout -s TERM -k 10 "$limit" \
        curl -s --cacert "$front_ca" "${proto_opt[@]}" --parallel --parallel-max "$most" -K "$dir/curl.cfg" \
        >"$dir/out.log" 2>&1
      rc=$? ;;
  esac
  end=$(date +%s.%N)
  local peak secs got
  peak=$(awk -F': ' '/Maximum resident set size/ {printf "%.0f", $2 / 1024}' "$dir/time.txt" 2>/dev/null)
  secs=$(awk -v a="$start" -v b="$end" 'BEGIN {printf "%.2f", b - a}')
  got=$(check "$dir/store")
  printf '| %s | %s | %s s | %s MB | %s/%s | exit %s |\n' "$proto" "$tool" "$secs" "${peak:-?}" "$got" "$files" "$rc"
  [[ ${QB_KEEP:-0} == 1 ]] || rm -rf "$dir/store" "$dir/app"
}

{
  echo "site $site ($mode, $(awk '/^pages / {print $2}' "$work/facts.txt") pages, $files files," \
    "hold $(awk '/^hold / {print $2}' "$work/facts.txt") ms); nginx $(nginx -v 2>&1 | sed 's/.*\///')," \
    "keepalive_requests $requests; $(wget2 --version | head -1); $(date -u '+%F %T') UTC," \
    "load $(cut -d' ' -f1-3 /proc/loadavg)"
  echo
  echo '| front | tool | time | peak RSS | whole files | end |'
  echo '|---|---|---|---|---|---|'
} | tee "$out/$site.md"

tools=(quillbarrow wget2 wget2-4)
[[ $mode == crawl ]] || tools=(quillbarrow curl curl-4)
for r in $(seq "$rounds"); do
  for proto in h2 http/1.1; do
    port=$h2
    [[ $proto == http/1.1 ]] && port=$h1
    for tool in "${tools[@]}"; do
      run "$tool" "$proto" "https://127.0.0.1:$port$path" "$work/r$r-${proto//\//}-$tool" | tee -a "$out/$site.md"
    done
  done
done
