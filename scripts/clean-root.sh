# Sourced by scripts/clean-root-test and bench/disc_bench.sh: clean Debian roots made with debootstrap
# (minbase) that hold only what a plain desktop has and no Qt, kept in a cache between runs, and the
# mounts the disc's programs need inside one. Needs root (debootstrap, chroot, mount).
#
#   root_ensure SUITE        sets ROOT to the suite's root, building it when the cache has none; the
#                            cache (${XDG_CACHE_HOME:-~/.cache}/tavorin-roots) keeps one root per suite,
#                            named after the suite, the package list and the mirror
#   root_enter ROOT SCRATCH  enters a view of ROOT of this run's own (ENTERED, an overlay in the empty
#                            folder SCRATCH), with proc, /dev, a fresh /dev/shm and ROOT_TMP (in
#                            SCRATCH) as /tmp, the host's X sockets in it
#   root_leave               undoes every mount root_enter made; safe to call twice (an EXIT trap)
#   in_root CMD...           runs CMD inside the entered root as a plain session would: its own HOME
#                            (/tmp/home), no session bus, the environment given as NAME=VALUE first,
#                            for two minutes at most; root_cmd sets ROOT_CMD to that command (no time
#                            limit) instead of running it

# What a plain desktop has that a minbase root lacks: the X client libraries, fontconfig and a font,
# the GL and EGL dispatchers with a driver, harfbuzz, the session libraries and the keyboard maps.
ROOT_PACKAGES=(libx11-6 libx11-xcb1 libxcb1 libice6 libsm6 libfontconfig1 libfreetype6 libharfbuzz0b
               fonts-dejavu-core libgl1 libegl1 libopengl0 libgles2 libgl1-mesa-dri xkb-data
               libcom-err2 libgpg-error0 libgmp10 libexpat1 zlib1g)

root_cache() { echo "${XDG_CACHE_HOME:-$HOME/.cache}/tavorin-roots"; }

# Removes a root folder, never while anything is mounted below it (a bound /dev or /tmp would go too).
root_remove() {
  local dir
  dir=$(realpath -m "$1")
  if awk -v d="$dir/" 'index($2 "/", d) == 1 {found = 1} END {exit !found}' /proc/self/mounts; then
    echo "not removing $dir: something is still mounted below it" >&2
    return 1
  fi
  rm -rf "$dir"
}

