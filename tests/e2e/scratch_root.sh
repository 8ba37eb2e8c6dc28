# The package tests' scratch root: a copy-on-write copy of this machine's own Debian system (an
# overlay over /) in a mount namespace of the test alone, with /proc, /dev and /sys, in which
# dpkg and apt install, upgrade, remove and purge as on a real machine while the machine itself
# stays untouched. Sourced after lib.sh, by a test that runs as root.
#
#   own_mount_namespace "$0" "$@"   first thing: runs the test again in a mount namespace of its
#                                   own, whose mounts all go when it ends
#   scratch_root DIR                mounts the copy at DIR/root and sets root to it
#   scratch_root_remove             unmounts the copy and removes its DIR (for the EXIT trap)
#   in_root COMMAND...              runs COMMAND chrooted there, in a plain environment
#   build_package DIR               the package of KRM_BUILD_DIR, made in DIR, or the one that
#                                   KRM_DEB names; sets deb
#   start_unit FILE INSTANCE LOG    runs the ExecStart of an installed unit as systemd would;
#                                   sets unit_pid

own_mount_namespace() {
  [ "$(id -u)" -eq 0 ] || skip "the package's install and services need root (run as root)"
  need_tool unshare
  if [ -z "${KRM_OWN_NAMESPACE:-}" ]; then
    KRM_OWN_NAMESPACE=1 exec unshare --mount --propagation private bash "$@"
  fi
}

scratch_base=""
scratch_root() {
  local base=$1
  scratch_base=$base
  mkdir -p "$base/upper" "$base/overlay-work" "$base/root"
  mount -t overlay overlay -o "lowerdir=/,upperdir=$base/upper,workdir=$base/overlay-work" \
    "$base/root" || skip "this machine cannot mount an overlay of / for a scratch root"
  root=$base/root
  mount -t proc proc "$root/proc"
  mount --rbind /dev "$root/dev"
  mount --rbind /sys "$root/sys"
  # No systemd runs in the copy (none says so in /run), and nothing of the machine's /run is in it.
  mount -t tmpfs tmpfs "$root/run"
  mount -t tmpfs tmpfs "$root/tmp"
  chmod 1777 "$root/tmp"
}

# Nothing is removed until nothing is mounted there: /dev of the copy is the machine's own.
scratch_root_remove() {
  [ -n "$scratch_base" ] || return 0
  umount -R "$scratch_base/root" 2>/dev/null || umount -R -l "$scratch_base/root" 2>/dev/null || true
  if findmnt -rn -o TARGET | grep -qF "$scratch_base/"; then
    echo "scratch root: still mounted, left in place: $scratch_base" >&2
    return 0
  fi
  rm -rf --one-file-system -- "$scratch_base"
}

in_root() {
  chroot "$root" env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    HOME=/root LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@"
}

build_package() {
  if [ -n "${KRM_DEB:-}" ]; then
    deb=$KRM_DEB
    return 0
  fi
  need_tool dpkg-deb
  need_tool dpkg-shlibdeps
  deb=$("$KRM_SOURCE_DIR/scripts/build-deb.sh" "$KRM_BUILD_DIR" "$1") ||
    fail "scripts/build-deb.sh failed"
  [ -f "$deb" ] || fail "scripts/build-deb.sh made no package"
}

# start_unit FILE INSTANCE LOG: the unit FILE (a path in the scratch root) for INSTANCE as
# systemd starts it: as its User and Group (with their groups and no new privileges), with only
# the variables of its EnvironmentFile and systemd's own (PATH, HOME, USER, LOGNAME, SHELL), in
# its WorkingDirectory, under its UMask, with its ExecStart's $VARIABLE words split at blanks.
# Its ProtectSystem=strict, ReadWritePaths, PrivateTmp and ProtectHome are made as mounts in a
# namespace of its own: the whole system read-only but for its writable paths, its own /tmp,
# and no /home or /root. (RestrictAddressFamilies, a seccomp filter, is not reproduced.) Its
# output goes to LOG; unit_pid is the process that runs ExecStart.
start_unit() {
  local file=$1 instance=$2 log=$3 line key value
  local user="" group="" envfile="" dir="" exec="" umask=0022 strict=0 private=0 home=0
  local writable=()
  [ -f "$root$file" ] || fail "no unit $file"
  while IFS= read -r line; do
    [[ $line =~ ^([A-Za-z]+)=(.*)$ ]] || continue
    key=${BASH_REMATCH[1]} value=${BASH_REMATCH[2]//%i/$instance}
    case $key in
      User) user=$value ;;
      Group) group=$value ;;
      EnvironmentFile) envfile=$value ;;
      WorkingDirectory) dir=$value ;;
      ExecStart) exec=$value ;;
      UMask) umask=$value ;;
      ProtectSystem) [ "$value" != strict ] || strict=1 ;;
      ReadWritePaths) read -r -a writable <<<"$value" ;;
      PrivateTmp) [ "$value" != yes ] || private=1 ;;
      ProtectHome) [ "$value" != yes ] || home=1 ;;
    esac
  done <"$root$file"
  [ -n "$exec" ] && [ -n "$user" ] && [ -n "$dir" ] || fail "$file lacks ExecStart, User or WorkingDirectory"
  local environment=(PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin USER="$user"
    LOGNAME="$user" HOME="$(in_root getent passwd "$user" | cut -d: -f6)"
    SHELL="$(in_root getent passwd "$user" | cut -d: -f7)")
  declare -A variables=()
  if [ -n "$envfile" ]; then
    [ -f "$root$envfile" ] || fail "$file: its EnvironmentFile $envfile is missing"
    while IFS= read -r line; do
      [[ $line =~ ^[[:space:]]*([A-Za-z_][A-Za-z0-9_]*)=(.*)$ ]] || continue
      variables[${BASH_REMATCH[1]}]=${BASH_REMATCH[2]}
      environment+=("${BASH_REMATCH[1]}=${BASH_REMATCH[2]}")
    done <"$root$envfile"
  fi
  local words=() word command=() split
  read -r -a words <<<"$exec"
  for word in "${words[@]}"; do
    if [[ $word =~ ^\$([A-Za-z_][A-Za-z0-9_]*)$ ]]; then
      read -r -a split <<<"${variables[${BASH_REMATCH[1]}]:-}"
      command+=("${split[@]}")
    elif [[ $word =~ ^\$\{([A-Za-z_][A-Za-z0-9_]*)\}$ ]]; then
      command+=("${variables[${BASH_REMATCH[1]}]:-}")
    else
      command+=("$word")
    fi
  done
  local mounts=""
  for value in "${writable[@]}"; do mounts+="mount --bind '$root$value' '$root$value'; "; done
  # strict: every mount read-only (here the copy, its /run and /tmp) but /dev, /proc and /sys.
  [ "$strict" = 0 ] || mounts+="mount -o remount,bind,ro '$root'; mount -o remount,bind,ro '$root/run'; mount -o remount,bind,ro '$root/tmp'; "
  [ "$private" = 0 ] || mounts+="mount -t tmpfs tmpfs '$root/tmp'; "
  [ "$home" = 0 ] || mounts+="mount -t tmpfs -o ro tmpfs '$root/home'; mount -t tmpfs -o ro tmpfs '$root/root'; "
  setsid unshare --mount --propagation private bash -c "set -e; $mounts umask $umask; exec \"\$@\"" \
    unit chroot "$root" setpriv --reuid="$user" --regid="${group:-$user}" --init-groups \
    --no-new-privs env -i -C "$dir" "${environment[@]}" "${command[@]}" >"$log" 2>&1 &
  unit_pid=$!
}
