#!/usr/bin/env bash
# tests/wine/win32-platform.sh [DRIVER]: checks the Win32 platform layer on Wine. Builds the
# 64-bit Windows probe, runs it in a fresh 64-bit prefix whose 32-bit registry view holds the
# game folder record, and compares what it reads and does in a scratch folder; then builds the
# 32-bit product build and checks that its executables import system DLLs only, and that the
# wizard, Obrinex.exe, of both widths is under 1,000,000 bytes.
# DRIVER (the script driver other tests take) is not used.
#
# Build folders: OBRINEX_WIN64_BUILD_DIR and OBRINEX_WIN32_BUILD_DIR, else the presets' own
# build-win64/ and build-win32/; an existing build folder is brought up to date, not rebuilt.
# Wine's noise goes to a log that is shown only when something fails.
set -uo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
probe=obrinex-win32-probe
require_tools cmake i686-w64-mingw32-objdump x86_64-w64-mingw32-objdump

# The lines of the probe's output that start with `prefix` must be exactly `expected`.
expect_lines() {
    local name=$1 prefix=$2 expected=$3
    local actual
    actual=$(grep -E "^($prefix)" "$tmp/probe.out")
    if [[ $actual == "$expected" ]]; then
        pass "$name"
    else
        local -a difference
        mapfile -t difference < <(diff <(printf '%s\n' "$expected") <(printf '%s\n' "$actual") | grep '^[<>]')
        fail "$name (< expected, > got)" "${difference[@]}"
    fi
}

say "== 64-bit build ($win64_dir)"
if ! build win64 "$win64_dir" "$probe" obrinex-ini-compare; then
    fail "win64 build of $probe"
elif [[ -z $wine64 || -z $wineserver ]]; then
    fail "Wine is not installed (wine64 and wineserver are needed)"
else
    pass "win64 build of $probe"
    check_imports "win64 $probe" "$win64_dir/bin/$probe.exe" pei-x86-64 x86_64-w64-mingw32-objdump

    new_prefix

    # The record goes into the 32-bit view only; the 64-bit view gets a string under the
    # same name, which a probe reading the wrong view would report as type 1.
    run_wine reg add 'HKLM\Software\Kelvarion\Zarvo' /v idir /t REG_BINARY \
        /d 433a5c47616d65735c5a6172766f5c00 /reg:32 /f >>"$log" 2>&1
    added32=$?
    run_wine reg add 'HKLM\Software\Kelvarion\Zarvo' /v idir /t REG_SZ /d 'D:\Wrong\' /reg:64 /f >>"$log" 2>&1
    added64=$?
    timeout "$wine_timeout" "$wineserver" -w >>"$log" 2>&1
    if ((added32 == 0 && added64 == 0)) &&
        grep -qi '^\[Software\\\\Wow6432Node\\\\Kelvarion\\\\Zarvo\]' "$WINEPREFIX/system.reg"; then
        pass "registry record written under Wow6432Node"
    else
        fail "reg add (exit codes $added32 and $added64), or no Wow6432Node key in system.reg"
    fi

    # A scratch folder of names chosen for the listing: letter case, "_" (sorted before the
    # letters once they are folded to lower case), accented letters of Windows-1252, names
    # Windows-1252 cannot spell (listed as the program carries them: the byte 81 and the code
    # point), and dot names, which Wine shows as hidden. The folder's own name is one that
    # Windows-1252 cannot spell either, so that every path of the probe carries it.
    scratch=$tmp/scratch-ř
    mkdir -p "$scratch/Zdir" "$scratch/adir" "$scratch/.hdir" "$scratch/Řdir"
    for name in B.txt a.TXT _u.txt café.txt Été.txt éa.txt ж.txt .hidden; do
        printf 'x' >"$scratch/$name"
    done
    folder="Z:${scratch//\//\\}\\"

    # Links made on the host, as a player's or a package's own: Wine shows them as the files and
    # folders they name, without a reparse point.
    links=$tmp/links
    mkdir -p "$links/pkg" "$links/outsidedir" "$links/game/carchanger/obrinex" "$links/fresh"
    printf 'in' >"$links/pkg/inside.txt"
    printf 'out' >"$links/outside.txt"
    printf 'x' >"$links/outsidedir/x.txt"
    printf 'precious' >"$links/victim.txt"
    ln -s inside.txt "$links/pkg/in-link.txt"
    ln -s ../outside.txt "$links/pkg/out-link.txt"
    ln -s ../outsidedir "$links/pkg/outdir"
    ln -s ../../../victim.txt "$links/game/carchanger/obrinex/lock"
    ln -s ../nothing.txt "$links/fresh/dangling"
    links_folder="Z:${links//\//\\}\\"

    say "== probe"
    run_wine "$win64_dir/bin/$probe.exe" "$folder" "$links_folder" >"$tmp/probe.raw" 2>>"$log"
    status=$?
    tr -d '\r' <"$tmp/probe.raw" >"$tmp/probe.out"
    if ((status == 0)); then
        pass "probe ran"
    else
        fail "probe exited with status $status" "$(head -c 2000 "$tmp/probe.out")"
    fi

    expect_lines "executable path" 'executable ' "executable $probe.exe"

    expect_lines "registry: 32-bit view, Read access, REG_BINARY bytes unchanged" 'registry ' "$(
        cat <<'EOF'
registry open 1
registry type 3
registry size 16
registry data 433a5c47616d65735c5a6172766f5c00
registry text C:\Games\Zarvo\\x00
registry short-read none
registry missing-value none
registry all-access 1
registry missing-key none
EOF
    )"

    expect_lines "file and folder tests" 'folder is-|sub is-|w\.bin is-' "$(
        cat <<'EOF'
