#!/usr/bin/env bash
# The real program as a user runs it: its window on a virtual screen, driven with
# xdotool, then its peers on the same loopback server, round by round.
#
#   bench/window.sh SCENARIO [ROUNDS] [PROGRAM]
#
# SCENARIO is a site of bench/siteserver: site300 site300same site3000 (crawls),
# big200 big20x20 small2000 small200 (storing a listed set of files). ROUNDS
# defaults to 3, PROGRAM to build-release/quillbarrow. Each round starts the
# server, runs the program in a fresh settings and storage folder (level 5,
# 4 transfers, links to other sites ignored), then the peers: wget2 -r with its
# default threads and with --max-threads=4 for a crawl, curl --parallel-max 4 for
# a file list, a plain curl for one large file. One line per tool and round, then
# the medians; see bench/README.md for the columns.
#
# Environment: QB_OUT (where results and screenshots go, default build-release/window),
# QB_LIMIT (seconds a tool may run, default 900), QB_IDLE (seconds without a request
# or a growing file that end a run that stalled, default 5), QB_KEEP=1 (keep the
# round folders under /tmp), QB_PERF=DIR (record the program's rounds with perf,
# call graphs included, into DIR/SCENARIO-ROUND.data, the earlier build's into
# DIR/SCENARIO-before-ROUND.data), QB_BEFORE (another build of the program, say
# the one before a change, run the same way in each round right after PROGRAM and
# shown as "before"), QB_FRONT=h2 or h1 (the site behind an HTTPS front, bench/front.sh, on HTTP/2
# or on HTTP/1.1 only; the program, wget2 and curl trust its authority). Build first:
# cmake --build build-release.
set -uo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
scenario=${1:?usage: bench/window.sh SCENARIO [ROUNDS] [PROGRAM]}
rounds=${2:-3}
program=$(realpath "${3:-$here/build-release/quillbarrow}")
server=$(realpath "$(dirname "$program")/bench/siteserver" 2>/dev/null || true)
[[ -x $server ]] || server=$here/build-release/bench/siteserver
out=${QB_OUT:-$here/build-release/window}
limit=${QB_LIMIT:-900}
idle=${QB_IDLE:-5}
perf_dir=${QB_PERF:-}
title='^クイルバロウ'

before=${QB_BEFORE:+$(realpath "$QB_BEFORE")}
for tool in "$program" "$server" ${before:+"$before"}; do
  [[ -x $tool ]] || { echo "window.sh: $tool is missing; build it first" >&2; exit 2; }
done
if [[ -n $perf_dir ]]; then
  command -v perf >/dev/null || { echo "window.sh: perf is missing; run scripts/setup.sh --bench" >&2; exit 2; }
  mkdir -p "$perf_dir"
fi
for cmd in Xvfb xdotool xdpyinfo import wget2 curl /usr/bin/time; do
  command -v "$cmd" >/dev/null || { echo "window.sh: $cmd is missing; run scripts/setup.sh --bench" >&2; exit 2; }
done
mkdir -p "$out/shots"
results=$out/$scenario.tsv

