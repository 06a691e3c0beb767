#!/usr/bin/env bash
# Installs the Debian 12 packages the firmware needs:
#   scripts/install-packages.sh run    what building and running it need
#   scripts/install-packages.sh test   those and what the tests, the
#                                      benchmarks and the fuzz targets need
#                                      (the default)
# Says nothing when every one is there. Otherwise it names each missing
# package and why it is needed, and installs them with apt-get, as root or
# through sudo, showing apt-get's progress. When another program holds the
# package lock (an update running in the background), it waits for it up to
# PACKAGE_LOCK_WAIT seconds (default 300), saying so.
set -euo pipefail

say() { echo "install-packages: $*" >&2; }

# Each entry: the package, then why it is needed.
run_packages=(
  "cmake" "configures the build"
  "ninja-build" "runs the build"
  "g++" "compiles the firmware (C++20)"
  "libssl-dev" "SHA-256 for the service access code"
  "libpng-dev" "writes the display picture as PNG"
  "socat" "talks to the SCPI port, the front panel's socket and the serial line"
  "netcat-openbsd" "nc -N, the half-closing client of the SCPI page's examples"
  "curl" "fetches files and pictures from the web servers in the web page's examples"
  "python3" "the UDP trace decoder and the debug console script"
)
test_packages=(
  "libgtest-dev" "the unit and system tests (GoogleTest)"
  "libgmock-dev" "the tests' mock objects (GoogleMock)"
  "libbenchmark-dev" "the benchmarks (Google Benchmark)"
  "libgsm1-dev" "the speech encoder benchmark's reference encoder"
  "mold" "links the sanitized test programs quickly"
  "clang" "builds the fuzz targets"
  "libclang-rt-dev" "libFuzzer and the sanitizers for clang"
  "python3-pyvisa-py" "the tests' PyVISA clients"
  "python3-serial" "PyVISA on the serial line (ASRL resources)"
  "python3-pil" "reads the web servers' pictures in the tests"
  "nginx-light" "the web load benchmark's reference server"
  "chromium" "the web server tests' browser (headless)"
  "tshark" "decodes the UDP traces in the tests"
  "sox" "plays back the UDP audio trace in the tests"
  "ppp" "the PPP tests' peer pppd (where the kernel offers /dev/ppp)"
  "iproute2" "sets up the PPP tests' network namespaces"
  "util-linux" "unshare and nsenter for the tests' namespaces"
)

wanted=("${run_packages[@]}")
case ${1:-test} in
  run) purpose="building and running the firmware" ;;
  test)
    purpose="building and running the firmware and its tests"
    wanted+=("${test_packages[@]}")
    ;;
  *)
    echo "usage: scripts/install-packages.sh [run|test]" >&2
    exit 2
    ;;
esac

missing=()
reasons=()
for ((i = 0; i < ${#wanted[@]}; i += 2)); do
  package=${wanted[i]}
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
    reasons+=("${wanted[i + 1]}")
  fi
done
((${#missing[@]})) || exit 0

say "$purpose needs these Debian packages, which are not installed:"
for i in "${!missing[@]}"; do
  printf '  %-18s %s\n' "${missing[i]}" "${reasons[i]}" >&2
done

by_hand() {
  say "$1; install them by hand:"
  echo "  apt-get update && apt-get install --no-install-recommends ${missing[*]}" >&2
  exit 1
}
if ! command -v apt-get >/dev/null || [[ ! -r /etc/os-release ]]; then by_hand "this system has no apt-get"; fi
# shellcheck source=/dev/null
distribution=$(. /etc/os-release && echo "${ID:-}:${VERSION_ID:-}:${PRETTY_NAME:-this system}")
[[ $distribution == debian:12:* ]] || say "the names are Debian 12's; trying them on ${distribution##*:}"

as_root=()
if ((EUID != 0)); then
  command -v sudo >/dev/null || by_hand "installing packages needs root, and sudo is not installed"
  say "installing them through sudo (you are not root); sudo may ask for your password"
  sudo -v || by_hand "sudo did not let this user install packages"
  as_root=(sudo)
fi

# The locks apt-get and dpkg take; lslocks names the program that holds one.
lock_holder() {
  "${as_root[@]}" lslocks --noheadings --raw -o PID,COMMAND,PATH 2>/dev/null |
    awk '$3 ~ /\/var\/lib\/dpkg\/lock(-frontend)?$|\/var\/lib\/apt\/lists\/lock$|\/var\/cache\/apt\/archives\/lock$/ {
      print $2 " (process " $1 ")"; exit }'
}
lock_wait=${PACKAGE_LOCK_WAIT:-300}
# Waits while another program holds the package lock, until the deadline
# (in SECONDS), saying so every half minute; gives up there.
await_lock() {
  local deadline=$1 holder waited=0
  holder=$(lock_holder)
  [[ -z $holder ]] && return 0
  say "$holder holds the package lock; waiting up to $((deadline - SECONDS)) s for it to finish"
  while [[ -n $holder ]]; do
    if ((SECONDS >= deadline)); then
      say "$holder still holds the package lock; run this again once it has finished"
      exit 1
    fi
    sleep 5
    waited=$((waited + 5))
    ((waited % 30)) || say "still waiting for $holder ($waited s)"
    holder=$(lock_holder)
  done
  say "the package lock is free"
}
# apt-get as root, once the lock is free. apt-get update gives up at once
# when another program takes the lock in the moment before it starts; it
# then runs again once the lock is free. apt-get install waits by itself.
apt_get() {
  local deadline=$((SECONDS + lock_wait))
  for ((;;)); do
    await_lock "$deadline"
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
      apt-get -o DPkg::Lock::Timeout=$((deadline > SECONDS ? deadline - SECONDS : 0)) "$@" && return 0
    [[ -n $(lock_holder) ]] || exit 1
  done
}

say "reading the package lists (apt-get update)"
apt_get update
say "installing ${#missing[@]} packages (apt-get install)"
apt_get install -y --no-install-recommends "${missing[@]}"
if [[ " ${missing[*]} " == *" nginx-light "* ]] && pgrep -x nginx >/dev/null; then
  say "Debian started nginx's own service (port 80) as it installed it; the benchmark starts an nginx of its own, so 'systemctl disable --now nginx' (as root) stops the service if you do not want it"
fi
say "done"
