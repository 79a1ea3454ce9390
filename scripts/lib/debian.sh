# Sourced by the scripts: the Debian releases ombrel builds on, the packages each set of work
# needs there, and installing what is missing. Not a command of its own.

# The releases the scripts know, by codename and number.
release_number() { # codename: prints 12 or 13, fails for any other release
    case "$1" in
    bookworm) echo 12 ;;
    trixie) echo 13 ;;
    *) return 1 ;;
    esac
}
release_codename() { # number: prints bookworm or trixie
    case "$1" in
    12) echo bookworm ;;
    13) echo trixie ;;
    *) return 1 ;;
    esac
}

# This machine's release codename, or a message naming the releases that work and exit 1.
host_release() {
    local id="" codename="" name="this system"
    if [ -r /etc/os-release ]; then
        # shellcheck disable=SC1091
        id="$(. /etc/os-release && echo "${ID:-}")"
        codename="$(. /etc/os-release && echo "${VERSION_CODENAME:-}")"
        name="$(. /etc/os-release && echo "${PRETTY_NAME:-$name}")"
    fi
    if [ "$id" != debian ] || ! release_number "$codename" >/dev/null; then
        echo "ombrel's scripts work on Debian 12 (bookworm) and Debian 13 (trixie);" \
            "this machine runs $name." >&2
        echo "On another system, install CMake, a C++20 compiler and Qt 6.4 or later (Core, Gui," \
            "Widgets, Serial Port, SVG, WebEngine) and build with cmake as the README says." >&2
        return 1
    fi
    echo "$codename"
}

# The package sets. Their names are the same on Debian 12 and 13 but for two: the font with
# Arial's metrics (fonts-liberation2 on 12; on 13 that is an empty package for fonts-liberation,
# which is Liberation 2 there) and the sanitizer runtime, named for the version of the installed
# clang (see clang_runtime_package).
# What building the programs needs:
packages_build=(
    g++ cmake ninja-build pkg-config
    qt6-base-dev qt6-serialport-dev qt6-svg-dev libqt6svg6 qt6-webengine-dev libgl-dev libxcb1-dev
)
# What running them needs besides their libraries: a face with Arial's metrics and a fallback.
packages_run=(fonts-dejavu-core)
case "$(. /etc/os-release 2>/dev/null && echo "${VERSION_CODENAME:-}")" in
bookworm) packages_run+=(fonts-liberation2) ;;
*) packages_run+=(fonts-liberation) ;;
esac
# What showing them needs where there is no display: a virtual X server, keys and pictures.
packages_virtual_display=(xvfb xauth xdotool imagemagick x11-utils)
# What making the Debian package needs: the icon's PNG sizes, dpkg's build flags and shlibdeps.
packages_package=(librsvg2-bin dpkg-dev file)
# What the test suite needs on top: clang for the sanitizer build, a window manager and its
# tools, the desktop's validators, the man page reader, Debian's package checker, debootstrap
# for the clean roots and picocom, a serial terminal that locks the port it holds.
packages_test=(clang openbox wmctrl desktop-file-utils appstream man-db lintian debootstrap picocom)

# The sanitizer runtime of the installed clang: libclang-rt-14-dev on Debian 12,
# libclang-rt-19-dev on Debian 13.
clang_runtime_package() {
    local version
    version="$(clang -dumpversion 2>/dev/null)" || return 1
    echo "libclang-rt-${version%%.*}-dev"
}

# Installs those of the given packages that are missing (as root, or through sudo). With
# --no-recommends first, only what they depend on comes along.
install_packages() {
    local missing=() package sudo="" options=()
    if [ "${1:-}" = --no-recommends ]; then
        options+=(--no-install-recommends)
        shift
    fi
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
            missing+=("$package")
    done
    ((${#missing[@]})) || return 0
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    echo "installing ${missing[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${options[@]}" \
        "${missing[@]}" >/dev/null
}
