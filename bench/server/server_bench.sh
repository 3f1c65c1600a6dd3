#!/usr/bin/env bash
# Requests per second of the page road as a page, over loopback with wrk:
# kanvo serve with 1, 2, 4 and 8 page workers (wrk with as many connections),
# and the same page through PHP's GD extension under PHP's built-in server,
# one process and a pool of as many (PHP_CLI_SERVER_WORKERS), as the peer.
#   bash bench/server/server_bench.sh [SECONDS per run, default 10]
# Last, the processor time a request of each server with one worker.
# Needs build/bin/kanvo (bash scripts/setup.sh), wrk, php-cli and php-gd.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-10}
kanvo=build/bin/kanvo
for tool in wrk php "$kanvo"; do
    command -v "$tool" >/dev/null || { echo "server_bench: $tool not found" >&2; exit 1; }
done
php -r 'exit(function_exists("imagecreatefromgif") ? 0 : 1);' || { echo "server_bench: php-gd missing" >&2; exit 1; }

work=$(mktemp -d)
server=
# Each server runs in a process group of its own (PHP's pool forks workers),
# stopped as a whole.
stopServer() {
    kill -- "-$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
    server=
}
cleanup() {
    [ -n "$server" ] && stopServer
    rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/kanvo/out" "$work/php/out"
cp bench/pageroad/logo_800x600.gif "$work/kanvo/"
cp bench/pageroad/logo_800x600.gif "$work/php/"
awk -v asp="$work/kanvo/pageroad.asp" -v php="$work/php/pageroad.php" -v font="$(fc-match -f '%{file}' Arial)" \
    -f bench/server/make_pages.awk bench/pageroad/pageroad.list

port=$((18480 + RANDOM % 1000 * 10))
# The processor time the server process has used, in clock ticks (its
# threads' user and system time; a pool's worker processes are not in it).
cpuTicks() {
    awk '{ print $14 + $15 }' "/proc/$server/stat"
}
# Waits until the server answers the page; then wrk runs for $seconds.
# Prints the requests a second and the server's processor time a request (ms).
measure() {
    local url=$1 connections=$2
    for _ in $(seq 100); do
        curl -fs -o /dev/null "$url" && break
        sleep 0.1
    done
    curl -fs -o /dev/null "$url" || { echo "server_bench: $url does not answer" >&2; exit 1; }
    # PHP's built-in server closes every connection after its answer, which
    # wrk counts as read errors; answers other than 2xx would show here too.
    local before after
    before=$(cpuTicks)
    wrk -t "$connections" -c "$connections" -d "${seconds}s" "$url" >"$work/wrk.txt"
    after=$(cpuTicks)
    awk -v url="$url" -v ticks=$((after - before)) -v hz="$(getconf CLK_TCK)" '
        /requests in/ { requests = $1 }
        /Requests\/sec/ { rate = $2 }
        /Non-2xx|Socket errors/ { print "server_bench: " url ":" $0 > "/dev/stderr" }
        END { printf "%s %.2f\n", rate, requests ? ticks / hz * 1000 / requests : 0 }' "$work/wrk.txt"
}

declare -A kanvoRate phpRate kanvoCpu phpCpu
for n in 1 2 4 8; do
    port=$((port + 1))
    setsid "$kanvo" serve "$work/kanvo" --listen "127.0.0.1:$port" --threads "$n" 2>"$work/kanvo.log" &
    server=$!
    read -r "kanvoRate[$n]" "kanvoCpu[$n]" < <(measure "http://127.0.0.1:$port/pageroad.asp" "$n")
    stopServer

    port=$((port + 1))
    if [ "$n" -eq 1 ]; then
        setsid php -d opcache.enable_cli=1 -S "127.0.0.1:$port" -t "$work/php" >"$work/php.log" 2>&1 &
    else
        PHP_CLI_SERVER_WORKERS=$n setsid php -d opcache.enable_cli=1 -S "127.0.0.1:$port" -t "$work/php" \
            >"$work/php.log" 2>&1 &
    fi
    server=$!
    read -r "phpRate[$n]" "phpCpu[$n]" < <(measure "http://127.0.0.1:$port/pageroad.php" "$n")
    stopServer
done

echo "The page road as a page, requests/s over loopback (wrk, ${seconds} s a run, connections = workers)"
printf "%-8s %12s %10s %12s %12s\n" workers "kanvo serve" scaling "PHP-GD" "kanvo / PHP"
for n in 1 2 4 8; do
    awk -v n="$n" -v k="${kanvoRate[$n]}" -v k1="${kanvoRate[1]}" -v p="${phpRate[$n]}" 'BEGIN {
        printf "%-8d %12.1f %10.2f %12.1f %12.2f\n", n, k, k / (k1 * n), p, k / p }'
done
# With one worker each server is one process, so its processor time is all
# the time a request costs, whatever else the machine is doing.
awk -v k="${kanvoCpu[1]}" -v p="${phpCpu[1]}" 'BEGIN {
    printf "processor time a request, one worker: kanvo %.2f ms, PHP-GD %.2f ms (PHP / kanvo %.2f)\n", k, p, p / k }'
