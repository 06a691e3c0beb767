#!/usr/bin/env bash
# Tries the README's two set-up commands on fresh Debian 12 systems, as a
# newcomer would: each case makes a minimal bookworm system with debootstrap,
# copies this tree into it (the files git knows, committed or not) and runs
# the commands there, in a mount namespace of its own whose root is that
# system. Run it by hand, as root (it needs debootstrap and the Debian
# mirror); a run of every case takes an hour or more.
#
#   scripts/try-fresh-debian.sh [CASE...]   (default: lock no-sudo root sudo)
#
#   lock     another program holds the package lock for 40 s: the package
#            step says so, waits and then installs; held throughout a short
#            wait (PACKAGE_LOCK_WAIT=15), it gives up saying why
#   no-sudo  a user without sudo: the package step says what to install by
#            hand
#   root     as root: scripts/run-firmware.sh (the firmware answers *IDN?
#            over SCPI and stops in order at Ctrl-C), then
#            scripts/run-tests.sh
#   sudo     the same as a user with sudo
#
# WORK=DIR holds the systems (default /tmp/try-fresh-debian; the base
# system is made once and kept, a case's system is removed when it passed
# and kept for a look when it failed); JOBS=N builds and tests N at a time
# (default 3). Each case ends with "case NAME: passed" or the reason it
# failed; the script's status is 0 when every case passed.
set -euo pipefail
source=$(cd "$(dirname "$0")/.." && pwd)
work=${WORK:-/tmp/try-fresh-debian}
jobs=${JOBS:-3}
cases=("$@")
((${#cases[@]})) || cases=(lock no-sudo root sudo)

say() { echo "try-fresh-debian: $*" >&2; }
((EUID == 0)) || { say "run this as root"; exit 2; }
command -v debootstrap >/dev/null || { say "needs debootstrap (apt-get install debootstrap)"; exit 2; }

base=$work/base
if [[ ! -f $base/.complete ]]; then
  say "making a minimal Debian 12 system in $base with debootstrap (minutes)"
  rm -rf "$base"
  debootstrap --variant=minbase bookworm "$base" http://deb.debian.org/debian
  touch "$base/.complete"
fi

# Runs a command as root in the system at $1, which is the root of a mount
# namespace of its own (pivot_root, not chroot: the tests' namespaces work
# there as on a machine of its own), with /proc, /sys and /dev of the host.
inside() {
  local root=$1
  shift
  unshare --mount --propagation private -- bash -c '
    set -e
    root=$1
    shift
    mount --bind "$root" "$root"
    mount -t proc proc "$root/proc"
    mount --rbind /sys "$root/sys"
    mount --rbind /dev "$root/dev"
    mkdir -p "$root/.host"
    cd "$root"
    pivot_root . .host
    umount -l /.host
    rmdir /.host
    cd /
    exec "$@"' inside "$root" "$@"
}

# A fresh copy of the base system with this tree in /home/newcomer/receiver,
# owned by the user newcomer.
fresh_system() {
  local root=$work/$1
  rm -rf "$root"
  cp -a "$base" "$root"
  cp /etc/resolv.conf "$root/etc/resolv.conf"
  printf '127.0.0.1 localhost\n127.0.1.1 %s\n' "$(cat "$root/etc/hostname")" >"$root/etc/hosts"
  # As in any chroot, packages start no services: nginx would take port 80
  # of the host.
  printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
  chmod 0755 "$root/usr/sbin/policy-rc.d"
  inside "$root" useradd --create-home --shell /bin/bash newcomer >&2
  mkdir -p "$root/home/newcomer/receiver"
  (
    cd "$source"
    git ls-files -z --cached --others --exclude-standard | while IFS= read -r -d '' file; do
      [[ -e $file ]] && printf '%s\0' "$file"
    done | tar --null -T - -cf -
  ) | tar -xf - -C "$root/home/newcomer/receiver"
  inside "$root" chown -R newcomer:newcomer /home/newcomer/receiver >&2
  echo "$root"
}

# The steps a newcomer takes, as the user given (root or newcomer): both
# commands as the README gives them, the firmware asked over SCPI and stopped
# with Ctrl-C.
newcomer_steps='
set -euo pipefail
cd /home/newcomer/receiver
export JOBS='"$jobs"'
step() { echo "try-fresh-debian: ---- $* ----" >&2; }
step "scripts/run-firmware.sh --help (installs, builds, shows the options)"
scripts/run-firmware.sh --help
step "scripts/run-firmware.sh, asked over SCPI, stopped with Ctrl-C"
# Ports of their own, away from servers of the host that may hold the
# usual ones.
scripts/run-firmware.sh --scpi-port 25555 --web-port 28080 --picture-port 28081 >firmware.log 2>&1 &
firmware=$!
for _ in $(seq 600); do
  grep -q "receiver running" firmware.log && break
  kill -0 "$firmware" 2>/dev/null || { cat firmware.log >&2; exit 1; }
  sleep 0.5
done
grep "SCPI at\|receiver running" firmware.log >&2
identity=$(printf "*IDN?\n" | socat -t 5 - TCP:127.0.0.1:25555)
echo "*IDN? answers $identity" >&2
[[ $identity == KELLMAR,ORVIK,* ]]
kill -INT "$firmware"
wait "$firmware"
grep -q "firmware: stopped" firmware.log
step "scripts/run-tests.sh"
scripts/run-tests.sh
'

# Whether the output file holds the text; says which is missing.
expect_said() {
  grep -qF -- "$2" "$1" || { say "expected \"$2\" in the output:"; cat "$1" >&2; return 1; }
}

case_lock() {
  local root log=$work/lock.log holder
  root=$(fresh_system lock)
  python3 -c '
import fcntl, sys, time
held = [open(path, "a") for path in sys.argv[2:]]
for f in held: fcntl.lockf(f, fcntl.LOCK_EX)
time.sleep(float(sys.argv[1]))' 40 "$root/var/lib/dpkg/lock-frontend" "$root/var/lib/apt/lists/lock" &
  holder=$!
  sleep 2
  inside "$root" env PACKAGE_LOCK_WAIT=15 /home/newcomer/receiver/scripts/install-packages.sh run >"$log" 2>&1 &&
    { say "the package step did not give up"; cat "$log" >&2; return 1; }
  expect_said "$log" "holds the package lock; waiting up to 15 s" || return 1
  expect_said "$log" "still holds the package lock; run this again once it has finished" || return 1
  cat "$log" >&2
  inside "$root" /home/newcomer/receiver/scripts/install-packages.sh run 2>&1 | tee "$log"
  wait "$holder"
  expect_said "$log" "holds the package lock; waiting up to" || return 1
  expect_said "$log" "the package lock is free" || return 1
  expect_said "$log" "install-packages: done" || return 1
  inside "$root" dpkg-query -W cmake g++ socat >/dev/null
}

case_no_sudo() {
  local root log=$work/no-sudo.log
  root=$(fresh_system no-sudo)
  inside "$root" runuser -u newcomer -- /home/newcomer/receiver/scripts/install-packages.sh run >"$log" 2>&1 &&
    { say "the package step did not stop"; cat "$log" >&2; return 1; }
  cat "$log" >&2
  expect_said "$log" "installing packages needs root, and sudo is not installed; install them by hand:" || return 1
  expect_said "$log" "apt-get update && apt-get install --no-install-recommends cmake ninja-build g++" || return 1
}

case_root() {
  local root
  root=$(fresh_system root)
  inside "$root" bash -c "$newcomer_steps"
}

case_sudo() {
  local root
  root=$(fresh_system sudo)
  # The machine's administrator gave the user sudo.
  inside "$root" bash -c "apt-get update -q && apt-get install -y -q sudo" >/dev/null
  echo "newcomer ALL=(ALL) NOPASSWD: ALL" >"$root/etc/sudoers.d/newcomer"
  chmod 0440 "$root/etc/sudoers.d/newcomer"
  inside "$root" runuser -u newcomer -- env HOME=/home/newcomer bash -c "$newcomer_steps"
}

failed=0
for name in "${cases[@]}"; do
  say "case $name"
  started=$SECONDS
  if "case_${name//-/_}"; then
    say "case $name: passed in $(((SECONDS - started) / 60)) min"
    rm -rf "${work:?}/$name"
  else
    say "case $name: FAILED"
    failed=1
  fi
done
exit "$failed"
