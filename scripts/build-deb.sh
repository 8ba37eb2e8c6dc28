#!/usr/bin/env bash
# Makes the Debian package of a build:
#
#   scripts/build-deb.sh BUILD [OUTDIR]     # or: cmake --build BUILD --target deb
#
# writes OUTDIR/krm_VERSION_ARCH.deb (OUTDIR defaults to BUILD) and prints its path. It stages
# what cmake/install.cmake installs under /usr (stripped), adds what makes it a Debian
# package from packaging/debian/, and packs it with dpkg-deb, every file root's:
#
#   control             the control file; @VERSION@, @ARCH@, @SIZE@ and @SHLIBS@ filled in
#                       (the shared libraries and their versions from dpkg-shlibdeps)
#   changelog           /usr/share/doc/krm/changelog.Debian.gz; its first entry's version is
#                       the package's and must begin with the project's version (CMakeLists.txt)
#   copyright           /usr/share/doc/krm/copyright (machine-readable; replaces LICENSE)
#   lintian-overrides   /usr/share/lintian/overrides/krm
#   *.service, *.timer  /lib/systemd/system/
#   default.conf        /etc/krm/default.conf, a conffile
#   logrotate           /etc/logrotate.d/krm, a conffile
#   postinst, prerm, postrm  the maintainer scripts
#
# The manual pages are compressed with gzip -9n. Needs dpkg-dev (dpkg-shlibdeps).
set -euo pipefail
me="build-deb.sh"
root=$(cd "$(dirname "$0")/.." && pwd)
debian=$root/packaging/debian
[ $# -ge 1 ] && [ $# -le 2 ] || { echo "usage: $me BUILD [OUTDIR]" >&2; exit 2; }
build=$(cd "$1" && pwd)
out=$(cd "${2:-$build}" && pwd)
for tool in cmake dpkg-deb dpkg-shlibdeps dpkg-architecture gzip; do
  command -v "$tool" >/dev/null 2>&1 ||
    { echo "$me: $tool is missing; install it with: apt-get install dpkg-dev" >&2; exit 1; }
done

project=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
version=$(sed -n '1s/^krm (\([^)]*\)).*/\1/p' "$debian/changelog")
if [ -z "$project" ] || [[ $version != "$project"-* ]]; then
  echo "$me: the changelog's version $version is not of the project's version $project" >&2
  exit 1
fi
arch=$(dpkg-architecture -qDEB_HOST_ARCH)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
stage=$work/root
DESTDIR=$stage cmake --install "$build" --prefix /usr --strip >"$work/install.log" ||
  { cat "$work/install.log" >&2; exit 1; }

doc=$stage/usr/share/doc/krm
rm -f "$doc/LICENSE"
install -m 644 "$debian/copyright" "$doc/copyright"
gzip -9n -c "$debian/changelog" >"$doc/changelog.Debian.gz"
gzip -9n "$stage"/usr/share/man/man6/*.6
install -D -m 644 "$debian/lintian-overrides" "$stage/usr/share/lintian/overrides/krm"
install -d "$stage/lib/systemd/system"
install -m 644 "$debian"/*.service "$debian"/*.timer "$stage/lib/systemd/system/"
install -D -m 644 "$debian/default.conf" "$stage/etc/krm/default.conf"
install -D -m 644 "$debian/logrotate" "$stage/etc/logrotate.d/krm"

# Directories 755, programs 755, every other file 644, whatever the umask.
find "$stage" -type d -exec chmod 755 {} +
find "$stage" -type f -perm /111 -exec chmod 755 {} +
find "$stage" -type f ! -perm /111 -exec chmod 644 {} +
size=$(du -sk --apparent-size "$stage" | cut -f1)

# The shared libraries of the programs (krm is static and needs none).
elves=()
for program in "$stage"/usr/bin/*; do
  [ "$(head -c 4 "$program" | od -An -c | tr -d ' ')" = '177ELF' ] && elves+=("$program")
done
mkdir -p "$work/src/debian"
printf 'Source: krm\n\nPackage: krm\nArchitecture: any\n' >"$work/src/debian/control"
shlibs=$(cd "$work/src" && dpkg-shlibdeps -O "${elves[@]}" 2>"$work/shlibdeps.log" |
  sed -n 's/^shlibs:Depends=//p') || { cat "$work/shlibdeps.log" >&2; exit 1; }
[ -n "$shlibs" ] || { echo "$me: dpkg-shlibdeps found no libraries" >&2; cat "$work/shlibdeps.log" >&2; exit 1; }

control=$stage/DEBIAN
mkdir -p "$control"
sed -e "s/@VERSION@/$version/" -e "s/@ARCH@/$arch/" -e "s/@SIZE@/$size/" \
  -e "s/@SHLIBS@/$shlibs/" "$debian/control" >"$control/control"
for script in postinst prerm postrm; do install -m 755 "$debian/$script" "$control/$script"; done
(cd "$stage" && find etc -type f | sed 's#^#/#' | sort) >"$control/conffiles"
(cd "$stage" && find . -path ./DEBIAN -prune -o -type f -printf '%P\0' | sort -z |
  xargs -0 md5sum) >"$control/md5sums"
chmod 644 "$control/control" "$control/conffiles" "$control/md5sums"

deb=$out/krm_${version}_$arch.deb
dpkg-deb --root-owner-group -Zxz --build "$stage" "$deb" >/dev/null
echo "$deb"
