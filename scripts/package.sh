#!/usr/bin/env bash
# Builds the Debian package (korvex_<version>_<arch>.deb) from an optimised
# build in ./build-package into its folder deb/ (or $KORVEX_PACKAGE_DIR), and
# checks what it holds and what it depends on.
#
#   scripts/package.sh                 build and check the package
#   scripts/package.sh --install-test  also install it, with apt, into a
#                                      throwaway Debian 12 root and run
#                                      bwstool make-event and korvex there
#                                      from the PATH (needs root and network)
#
# The throwaway root is made by debootstrap (about 100 MB downloaded), or
# copied from $KORVEX_DEBIAN_ROOT, a pristine one made earlier with
# `debootstrap --variant=minbase bookworm DIR`. Everything it mounts lives in
# a mount namespace of its own, and the root is deleted afterwards: nothing of
# it touches this machine's own system.
set -euo pipefail
cd "$(dirname "$0")/.."
install_test=0
if [ "${1:-}" = "--install-test" ]; then
  install_test=1
fi
build="${KORVEX_PACKAGE_BUILD_DIR:-build-package}"
out="${KORVEX_PACKAGE_DIR:-$build/deb}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"

scripts/setup.sh
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr -DBUILD_TESTING=OFF \
  ${KORVEX_CMAKE_ARGS:-} >/dev/null
cmake --build "$build" -j"$(nproc)" --target korvex bwstool
(cd "$build" && cpack -G DEB -B "$out" >/dev/null)
rm -rf "$out/_CPack_Packages"
deb="$(ls -t "$out"/korvex_*.deb | head -n 1)"
echo "Package: $deb"

dpkg-deb -I "$deb"
contents="$(dpkg-deb -c "$deb")"
echo "$contents"
missing=0
for f in ./usr/bin/korvex ./usr/bin/bwstool ./usr/share/man/man1/korvex.1 ./usr/share/man/man1/bwstool.1 \
  ./usr/share/applications/korvex.desktop ./usr/share/icons/hicolor/scalable/apps/korvex.svg \
  ./usr/share/doc/korvex/README.md; do
  grep -q -E " $f\$" <<<"$contents" || { echo "the package lacks $f" >&2; missing=1; }
done
depends="$(dpkg-deb -f "$deb" Depends)"
for d in libc6 libqt6widgets6; do
  grep -q -E "(^|, )$d( |,|$)" <<<"$depends" || { echo "the package does not depend on $d" >&2; missing=1; }
done
[ $missing -eq 0 ] || exit 1
echo "Contents and dependencies checked."
[ $install_test -eq 1 ] || exit 0

[ "$(id -u)" -eq 0 ] || { echo "--install-test needs root (chroot)" >&2; exit 1; }
root="$(mktemp -d /tmp/korvex-debian12.XXXXXX)"
trap 'rm -rf --one-file-system "$root"' EXIT
if [ -n "${KORVEX_DEBIAN_ROOT:-}" ]; then
  echo "Copying the Debian 12 root $KORVEX_DEBIAN_ROOT"
  cp -a "$KORVEX_DEBIAN_ROOT/." "$root/"
else
  command -v debootstrap >/dev/null || { echo "--install-test needs debootstrap (apt-get install debootstrap)" >&2; exit 1; }
  echo "Making a minimal Debian 12 root in $root (debootstrap)"
  unshare --mount --fork debootstrap --variant=minbase bookworm "$root" http://deb.debian.org/debian >/dev/null
fi
cp "$deb" "$root/tmp/korvex.deb"
cp /etc/resolv.conf "$root/etc/resolv.conf"
cat >"$root/tmp/try-korvex.sh" <<'INNER'
set -eu
mount -t proc proc /proc
export DEBIAN_FRONTEND=noninteractive PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
apt-get update -qq
apt-get install -y -qq --no-install-recommends /tmp/korvex.deb >/tmp/apt.log 2>&1 || { cat /tmp/apt.log; exit 1; }
echo "Installed: $(dpkg-query -W -f='${Package} ${Version}' korvex)"
cd /tmp
command -v bwstool
command -v korvex
bwstool make-event "/tmp/Demo Event.bws"
bwstool play "/tmp/Demo Event.bws" --rounds 1 --seed 1 >/dev/null
bwstool check "/tmp/Demo Event.bws"
QT_QPA_PLATFORM=offscreen KORVEX_AUTO_ANSWER=1 KORVEX_EXIT_AFTER_LOAD=1 korvex '/f:"/tmp/Demo Event.bws"' /s /r
INNER
echo "Installing the package in the throwaway root and running it"
unshare --mount --fork chroot "$root" /bin/sh /tmp/try-korvex.sh
echo "The package installs on Debian 12 and both programs run from the PATH."