# The Debian mirror of the machine's own apt sources (TAVORIN_ROOT_MIRROR overrides it).
root_mirror() {
  if [ -n "${TAVORIN_ROOT_MIRROR:-}" ]; then echo "$TAVORIN_ROOT_MIRROR"; return; fi
  local uris
  uris=$(
    awk '/^URIs:/ {for (i = 2; i <= NF; i++) print $i}' /etc/apt/sources.list.d/*.sources 2>/dev/null
    awk '$1 == "deb" {for (i = 2; i <= NF; i++) if ($i !~ /^\[/ && $i !~ /\]$/ && $i !~ /=/) {print $i; break}}' \
      /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null
    true
  )
  uris=$(grep -v -e security -e '^$' <<<"$uris" || true)
  echo "${uris%%$'\n'*}" | grep . || echo "http://deb.debian.org/debian"
}

root_ensure() {
  local suite=$1 mirror key dir new
  mirror=$(root_mirror)
  key=$(printf '%s\n' "$suite" "$mirror" "${ROOT_PACKAGES[@]}" | sha256sum | cut -c1-12)
  dir="$(root_cache)/$suite-$key"
  ROOT=$dir
  [ -f "$dir/.complete" ] && return 0
  command -v debootstrap >/dev/null || { echo "debootstrap is not installed (scripts/install-deps)" >&2; return 1; }
  mkdir -p "$(root_cache)"
  new=$(mktemp -d "$(root_cache)/.$suite-new-XXXXXX")
  chmod 755 "$new"
  echo "building a clean $suite root from $mirror (once; cached in $(root_cache))"
  if ! timeout 300 debootstrap --variant=minbase "$suite" "$new" "$mirror" >"$new.log" 2>&1; then
    echo "debootstrap $suite failed:" >&2; tail -n 20 "$new.log" >&2
    root_remove "$new"; rm -f "$new.log"; return 1
  fi
  mount -t proc proc "$new/proc"
  if ! timeout 300 chroot "$new" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive \
      sh -c "apt-get install -y -q --no-install-recommends $(printf '%s ' "${ROOT_PACKAGES[@]}") && apt-get clean" \
      >>"$new.log" 2>&1; then
    umount "$new/proc"
    echo "the desktop packages did not install in the $suite root:" >&2; tail -n 20 "$new.log" >&2
    root_remove "$new"; rm -f "$new.log"; return 1
  fi
  umount "$new/proc"
  rm -f "$new.log"
  touch "$new/.complete"
  # Roots of other package lists or mirrors for the suite are stale.
  local old
  for old in "$(root_cache)/$suite"-*; do
    [ "$old" = "$dir" ] || [ ! -d "$old" ] || root_remove "$old" || true
  done
  if [ -f "$dir/.complete" ]; then
    root_remove "$new" # another run built it meanwhile
  else
    [ ! -e "$dir" ] || root_remove "$dir" || return 1
    mv "$new" "$dir"
  fi
}

ROOT_MOUNTS=()
root_mount() {
  mount "$@" && ROOT_MOUNTS+=("${!#}")
}

root_enter() {
  local root scratch=$2
  root=$(realpath "$1")
  # The run's own view of the root: the cached root stays as it was, and runs side by side (several
  # developers on one machine) see nothing of each other.
  mkdir -p "$scratch/upper" "$scratch/work" "$scratch/root" "$scratch/tmp"
  chmod 1777 "$scratch/tmp"
  root_mount -t overlay overlay -o "lowerdir=$root,upperdir=$scratch/upper,workdir=$scratch/work" \
    "$scratch/root" || return 1
  ENTERED=$scratch/root
  ROOT_TMP=$scratch/tmp
  root_mount -t proc proc "$ENTERED/proc"
  root_mount --rbind /dev "$ENTERED/dev"
  mount --make-rslave "$ENTERED/dev"
  root_mount -t tmpfs -o mode=1777 tmpfs "$ENTERED/dev/shm"
  root_mount --bind "$ROOT_TMP" "$ENTERED/tmp"
  mkdir -p "$ROOT_TMP/.X11-unix" "$ROOT_TMP/home/.runtime"
  chmod 700 "$ROOT_TMP/home/.runtime"
  [ -d /tmp/.X11-unix ] && root_mount --bind /tmp/.X11-unix "$ENTERED/tmp/.X11-unix"
  return 0
}

root_leave() {
  local i
  for ((i = ${#ROOT_MOUNTS[@]} - 1; i >= 0; i--)); do
    umount -R "${ROOT_MOUNTS[$i]}" 2>/dev/null || umount -R -l "${ROOT_MOUNTS[$i]}" 2>/dev/null || true
  done
  ROOT_MOUNTS=()
}

# Sets ROOT_CMD to the command that runs what follows in the entered root (so that a caller can
# start it in the background and have its process id).
root_cmd() {
  local vars=()
  while [ $# -gt 0 ] && [[ $1 == *=* ]]; do vars+=("$1"); shift; done
  ROOT_CMD=(chroot "$ENTERED" env -i PATH=/usr/bin:/bin HOME=/tmp/home LANG=C.UTF-8 TMPDIR=/tmp
            XDG_CONFIG_HOME=/tmp/home/.config XDG_DATA_HOME=/tmp/home/.local/share
            XDG_RUNTIME_DIR=/tmp/home/.runtime TAVORIN_MACHINE_REGISTRY=/tmp/home/.machine-registry
            DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent "${vars[@]}" "$@")
}
in_root() {
  root_cmd "$@"
  timeout 120 "${ROOT_CMD[@]}"
}
