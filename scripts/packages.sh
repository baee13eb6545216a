# The Debian packages that the scripts need, in one place; sourced by scripts/test and scripts/run.
# A fresh Debian 12 (a minimal one with only git) has none of them.

# What configuring and building the dev preset needs (obrinex-script, obrinex with its compiled
# catalogues, the unit tests).
build_packages=(cmake g++ make pkg-config python3 libgtest-dev libcli11-dev nlohmann-json3-dev libxxhash-dev
                libarchive-dev zlib1g-dev libbz2-dev liblzma-dev libzstd-dev gettext)

# What the window under Wine needs on top of that: the 64-bit cross build and Wine.
wine_packages=(g++-mingw-w64-x86-64-posix binutils-mingw-w64 wine wine64)

# What every suite of scripts/test needs on top of those: the fuzz build, the 32-bit build, the virtual
# display and its screenshots, the Debian package and its manual page, the shells of the completions,
# the tools that make and check archives, the locale sources and character maps from which the
# Czech window test builds its locale, and /usr/bin/time, which tells a process's peak memory.
test_packages=("${build_packages[@]}" "${wine_packages[@]}" clang libclang-rt-14-dev g++-mingw-w64-i686-posix
               xvfb xdotool imagemagick dpkg-dev man-db groff-base bash-completion zsh fish
               zip zstd xz-utils bzip2 unzip 7zip strace locales time)

# Prints the packages of the given names that are not installed, one a line. (Callers split the
# words rather than read a process substitution, which needs /dev/fd and so /proc in a chroot.)
missing_packages() {
    local package
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || echo "$package"
    done
}

# Installs the missing ones among the given packages as root; otherwise names them and fails.
install_packages() {
    local missing
    missing=($(missing_packages "$@"))
    ((${#missing[@]} == 0)) && return 0
    if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null; then
        echo "== installing ${missing[*]}"
        apt-get update -qq &&
            DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
    else
        echo "Please install: sudo apt-get install ${missing[*]}" >&2
        return 1
    fi
}
