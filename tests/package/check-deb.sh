#!/usr/bin/env bash
# Checks the Debian package that `cpack -G DEB` wrote into a release build: its name, its files
# and nothing else, a Depends line computed from the binary, the manual page as man shows it
# (every command and option of --help in it), and the completions as bash and fish offer them,
# all run from the package's own files.
#
#   tests/package/check-deb.sh [BUILD_FOLDER]     (default build-release)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build-release}

status=0
fail() {
    echo "check-deb: FAILED: $*" >&2
    status=1
}

debs=("$build"/obrinex_*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
    echo "check-deb: expected one obrinex_*.deb in $build, found: ${debs[*]}" >&2
    exit 1
fi
deb=${debs[0]}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dpkg-deb -x "$deb" "$work/root"
obrinex=$work/root/usr/bin/obrinex

# The name: obrinex_VERSION_ARCH.deb, with the version the program reports.
version=$("$obrinex" --version | awk '{print $2}')
expected_name=obrinex_${version}_$(dpkg --print-architecture).deb
[ "$(basename "$deb")" = "$expected_name" ] || fail "the package is $(basename "$deb"), not $expected_name"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "Version is not $version"

# The files, and no others.
expected_files="./usr/bin/obrinex
./usr/share/bash-completion/completions/obrinex
./usr/share/fish/vendor_completions.d/obrinex.fish
./usr/share/locale/cs/LC_MESSAGES/obrinex.mo
./usr/share/locale/de/LC_MESSAGES/obrinex.mo
./usr/share/locale/fr/LC_MESSAGES/obrinex.mo
./usr/share/man/cs/man1/obrinex.1.gz
./usr/share/man/de/man1/obrinex.1.gz
./usr/share/man/fr/man1/obrinex.1.gz
./usr/share/man/man1/obrinex.1.gz
./usr/share/zsh/vendor-completions/_obrinex"
files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sort)
[ "$files" = "$expected_files" ] || fail "the package holds:
$files
instead of:
$expected_files"

# The player's language, chosen from the environment whether or not the locale is generated (a
# fresh Debian 12 has C.UTF-8 only): the German help, and the German manual page where man looks
# for it under a German locale.
if ! locale -a 2>/dev/null | grep -qi '^de_DE'; then
    echo "check-deb: no German locale generated here, as on a fresh Debian 12"
fi
help_de=$(env -u LANGUAGE -u LC_ALL -u LC_MESSAGES LANG=de_DE.UTF-8 "$obrinex" --help)
grep -q '^Aufruf: obrinex' <<<"$help_de" && grep -q '^Befehle:' <<<"$help_de" ||
    fail "LANG=de_DE.UTF-8 obrinex --help is not German: $(head -3 <<<"$help_de")"
for language in de cs fr; do
    localized=$(LC_ALL=C.UTF-8 MANWIDTH=100 MANPATH="$work/root/usr/share/man" man --warnings=w -L "$language" obrinex 2>"$work/man-warnings" |
        col -b)
    [ ! -s "$work/man-warnings" ] || fail "man -L $language warns: $(cat "$work/man-warnings")"
    case $language in
    de) section=BESCHREIBUNG ;;
    cs) section=POPIS ;;
    fr) section=COMMANDES ;;
    esac
    grep -qx "$section" <<<"$localized" || fail "man -L $language obrinex shows no section $section"
done
grep -q 'Die Klänge des Pakets installieren' <<<"$(LC_ALL=C.UTF-8 MANWIDTH=300 MANPATH="$work/root/usr/share/man" man -L de obrinex 2>/dev/null)" ||
    fail "the German manual page lacks the German help of install --sounds"

# Depends is computed by dpkg-shlibdeps from what the binary links: at least the C library.
depends=$(dpkg-deb -f "$deb" Depends)
[[ $depends == *"libc6 (>= "* ]] || fail "Depends lacks a versioned libc6: '$depends'"

# The manual page renders without a warning, has its sections, every command of --help and
# every option of each command's --help.
page=$work/root/usr/share/man/man1/obrinex.1.gz
manual=$(MANWIDTH=100 man --warnings=w -l "$page" 2>"$work/man-warnings" | col -b)
[ ! -s "$work/man-warnings" ] || fail "man -l warns: $(cat "$work/man-warnings")"
for section in NAME SYNOPSIS DESCRIPTION OPTIONS COMMANDS "EXIT STATUS" ENVIRONMENT FILES EXAMPLES "SEE ALSO"; do
    grep -qx "$section" <<<"$manual" || fail "the manual page has no section $section"
done
grep -q 'carchanger\\obrinex\\ledger.txt' <<<"$manual" || fail "the manual page does not name the ledger's file"
commands=$("$obrinex" --help | awk '/^Subcommands:/ {on = 1; next} on && /^  [a-z]/ {print $1}')
[ -n "$commands" ] || fail "no commands found in obrinex --help"
for command in $commands; do
    grep -qE "^   $command\$" <<<"$manual" || fail "the manual page has no command $command"
    for option in $("$obrinex" "$command" --help | grep -oE '^  (-[a-z], )?--[a-z-]+' | grep -oE -- '--[a-z-]+'); do
        grep -qE -- "^ +(-[a-z], )?$option( |\$)" <<<"$manual" || fail "the manual page lacks $command $option"
    done