# --- processes: every one this script starts is listed, and stopped on the way out
started=()
stop_pid() {
  local pid=$1
  kill -0 "$pid" 2>/dev/null || return 0
  kill -TERM "$pid" 2>/dev/null
  for _ in $(seq 40); do kill -0 "$pid" 2>/dev/null || return 0; sleep 0.05; done
  kill -KILL "$pid" 2>/dev/null
}
stop_all() {
  local i
  for ((i = ${#started[@]} - 1; i >= 0; i--)); do stop_pid "${started[i]}"; done
  started=()
}
cleanup() {
  front_stop
  stop_all
  [[ -n ${QB_KEEP:-} || -z ${work:-} ]] || rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", b - a }'; }
# True once more than $2 seconds have passed since time $1.
over() { awk -v a="$1" -v b="$(now)" -v s="$2" 'BEGIN { exit !(b - a > s) }'; }
log_size() { stat -c %s "$work/requests.log"; }
log_lines() { wc -l <"$work/requests.log"; }

. "$here/bench/front.sh"

# --- the site server
start_server() {
  "$server" "$scenario" "$work/requests.log" "$work/manifest" >"$work/facts" 2>"$work/server.err" &
  started+=("$!")
  for _ in $(seq 200); do
    grep -qx ready "$work/facts" 2>/dev/null && break
    kill -0 "$!" 2>/dev/null || { cat "$work/server.err" >&2; return 1; }
    sleep 0.05
  done
  grep -qx ready "$work/facts" || return 1
  fact() { awk -v k="$1" '$1 == k { print $2 }' "$work/facts"; }
  url=$(fact url) mode=$(fact mode) hold=$(fact hold) want_pages=$(fact pages)
  peer_tls=()
  if [[ -n ${QB_FRONT:-} ]]; then
    local back=${url#http://}
    back=${back%%/*}
    front_start "$work" "$back" || return 1
    local port=$front_h2
    [[ $QB_FRONT == h1 ]] && port=$front_h1
    url=https://127.0.0.1:$port/${url#http://*/}
    export SSL_CERT_FILE=$front_ca CURL_CA_BUNDLE=$front_ca
    peer_tls=(--ca-certificate="$front_ca")
  fi
  want_files=$(fact files) want_bytes=$(fact bytes) ideal=$(awk -v m="$(fact ideal_ms)" 'BEGIN { print m / 1000 }')
  # The program stores below the start page's folder; the peers below the host.
  folder=$(fact url | sed -E 's|^[a-z]+://[^/]*||; s|[^/]*$||')
  awk -v f="$folder" '$1 == "file" && index($2, f) == 1 { print substr($2, length(f) + 1), $3 }' \
    "$work/manifest" | LC_ALL=C sort >"$work/want"
}

# What the server was asked since byte `from` of its log: pages, files (each
# once), duplicates (a page or file asked again), outside (the other host),
# other (paths the site does not have, robots.txt among them), and the time of
# the last request.
requests_since() {
  tail -c +$(($1 + 1)) "$work/requests.log" | awk -v man="$work/manifest" '
    BEGIN { while ((getline l < man) > 0) { split(l, f, " "); kind[f[2]] = f[1] } }
    { last = $1 }
    $2 == "outside" { outside++; next }
    !($3 in kind) { other++; next }
    seen[$3]++ { dups++; next }
    { if (kind[$3] == "page") pages++; else files++ }
    END { printf "%d %d %d %d %d %s\n", pages, files, dups, outside, other, last }'
}

# The files below root, where a tool puts the start folder of the site, as
# "PATH BYTES" (pages, the peers' robots.txt and hidden partial files left
# out), and whether they are the site's files.
check_files() {
  local root=$1
  (cd "$root" 2>/dev/null && find . -type f ! -name '.*' ! -name '*.html' ! -name robots.txt -printf '%P %s\n') |
    LC_ALL=C sort >"$work/got"
  local n bytes missing extra
  n=$(wc -l <"$work/got")
  bytes=$(awk '{ s += $2 } END { printf "%d", s }' "$work/got")
  missing=$(LC_ALL=C comm -23 "$work/want" "$work/got" | wc -l)
  extra=$(LC_ALL=C comm -13 "$work/want" "$work/got" | wc -l)
  if [[ $missing -eq 0 && $extra -eq 0 ]]; then
    echo "$n $bytes same"
  else
    echo "$n $bytes DIFFERS(-$missing,+$extra)"
  fi
}

# A peer's copy of the start folder: below the folder it names after the host.
peer_root() {
  local host
  host=$(find "$1" -mindepth 1 -maxdepth 1 -type d | head -1)
  echo "${host:-$1}$folder"
}

# Bytes below dir, partial files included: a run still moving data is not idle.
bytes_below() { find "$1" -type f -printf '%s\n' 2>/dev/null | awk '{ s += $1 } END { printf "%d", s }'; }
last_mtime() { find "$1" -type f ! -name '.*' -printf '%T@\n' 2>/dev/null | sort -n | tail -1; }

# --- the program on its own screen
start_screen() {
  local d
  for d in $(seq 150 199); do
    [[ -e /tmp/.X11-unix/X$d || -e /tmp/.X$d-lock ]] && continue
    Xvfb ":$d" -screen 0 1280x900x24 -nolisten tcp >/dev/null 2>&1 &
    local pid=$!
    started+=("$pid")
    export DISPLAY=":$d"
    for _ in $(seq 100); do
      kill -0 "$pid" 2>/dev/null || break
      xdpyinfo >/dev/null 2>&1 && return 0
      sleep 0.05
    done
    stop_pid "$pid" # another run took it first: try the next one
  done
  echo "window.sh: no free display" >&2
  return 1
}

# A copy of the program ($1) in a folder of its own ($2), so that the settings
# file beside it is this round's; the per-user folders point into the round as well.
start_program() {
  local app=$2/app
  mkdir -p "$app" "$2/home/.config" "$2/run" "$2/store"
  chmod 700 "$2/run"
  cp "$1" "$app/quillbarrow"
  printf 'optLevel=5\r\noptRetry=3\r\noptMulti=4\r\noptIgnore=True\r\nsavFile=%s/\r\nsavTree=\r\n' \
    "$2/store" >"$app/Quillbarrow.ini"
  HOME=$2/home XDG_CONFIG_HOME=$2/home/.config XDG_RUNTIME_DIR=$2/run \
    "$app/quillbarrow" >"$2/program.log" 2>&1 &
  app_pid=$!
  started+=("$app_pid")
  find_window 300 && settle_window || return 1
  xdotool windowfocus --sync "$win"
}

# The program's main window (not its splash): up to $1 looks, 50 ms apart.
find_window() {
  win=
  for _ in $(seq "$1"); do
    # The splash must be gone: it is the program's window too.
    local shown
    shown=$(xdotool search --onlyvisible --pid "$app_pid" --name . 2>/dev/null)
    if [[ $(wc -w <<<"$shown") -eq 1 ]] && xdotool getwindowname "$shown" 2>/dev/null | grep -Eq "$title"; then
      win=$shown
      return 0
    fi
    kill -0 "$app_pid" 2>/dev/null || { echo "window.sh: the program ended before its window appeared" >&2; return 1; }
    sleep 0.05
  done
  echo "window.sh: no window titled /$title/" >&2
  return 1
}

# The window first shows small and then takes its placement: waits until its
# size has held for half a second.
settle_window() {
  local size last="" same=0
  for _ in $(seq 100); do
    sleep 0.1
    find_window 20 || return 1
    size=$(xdotool getwindowgeometry --shell "$win" 2>/dev/null | grep -E '^(WIDTH|HEIGHT)=' | tr '\n' ' ')
    [[ -n $size && $size == "$last" ]] && same=$((same + 1)) || same=0
    last=$size
    [[ $same -ge 5 ]] && break
  done
  eval "$last"
  win_w=${WIDTH:-0} win_h=${HEIGHT:-0}
  [[ $same -ge 5 && $win_w -gt 0 ]] || { echo "window.sh: the window did not settle" >&2; return 1; }
}

# The pointer then rests on the empty end of the menu bar, where it shows no tooltip.
click() { xdotool mousemove --window "$win" "$1" "$2" click 1 mousemove --window "$win" $((win_w - 40)) 8; }
# Where a person clicks, from the window's corners: the URL box and the
# toolbar's 格納開始 button on the left, status panel 3 (手動/自動) three
# panels from the right.
click_url_box() { click 363 34; }
click_store_button() { click 162 34; }
click_mode_panel() { click $((win_w - 96)) $((win_h - 10)); }

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$app_pid/stat" 2>/dev/null || echo 0; }

# Waits until every page and file of the site was asked for and every file is
# on disk, or nothing has moved for $idle seconds, or $limit has passed; takes
# the round's screenshot on the way (at two fifths of the requests, or 10 s).
# Arguments: the storage folder, the screenshot's file (or nothing), the start
# time, the log's lines and bytes before the run.
wait_for_files() {
  local dir=$1 shot=$2 started_at=$3 lines0=$4 from=$5 moved last_bytes=-1 b lines pages files n bytes
  local want_requests=$((want_pages + want_files))
  moved=$(now)
  while :; do
    sleep 0.25
    lines=$(($(log_lines) - lines0))
    if [[ -n $shot ]] && { [[ $lines -ge $((want_requests * 2 / 5)) ]] || over "$started_at" 10; }; then
      import -window root "$shot" 2>/dev/null
      shot=
    fi
    if [[ $lines -ge $want_requests ]]; then
      read -r pages files _ < <(requests_since "$from")
      if [[ $pages -ge $want_pages && $files -ge $want_files ]]; then
        read -r n bytes _ < <(check_files "$dir")
        [[ $n -ge $want_files && $bytes -ge $want_bytes ]] && return 0
      fi
    fi
    b=$(($(log_size) + $(bytes_below "$dir")))
    [[ $b -ne $last_bytes ]] && moved=$(now) last_bytes=$b
    over "$moved" "$idle" && return 1
    over "$started_at" "$limit" && return 1
  done
}

# A program's round (the program $2, named $3 in the results): its lines go to the results.
run_program() {
  local round=$1 prog=$2 name=$3 pw=$work/$3 shot="" from t0 cpu0 secs rss cpu req check
  [[ $round -eq 1 && $name == quillbarrow ]] && shot=$out/shots/$scenario.png
  start_screen && start_program "$prog" "$pw" || return 1
  # Stopped before the program, which it then lets go.
  if [[ -n $perf_dir ]]; then
    local data=$perf_dir/$scenario-$round.data
    [[ $name == quillbarrow ]] || data=$perf_dir/$scenario-$name-$round.data
    perf record -q -g --call-graph dwarf,16384 -F 2000 -p "$app_pid" -o "$data" >/dev/null 2>&1 &
    started+=("$!")
    sleep 0.5
  fi
  from=$(log_size)
  local lines0
  lines0=$(log_lines)
  if [[ $mode == crawl ]]; then
    click_mode_panel
    sleep 0.3
    click_url_box
    xdotool type --delay 2 "$url"
    cpu0=$(cpu_ticks) t0=$(now)
    xdotool key Return
  else
    click_url_box
    xdotool type --delay 2 "$url"
    xdotool key Return
    # The list is filled once the page is in; until then the button does nothing.
    for _ in $(seq 100); do [[ $(log_lines) -gt $lines0 ]] && break; sleep 0.05; done
    for _ in $(seq 20); do
      sleep 0.3
      cpu0=$(cpu_ticks) t0=$(now)
      click_store_button
      for _ in $(seq 20); do [[ $(log_lines) -gt $((lines0 + 1)) ]] && break 2; sleep 0.1; done
    done
  fi
  wait_for_files "$pw/store" "$shot" "$t0" "$lines0" "$from"
  req=$(requests_since "$from")
  # The run ends with its last file on disk or its last reply, whichever is
  # later: a crawl whose pages share their files goes on after the last file.
  secs=$(awk -v f="$(last_mtime "$pw/store")" -v r="${req##* }" -v h="$hold" -v t="$t0" \
    'BEGIN { e = r + h / 1000; if (f > e) e = f; if (e < t) e = t; printf "%.3f", e - t }')
  rss=$(awk '/^VmHWM/ { printf "%.0f", $2 / 1024 }' "/proc/$app_pid/status" 2>/dev/null)
  cpu=$(awk -v a="$cpu0" -v b="$(cpu_ticks)" -v hz="$(getconf CLK_TCK)" 'BEGIN { printf "%.2f", (b - a) / hz }')
  stop_all_but_server
  check=$(check_files "$pw/store")
  record "$round" "$name" "$secs" "$req" "${rss:-?}" "$cpu" "$check"
}

# Stops the program and its screen; the server serves the peers next.
stop_all_but_server() {
  local keep=${started[0]} i
  for ((i = ${#started[@]} - 1; i >= 1; i--)); do stop_pid "${started[i]}"; done
  started=("$keep")
}

# One peer's round, timed from its start to its end, with its peak memory.
run_peer() {
  local round=$1 name=$2 dir=$3
  shift 3
  local from t0 t1 rss cpu
  from=$(log_size)
  t0=$(now)
  timeout -k 5 "$limit" /usr/bin/time -f '%M %U %S' -o "$work/time" "$@" >/dev/null 2>"$work/peer.err"
  t1=$(now)
  # time puts "Command exited with non-zero status" first when it did.
  read -r rss u s < <(tail -1 "$work/time")
  rss=$((rss / 1024)) cpu=$(awk -v u="$u" -v s="$s" 'BEGIN { printf "%.2f", u + s }')
  record "$round" "$name" "$(elapsed "$t0" "$t1")" "$(requests_since "$from")" "$rss" "$cpu" "$(check_files "$(peer_root "$dir")")"
}

# curl's config: each file of the site into dir/host/PATH, as the peers lay it out.
curl_config() {
  local dir=$1
  awk -v base="${url%/*}/" -v out="$dir/host$folder" \
    '{ printf "url = \"%s%s\"\noutput = \"%s%s\"\n", base, $1, out, $1 }' "$work/want" >"$work/curl.config"
}

run_peers() {
  local round=$1
  if [[ $mode == crawl ]]; then
    # -np: what the program's "ignore other sites" leaves out, wget2 leaves out.
    run_peer "$round" wget2 "$work/wget2" wget2 -q "${peer_tls[@]}" -r -l 5 -np -P "$work/wget2" "$url"
    run_peer "$round" wget2-t4 "$work/wget2-t4" wget2 -q "${peer_tls[@]}" -r -l 5 -np --max-threads=4 -P "$work/wget2-t4" "$url"
  elif [[ $want_files -eq 1 ]]; then
    curl_config "$work/curl"
    run_peer "$round" curl "$work/curl" curl -s --create-dirs -K "$work/curl.config"
  else
    curl_config "$work/curl"
    run_peer "$round" curl-p4 "$work/curl" curl -s --create-dirs --parallel --parallel-max 4 -K "$work/curl.config"
  fi
}

# --- results: one tab-separated line per tool and round
record() {
  local round=$1 tool=$2 secs=$3 req=$4 rss=$5 cpu=$6 check=$7
  local pages files dups outside other last n bytes verdict
  read -r pages files dups outside other last <<<"$req"
  read -r n bytes verdict <<<"$check"
  printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$round" "$tool" "$secs" "$pages" "$files" \
    "$dups" "$outside" "$other" "$rss" "$cpu" "$n" "$bytes" "$verdict" >>"$results"
}

# The table: per line the tool's time next to the first peer's of the same
# round ("x peer", with "!" when the tool did not have the whole site) and
# to the ideal; then per tool the medians over the rounds, and the median of
# the program's per-round ratios to each peer over the rounds it had the
# whole site.
report() {
  awk -F'\t' -v ideal="$ideal" -v bytes="$want_bytes" -v mode="$mode" -v sc="$scenario" \
    -v pages="$want_pages" -v files="$want_files" '
    function median(list,   n, i, j, t, a) {
      n = split(list, a, " ")
      for (i = 2; i <= n; i++) for (j = i; j > 1 && a[j - 1] > a[j]; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
      return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
    }
    function rate(s) { return mode == "store" && s > 0 ? sprintf("%.1f", bytes / 1048576 / s) : "-" }
    function ratio(a, b) { return b > 0 ? sprintf("%.2f", a / b) : "-" }
    {
      n++; for (k = 1; k <= NF; k++) f[n, k] = $k
      if (!($2 in seen)) { seen[$2] = 1; name[++tools] = $2 }
      program = $2 == "quillbarrow" || $2 == "before"
      if (!program && !($1 in peer)) peer[$1] = $3
      if ($2 != "quillbarrow") at[$1, $2] = $3
    }
    END {
      printf "%s: %d pages, %d files, %d bytes; ideal %s s\n", sc, pages, files, bytes, (ideal > 0 ? ideal : "-")
      printf "%-5s %-11s %8s %6s %6s %5s %5s %5s %6s %6s %6s %7s %7s  %s\n", "round", "tool", "time s",
        "pages", "files", "dups", "out", "other", "MiB/s", "RSS MB", "CPU s", "x peer", "x ideal", "on disk"
      for (i = 1; i <= n; i++) {
        whole = f[i, 13] == "same" && (mode == "store" || f[i, 4] >= pages)
        printf "%-5s %-11s %8.2f %6d %6d %5d %5d %5d %6s %6s %6s %7s %7s  %d files, %d bytes, %s\n", f[i, 1],
          f[i, 2], f[i, 3], f[i, 4], f[i, 5], f[i, 6], f[i, 7], f[i, 8], rate(f[i, 3]), f[i, 9], f[i, 10],
          ratio(f[i, 3], peer[f[i, 1]]) (whole ? "" : "!"), (ideal > 0 ? ratio(f[i, 3], ideal) : "-"),
          f[i, 11], f[i, 12], f[i, 13]
        t = f[i, 2]; times[t] = times[t] " " f[i, 3]; rss[t] = rss[t] " " f[i, 9]; runs[t]++; wholes[t] += whole
        if (t == "quillbarrow" && whole)
          for (j = 2; j <= tools; j++) if (at[f[i, 1], name[j]] > 0) vs[name[j]] = vs[name[j]] " " f[i, 3] / at[f[i, 1], name[j]]
        if (t == "before" && whole)
          for (j = 2; j <= tools; j++)
            if (name[j] != "before" && at[f[i, 1], name[j]] > 0) bvs[name[j]] = bvs[name[j]] " " f[i, 3] / at[f[i, 1], name[j]]
      }
      for (j = 1; j <= tools; j++) {
        t = name[j]; m = median(times[t])
        printf "median %-11s %8.2f s  %s x ideal  %s MiB/s  RSS %s MB  whole site in %d of %d rounds\n", t, m,
          (ideal > 0 ? ratio(m, ideal) : "-"), rate(m), median(rss[t]), wholes[t], runs[t]
      }
      for (j = 2; j <= tools; j++)
        if (vs[name[j]] != "") printf "median of the rounds: quillbarrow %.2f x %s\n", median(vs[name[j]]), name[j]
      for (j = 2; j <= tools; j++)
        if (bvs[name[j]] != "") printf "median of the rounds: before %.2f x %s\n", median(bvs[name[j]]), name[j]
      if (wholes["quillbarrow"] == 0) print "no round of quillbarrow had the whole site: no ratio to its peers"
    }' "$results"
}

: >"$results"
for round in $(seq "$rounds"); do
  work=$(mktemp -d /tmp/qbwin.XXXXXX)
  if start_server; then
    run_program "$round" "$program" quillbarrow || echo "window.sh: round $round: the program could not be driven" >&2
    stop_all_but_server
    if [[ -n $before ]]; then
      run_program "$round" "$before" before || echo "window.sh: round $round: the earlier program could not be driven" >&2
      stop_all_but_server
    fi
    run_peers "$round"
  else
    echo "window.sh: the site server did not start" >&2
  fi
  front_stop
  stop_all
  if [[ -n ${QB_KEEP:-} ]]; then echo "window.sh: round $round kept in $work" >&2; else rm -rf "$work"; fi
  work=
done
report | tee "$out/$scenario.txt"
