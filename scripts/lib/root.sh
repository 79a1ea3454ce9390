# Sourced by the scripts that try ombrel in a fresh Debian root (install-test, test-debian13):
# making the root with debootstrap from this machine's apt configuration, mounting what programs
# in it need, and taking it all down again. Needs root. Not a command of its own.
#
# Nothing here names a host: the addresses come from this machine's apt configuration or not at
# all. The packages downloaded are kept between runs in $OMBREL_ROOT_CACHE
# (/var/cache/ombrel-roots unless set), one folder per release; delete it at will.

root_cache="${OMBREL_ROOT_CACHE:-/var/cache/ombrel-roots}"

apt_uri() { # suite: prints the first URI that apt takes this suite's packages from
    local suite="$1" uri=""
    # deb822 files: stanzas separated by blank lines, fields in any order, comments skipped.
    local file
    for file in /etc/apt/sources.list.d/*.sources; do
        [ -e "$file" ] || continue
        uri="$(awk -v suite="$suite" '
            function check() {
                if (types ~ /(^| )deb( |$)/ && enabled != "no" && uri != "" &&
                    (" " suites " ") ~ (" " suite " ")) { print uri; found = 1; exit }
                types = ""; uri = ""; suites = ""; enabled = ""
            }
            /^[[:space:]]*#/ { next }
            /^[[:space:]]*$/ { check(); next }
            tolower($1) == "types:" { types = $0; sub(/^[^:]*:[[:space:]]*/, "", types) }
            tolower($1) == "uris:" { uri = $2 }
            tolower($1) == "suites:" { suites = $0; sub(/^[^:]*:[[:space:]]*/, "", suites) }
            tolower($1) == "enabled:" { enabled = tolower($2) }
            END { if (!found) check() }
            ' "$file" 2>/dev/null || true)"
        [ -n "$uri" ] && break
    done
    # One-line files: deb [options] URI SUITE COMPONENTS...
    if [ -z "$uri" ]; then
        uri="$(cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
            sed -E 's/\[[^]]*\][[:space:]]*//' |
            awk -v suite="$suite" '$1 == "deb" && $3 == suite { print $2; exit }' || true)"
    fi
    echo "$uri"
}

# The source of a release's packages: the one this machine's apt names for that release, else the
# one it takes its own release from (a Debian mirror carries every release). With "-security"
# as the second argument, the same for the security updates.
release_uri() { # codename [-security]
    local suite="$1" part="${2:-}" host uri
    uri="$(apt_uri "$suite$part")"
    if [ -z "$uri" ]; then
        host="$(. /etc/os-release && echo "${VERSION_CODENAME:-}")"
        [ -n "$host" ] && uri="$(apt_uri "$host$part")"
    fi
    echo "$uri"
}

# Makes a minimal root of the release in the folder, with apt set up for the release and its
# updates. Prints nothing; the log goes to the file. Fails with the log's end.
root_create() { # codename folder logfile
    local suite="$1" root="$2" log="$3" mirror security
    mirror="$(release_uri "$suite")"
    if [ -z "$mirror" ]; then
        echo "no Debian source in this machine's apt configuration (/etc/apt/sources.list," \
            "/etc/apt/sources.list.d/*.list or *.sources)" >&2
        return 1
    fi
    security="$(release_uri "$suite" -security)"
    mkdir -p "$root_cache/$suite/debootstrap" "$root_cache/$suite/apt"
    if ! debootstrap --variant=minbase --cache-dir="$root_cache/$suite/debootstrap" "$suite" \
        "$root" "$mirror" >"$log" 2>&1; then
        tail -20 "$log" >&2
        return 1
    fi
    {
        echo "deb $mirror $suite main"
        echo "deb $mirror $suite-updates main"
        [ -n "$security" ] && echo "deb $security $suite-security main"
    } >"$root/etc/apt/sources.list"
    # Snapshot mirrors carry old Release files; follow this machine's apt there.
    if [[ "$(apt-config dump)" == *$'\nAcquire::Check-Valid-Until "false";'* ]]; then
        echo 'Acquire::Check-Valid-Until "false";' >"$root/etc/apt/apt.conf.d/99valid-until"
    fi
}

# Puts each .deb of one folder into another that lacks it: a hard link where both are on one
# file system, a copy otherwise.
copy_debs() { # from to
    local deb
    for deb in "$1"/*.deb; do
        [ -e "$deb" ] && [ ! -e "$2/${deb##*/}" ] || continue
        ln "$deb" "$2/" 2>/dev/null || cp "$deb" "$2/"
    done
}

# apt-get in the root, with the packages downloaded before taken from the cache and those it
# downloads now kept there.
root_apt_get() { # folder apt-get-arguments...
    local root="$1" suite archives status=0
    shift
    suite="$(. "$root/etc/os-release" && echo "$VERSION_CODENAME")"
    archives="$root/var/cache/apt/archives"
    mkdir -p "$archives" "$root_cache/$suite/apt"
    copy_debs "$root_cache/$suite/apt" "$archives"
    DEBIAN_FRONTEND=noninteractive chroot "$root" apt-get "$@" || status=$?
    copy_debs "$archives" "$root_cache/$suite/apt"
    return "$status"
}

# What programs in the root need: /proc, pseudo-terminals of its own (for the simulated unit's
# line) and shared memory (for the web engine). Nothing of this machine's files is mounted.
root_mount() { # folder
    local root="$1"
    mount -t proc proc "$root/proc"
    mkdir -p "$root/dev/pts" "$root/dev/shm"
    mount -t devpts devpts "$root/dev/pts" -o newinstance,ptmxmode=0666
    ln -sf pts/ptmx "$root/dev/ptmx"
    mount -t tmpfs -o mode=1777,size=512m tmpfs "$root/dev/shm"
}

# Ends whatever still runs inside the root and unmounts all that is mounted in it. Succeeds when
# nothing is mounted there any more.
root_unmount() { # folder
    local root="$1" proc mounted
    [ -d "$root" ] || return 0
    for proc in /proc/[0-9]*; do
        [ "$(readlink "$proc/root" 2>/dev/null)" = "$root" ] && kill -9 "${proc#/proc/}" 2>/dev/null
    done
    sleep 0.2
    # Deepest first.
    while read -r mounted; do
        umount "$mounted" 2>/dev/null || umount -l "$mounted" 2>/dev/null || true
    done < <(awk -v root="$root/" 'index($2 "/", root) == 1 { print $2 }' /proc/self/mounts | sort -r)
    ! awk -v root="$root/" 'index($2 "/", root) == 1 { found = 1 } END { exit !found }' \
        /proc/self/mounts
}

# Removes the root's folder, but never while anything is mounted inside it.
root_remove() { # folder
    root_unmount "$1" && rm -rf "$1"
}