done

# bash: the completion function run as bash runs it for the line given (the cursor at its
# end); prints the candidates, one a line. The package's obrinex is the one on the PATH.
mkdir "$work/here" "$work/here/racer"
touch "$work/here/racer.zip" "$work/here/racer.tar.zst" "$work/here/notes.txt"
bash_candidates() {
    (cd "$work/here" && PATH="$work/root/usr/bin:$PATH" bash -c '
        source /usr/share/bash-completion/bash_completion
        source "$1"
        COMP_LINE=$2
        COMP_POINT=${#COMP_LINE}
        read -ra COMP_WORDS <<<"$COMP_LINE"
        [[ $COMP_LINE == *" " ]] && COMP_WORDS+=("")
        COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
        _obrinex obrinex "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
        printf "%s\n" "${COMPREPLY[@]}" | sort' _ \
        "$work/root/usr/share/bash-completion/completions/obrinex" "$1")
}
car_rows() { # LANG: the car rows as bash offers them, "ROW  NAME", from the JSON catalogue
    "$obrinex" cars --lang "$1" --json |
        python3 -c 'import json, sys
for car in json.load(sys.stdin)["cars"]:
    if car["isCar"]:
        print(car["row"], car["text"].strip(), sep="  ")' | sort
}
nl=$'\n'
languages="cesky${nl}deutsch${nl}english${nl}francais"
# A line, and the candidates it must have: exactly these (=), or these among others (+).
cases=(
    "obrinex ins|+|install"
    "obrinex cars --lang |=|$languages"
    "obrinex install racer --lang=|=|$languages"
    "obrinex install racer --car 2 --lang |=|$languages"
    "obrinex install racer --car |=|$(car_rows deutsch)"
    "obrinex restore --lang english --car |=|$(car_rows english)"
    "obrinex install racer --car 20|=|$(car_rows deutsch | grep '^20')"
    "obrinex install racer --car 5 --car 123|=|123"
    "obrinex install racer --car 0|=|"
    "obrinex install --d|=|--dry-run"
    "obrinex inspect |=|racer${nl}racer.tar.zst${nl}racer.zip"
    "obrinex install racer --game |=|racer"
    "obrinex install racer --car blackd|=|BlackDragon"
    "obrinex install racer --car bolt|+|'Bolt Ace Coupe (red)'${nl}'Bolt Ace Forder (darkblue)'"
    "obrinex restore --car 'bolt|+|'Bolt Ace Coupe (red)'"
)
for case in "${cases[@]}"; do
    line=${case%%|*}
    rest=${case#*|}
    how=${rest%%|*}
    want=${rest#*|}
    got=$(bash_candidates "$line")
    if [ "$how" = "=" ]; then
        [ "$got" = "$want" ] || fail "bash completes '$line' to:
$(head -5 <<<"$got")
not:
$(head -5 <<<"$want")"
    else
        [ -z "$(comm -13 <(echo "$got") <(echo "$want"))" ] || fail "bash's completion of '$line' lacks $want"
    fi
done
# The names in the player's language, whether or not its locale is generated.
got=$(LANG=fr_FR.UTF-8 bash_candidates "obrinex install racer --car bolt")
grep -qx "'Bolt Ace Coupe (bleu foncé)'" <<<"$got" ||
    fail "bash under LANG=fr_FR.UTF-8 does not complete the French names: $(head -3 <<<"$got")"

# fish: the same completions through fish's own completion engine, where fish is installed.
if command -v fish >/dev/null; then
    fish_candidates() {
        (cd "$work/here" && PATH="$work/root/usr/bin:$PATH" fish -c 'source $argv[1]; complete -C $argv[2]' \
            "$work/root/usr/share/fish/vendor_completions.d/obrinex.fish" "$1")
    }
    grep -qx $'install\t.*' <<<"$(fish_candidates "obrinex ins")" || fail "fish does not complete 'obrinex ins'"
    [ "$(fish_candidates "obrinex cars --lang " | cut -f1 | sort)" = "$languages" ] ||
        fail "fish does not complete --lang to the languages"
    [ "$(fish_candidates "obrinex install racer --car 5" | head -1)" = "5	$(car_rows deutsch | grep '^5  ' | cut -c4-)" ] ||
        fail "fish does not offer row 5 with its name"
    LANG=cs_CZ.UTF-8 fish_candidates "obrinex install racer --car Bolt" | cut -f1 | grep -qx 'Bolt Ace Coupe (cervené)' ||
        fail "fish under LANG=cs_CZ.UTF-8 does not complete the Czech names"
    [ "$(fish_candidates "obrinex inspect " | LC_ALL=C sort)" = "racer.tar.zst${nl}racer.zip${nl}racer/" ] ||
        fail "fish does not offer folders and archives for PACKAGE: $(fish_candidates "obrinex inspect " | tr "\n" " ")"
fi
# zsh: the completion function at least parses.
if command -v zsh >/dev/null; then
    zsh -n "$work/root/usr/share/zsh/vendor-completions/_obrinex" || fail "zsh cannot parse _obrinex"
fi

if [ $status -eq 0 ]; then
    echo "check-deb: $(basename "$deb") passed"
fi
exit $status