folder is-file 0 is-folder 1
sub is-file 0 is-folder 1
w.bin is-file 1 is-folder 0 with-slash 0
sub is-folder 1
EOF
    )"

    expect_lines "createDirectory codes" 'mkdir ' "$(
        cat <<'EOF'
mkdir sub 0
mkdir sub-again 183
mkdir missing-parent 3
EOF
    )"

    expect_lines "writeFile, copyFile and readFile" 'write |copy |read ' "$(
        cat <<'EOF'
write w.bin 0
read w.bin 0 6f6e65000d0aff
copy new 0
read sub\c.bin 0 6f6e65000d0aff
write w.bin 0
copy over 0
read sub\c.bin 0 7365636f6e64
write empty 0
read sub\e.bin 0 (empty)
write missing-folder 3
copy missing-source 2
copy missing-folder 3
copy onto-folder 5
write onto-folder 5
read folder 5
read missing 2
read nul-path 123
copy self 0
read w.bin 0 7365636f6e64
EOF
    )"

    # Whether the probe's own hidden file is hidden depends on the volume keeping the
    # attribute (Wine stores it in an extended attribute).
    hidden_line=$(grep -E '^hidden\.bin ' "$tmp/probe.out")
    hidden_entry=
    if [[ $hidden_line == "hidden.bin hidden 1 is-file 1" ]]; then
        files_count=8
    elif [[ $hidden_line == "hidden.bin hidden 0 is-file 1" ]]; then
        say "note: this volume does not keep the hidden attribute; hidden.bin is listed"
        files_count=9
        hidden_entry=$'\nfiles hidden.bin'
    else
        fail "hidden file" "${hidden_line:-no hidden.bin line}"
        files_count=8
    fi

    # The temporary files of the copies and writes must all be gone, so none is listed.
    expect_lines "listFiles: ordinary, visible, every name, case-blind order, each opened again" \
        'files |list ' "files $files_count
files _u.txt
files a.TXT
files B.txt
files caf\\xe9.txt${hidden_entry}
files w.bin
files \\x81000436.txt
files \\xe9a.txt
files \\xc9t\\xe9.txt
files opened $files_count of $files_count
list without-slash same 1"

    expect_lines "listDirectories and the listings of a sub-folder and a missing folder" \
        'folders |sub-files |missing-files ' "$(
            cat <<'EOF'
folders 4
folders adir
folders sub
folders Zdir
folders \x81000158dir
sub-files 2
sub-files c.bin
sub-files e.bin
missing-files 0
EOF
        )"

    expect_lines "links: told as links, never followed out of a folder, never written through" \
        'entry |inside |lock |dangling-|victim ' "$(
            cat <<'EOF'
entry pkg folder
entry pkg\inside.txt file
entry pkg\in-link.txt link
entry pkg\out-link.txt link
entry pkg\outdir link
entry pkg\missing missing
entry game\carchanger\obrinex\lock link
inside pkg\inside.txt 1
inside pkg\in-link.txt 1
inside pkg\out-link.txt 0
inside pkg\outdir\x.txt 0
inside pkg\missing 1
lock through-link error 681
lock dangling-link error 2
dangling-target none
lock existing-only-missing error 2
lock created held
lock existing-only held
victim precious
EOF
        )"
    if [[ -e $links/nothing.txt ]] || [[ $(cat "$links/victim.txt") != precious ]]; then
        fail "a lock that is a link changed the file it names, or made the one a dangling link names"
    else
        pass "the files that links name are as they were"
    fi

    # The folders of new, renamed and removed files are flushed (Wine syncs the folder).
    expect_lines "folders flushed after writes, moves and removals" 'flush ' "$(
        cat <<'EOF'
flush write 0
flush move 0
flush remove 0
flush folders 0
flush missing 2
EOF
    )"

    if ((failed > 0)); then
        say "---- probe output ----"
        cat "$tmp/probe.out"
    fi

    say "== the readme's INI reader against the system's profile reader"
    mkdir -p "$tmp/ini"
    cp "$repo/tests/data/ini/readme-cases.ini" "$repo/tests/data/ini/readme-cases.queries" "$tmp/ini/"
    ini_folder="Z:${tmp//\//\\}\\ini\\"
    if run_wine "$win64_dir/bin/obrinex-ini-compare.exe" "${ini_folder}readme-cases.ini" \
        "${ini_folder}readme-cases.queries" >"$tmp/ini.raw" 2>>"$log"; then
        pass "$(grep -c '^same ' "$tmp/ini.raw") readme cases read alike"
    else
        fail "the two INI readers differ" "$(tr -d '\r' <"$tmp/ini.raw" | grep -v '^same ')"
    fi
fi

# --- the 32-bit product build ---------------------------------------------------------

say "== 32-bit build ($win32_dir)"
if build win32 "$win32_dir" "$probe" obrinex-ini-compare; then
    pass "win32 build of $probe"
    check_imports "win32 $probe" "$win32_dir/bin/$probe.exe" pei-i386 i686-w64-mingw32-objdump
else
    fail "win32 build of $probe"
fi

say "== the wizard of both widths: one small exe with system DLLs only"
for width in 32 64; do
    if [[ $width == 32 ]]; then
        dir=$win32_dir format=pei-i386 objdump=i686-w64-mingw32-objdump
    else
        dir=$win64_dir format=pei-x86-64 objdump=x86_64-w64-mingw32-objdump
    fi
    if build "win$width" "$dir" Obrinex; then
        check_imports "win$width Obrinex.exe" "$dir/bin/Obrinex.exe" "$format" "$objdump"
        check_size "win$width Obrinex.exe" "$dir/bin/Obrinex.exe" 1000000
    else
        fail "win$width build of Obrinex"
    fi
done

say "$passed passed, $failed failed"
((failed == 0))
