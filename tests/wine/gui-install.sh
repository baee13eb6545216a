#!/usr/bin/env bash
# tests/wine/gui-install.sh DRIVER: a whole installation through the real window of
# Obrinex.exe under wine64 on a virtual X display, driven by the keyboard alone, at 96 and at
# 144 dots per inch.
#
# One fresh 64-bit prefix whose registry names a copy of the demo game folder (written with
# `wine reg add ... /reg:32`, as the game's 32-bit installer leaves it); the 64-bit exe in a copy
# of the demo package. The program writes its layout report (OBRINEX_LAYOUT_REPORT) and the test
# reads from it the active page, the focused control, the fields' texts and every label's
# rectangle against the ink of its caption. Runs:
#
#   install   English, next, next, the game folder from the registry, a car chosen in the
#             drop-down with the arrow keys, a look at the multi-selection page (Space marks and
#             unmarks a row), Finish, the page "Advanced" with the sounds checked, Finish, the
#             page "Fertig", exit. The game folder must then equal, file for file and byte for
#             byte, the one that obrinex-script (DRIVER) leaves after the same choices.
#             On the page "Waehlen" before the car is chosen, the stock cars dialog opened (no car
#             installed yet, the main window disabled meanwhile) and closed with Escape.
#   stockcars the stock cars dialog over that installation: the row marked with Space, the
#             dialog closed, every language walked through, the dialog opened again, the row
#             marked and put back with Enter, the box that says what was done closed. The game's
#             files must then be the stock folder's, and the whole folder the one that `obrinex
#             restore --car 1` leaves the driver's twin (log and ledger included, times aside).
#   browser   the folder browser opened with the keyboard, a folder opened in it and confirmed,
#             then opened again and left with Escape; the variant dialog opened by a click on a
#             long car name and closed with Enter.
#   shared    a second package (the demo car renamed, its body map repainted) over row 2, with
#             the demo car on row 1 (installed by obrinex): Finish asks in one warning box about
#             the map that row 1's car uses; Escape (No) leaves the game folder byte for byte and
#             the wizard on its page with the car still chosen, Enter (Yes) installs, and the
#             folder is then the one that obrinex install leaves for the same choices.
#   escape    the exit question answered with Escape (No), then with Enter (Yes).
#   fehler    a package without setup.ini: the page "Fehler", whose exit button ends the program.
#   czech     on a Wine whose code page is the Czech 1250, at 96 and 144 dots per inch: a Czech
#             package written in 1250 ("Tatra 603 červená", a readme with háček letters, a map
#             "červená.bmp") started from a folder and into a game folder that Windows-1252 cannot
#             spell; the introduction page shows the car and the readme as written, the map is
#             installed, and the game folder equals the one the driver leaves under
#             `codepage 1250` (the log row holding the descriptor's 1250 bytes).
#
# Along the way: the Tab and Shift+Tab order of each page, the screenshots of every page and
# every dialog (in OBRINEX_SCREENSHOTS, default build/screenshots/; shared-box-DPI.png is the
# warning box of the run "shared": the demo car on row 1 named with its stock car and its map
# maps\roadster_body.bmp, and the Yes and No buttons), and the layout check
# (tests/wine/layout-check.py) over the reports of all runs, in all four languages. Exit status
# 77 (skipped) when Xvfb, xdotool or ImageMagick is missing.
set -uo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
driver=${1:-$repo/build/bin/obrinex-script}
cli=$(dirname "$driver")/obrinex
title="Obrinex v1.3a by Kemlo"
stock_cars_title="Originalautos zurückholen"
stock_cars_list="Diese Originalautos hat Obrinex ersetzt. Markieren Sie die, die Sie zurückhaben möchten:"
stock_cars_none="Obrinex hat in diesen Ordner kein Auto installiert."
shots=${OBRINEX_SCREENSHOTS:-$repo/build/screenshots}
source "$(dirname "${BASH_SOURCE[0]}")/display.sh"
require_tools cmake python3
if [[ -z $wine64 || -z $wineserver ]]; then
    fail "Wine is not installed (wine64 and wineserver are needed)"
    say "$passed passed, $failed failed"
    exit 1
fi
if [[ ! -x $driver || ! -x $cli ]]; then
    fail "the driver $driver or the command line $cli is not built"
    say "$passed passed, $failed failed"
    exit 1
fi

# --- helpers --------------------------------------------------------------------------------

# The Windows name of a host path in the prefix (its drive Z: is the host's root).
winpath() { printf 'Z:%s' "${1//\//\\}"; }

# The last block of the run's report: its page, its focus, a field's text.
last_block() { awk '/^page\t/ { block = "" } { block = block $0 "\n" } END { printf "%s", block }' "$report"; }
page_now() { last_block | awk -F'\t' '$1 == "page" { print $2 }'; }
focus_now() { last_block | awk -F'\t' '$1 == "page" { print $4 }'; }
field() { last_block | awk -F'\t' -v form="${1%%.*}" -v name="${1#*.}" '$1 == "field" && $2 == form && $3 == name { print $4 }'; }
checked() { last_block | awk -F'\t' -v name="$1" '$1 == "control" && $3 == name { print $13 }'; }

key() {
    xdotool key "$@" >>"$log" 2>&1
    sleep 0.5
}

# The stock cars dialog in the report: its line over the list, its rows, and how many visible
# windows have a title.
form4_label() { last_block | awk -F'\t' '$1 == "control" && $2 == "Form4" && $3 == "Label1" { print $14 }'; }
form4_rows() { last_block | awk -F'\t' '$1 == "control" && $2 == "Form4" && $3 ~ /^ListView1\.cell[0-9]+\.0$/' | wc -l; }
form4_state() { echo "$(form4_rows) $(field Form4.ListView1)"; }
dialog_count() { xdotool search --onlyvisible --name "^$1\$" 2>>"$log" | wc -l; }
# 1 when the main window takes input, 0 while a modal dialog holds it.
main_enabled() { last_block | awk -F'\t' '$1 == "form" && $2 == "Form1" { print $7 }'; }

# wait_for WHAT EXPECTED COMMAND...: polls COMMAND's output for up to ten seconds.
wait_for() {
    local what=$1 expected=$2 actual=
    shift 2
    for _ in $(seq 40); do
        actual=$("$@")
        [[ $actual == "$expected" ]] && break
        sleep 0.25
    done
    if [[ $actual == "$expected" ]]; then
        pass "$what ($run, dpi $dpi)"
    else
        fail "$what ($run, dpi $dpi)" "expected \"$expected\", found \"$actual\""
    fi
}
expect_page() { wait_for "page \"$1\"" "$1" page_now; }
expect_focus() { wait_for "focus on $1" "$1" focus_now; }

# tab_order KEY NAME...: pressing KEY (Tab or shift+Tab) moves the focus through NAME... in turn.
# move_focus KEY: presses KEY, which moves the focus, and waits up to five seconds for the
# report to show it moved: on a busy machine the report may come late, and the next key must not
# be pressed from where the focus was.
move_focus() {
    local before
    before=$(focus_now)
    key "$1"
    for _ in $(seq 20); do
        [[ $(focus_now) != "$before" ]] && return
        sleep 0.25
    done
}

tab_order() {
    local press=$1 seen=() name
    shift
    for name in "$@"; do
        move_focus "$press"
        seen+=("$(focus_now)")
    done
    local where="page \"$(page_now)\""
    [[ $1 == Form2.* ]] && where="the folder browser"
    [[ $1 == Form4.* ]] && where="the stock cars dialog"
    if [[ "${seen[*]}" == "$*" ]]; then
        pass "$press on $where: $* ($run, dpi $dpi)"
    else
        fail "$press order on $where ($run, dpi $dpi)" "expected: $*" "found:    ${seen[*]}"
    fi
}

# press_until KEY NAME: presses KEY until NAME has the focus (at most 15 times).
press_until() {
    for _ in $(seq 15); do
        [[ $(focus_now) == "$2" ]] && return 0
        move_focus "$1"
    done
    [[ $(focus_now) == "$2" ]] || fail "$1 reaches $2 ($run, dpi $dpi)" "the focus stays off it: $(focus_now)"
}

# The visible top-level window of this title.
window_of() { xdotool search --onlyvisible --name "^$1\$" 2>>"$log" | head -n 1; }

# shot NAME [TITLE]: a screenshot of the window (the main window unless told).
shot() {
    local name=$1 wanted=${2:-$title} id X Y WIDTH HEIGHT
    sleep 0.4
    id=$(window_of "$wanted")
    if [[ -z $id ]]; then
        fail "screenshot $name-$dpi: no window \"$wanted\""
        return
    fi
    eval "$(xdotool getwindowgeometry --shell "$id" 2>>"$log" | grep -E '^(X|Y|WIDTH|HEIGHT)=[0-9]+$')"
    import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$shots/$name-$dpi.png" 2>>"$log"
}

# start_run NAME PACKAGE [EXE]: starts the exe of PACKAGE (Obrinex.exe unless told) with a
# report of its own and waits for the main window; the pointer rests on it, so that the
# display's keys reach the program.
start_run() {
    run=$1
    local package=$2 exe=${3:-Obrinex.exe}
    report=$tmp/report-$run-$dpi.txt
    : >"$report"
    (cd "$package" && OBRINEX_LAYOUT_REPORT=$(winpath "$report") exec "$wine64" "$package/$exe") \
        >>"$log" 2>&1 &
    program_pid=$!
    win_id=$(timeout 60 xdotool search --sync --onlyvisible --name "^$title\$" 2>>"$log" | head -n 1)
    if [[ -z $win_id ]]; then
        fail "the window appears ($run, dpi $dpi)"
        return 1
    fi
    local X Y WIDTH HEIGHT
    eval "$(xdotool getwindowgeometry --shell "$win_id" 2>>"$log" | grep -E '^(X|Y|WIDTH|HEIGHT)=[0-9]+$')"
    xdotool mousemove $((X + WIDTH - 10)) $((Y + HEIGHT / 4)) >>"$log" 2>&1
    for _ in $(seq 40); do
        [[ -n $(page_now) ]] && break
        sleep 0.25
    done
}

# The program ends by itself within ten seconds.
expect_exit() {
    for _ in $(seq 40); do
        kill -0 "$program_pid" 2>/dev/null || break
        sleep 0.25
    done
    if kill -0 "$program_pid" 2>/dev/null; then
        fail "$1 ends the program ($run, dpi $dpi)"
        kill "$program_pid" 2>/dev/null
    else
        pass "$1 ends the program ($run, dpi $dpi)"
    fi
    wait "$program_pid" 2>/dev/null
    program_pid=
}

# A fresh copy of the demo game folder, which the prefix's registry names.
reset_game() {
    rm -rf "$game"
    cp -r "$repo/examples/game" "$game"
}

# --- the runs --------------------------------------------------------------------------------

install_run() {
    reset_game
    start_run install "$package" || return
    expect_page Sprache
    expect_focus Form1.RadioButton1
    shot sprache
    # The arrow keys walk the language options, each switch rewriting the texts.
    key Down Down Down
    wait_for "the arrow keys check français" 1 checked RadioButton6
    key Up Up
    wait_for "the arrow keys check english" 1 checked RadioButton2
    tab_order Tab Form1.Button2 Form1.Button1 Form1.RadioButton2
    tab_order shift+Tab Form1.Button1 Form1.Button2 Form1.RadioButton2
    key Tab
    key Return
    expect_page Einleitung
    shot einleitung
    expect_focus Form1.Button5
    tab_order Tab Form1.Button6 Form1.ComboBox7 Form1.Memo1 Form1.Button4 Form1.Button5
    key space
    expect_page Waehlen
    wait_for "the game folder from the registry" "$(winpath "$game")\\" field Form1.Edit1
    expect_focus Form1.Edit1
    # No car is chosen yet, so the backup choice is disabled and the Tab key passes it by.
    tab_order Tab Form1.Button16 Form1.ComboBox1 Form1.BitBtn1 Form1.ComboBox2 Form1.Button22 Form1.Button7 \
        Form1.Button8 Form1.Button9 Form1.Edit1
    tab_order shift+Tab Form1.Button9 Form1.Button8 Form1.Button7 Form1.Button22 Form1.ComboBox2 \
        Form1.BitBtn1 Form1.ComboBox1
    # Nothing is installed into this folder yet: the stock cars dialog says so, modal, and Escape
    # closes it.
    press_until Tab Form1.Button22
    key space
    wait_for "Space on the stock cars button opens the dialog" 1 dialog_count "Put stock cars back"
    expect_focus Form4.ListView1
    wait_for "the dialog names no car installed" "Obrinex has installed no car into this folder." form4_label
    wait_for "and lists none" 0 form4_rows
    wait_for "the main window takes no input meanwhile" 0 main_enabled
    key Escape
    wait_for "Escape closes the stock cars dialog" 0 dialog_count "Put stock cars back"
    expect_focus Form1.Button22
    wait_for "and the main window takes input again" 1 main_enabled
    press_until shift+Tab Form1.ComboBox1
    # A look at the multi-selection page: Space marks the caret's row and unmarks it again.
    key Tab
    key Return
    expect_page Mehrfachauswahl
    press_until Tab Form1.ListBox2
    key space
    wait_for "Space marks a row of the list" 0 field Form1.ListBox2
    shot mehrfachauswahl
    key space
    wait_for "Space unmarks it" "" field Form1.ListBox2
    tab_order Tab Form1.Button20 Form1.Button21 Form1.ListBox2
    key Tab
    key Return
    expect_page Waehlen
    # The car: the second row of the drop-down.
    press_until shift+Tab Form1.ComboBox1
    key Down Down
    wait_for "the arrow keys choose a car" "$catalogue_row" field Form1.ComboBox1
    shot waehlen
    press_until Tab Form1.Button8
    key Return
    expect_page Advanced
    expect_focus Form1.Button18
    press_until shift+Tab Form1.CheckBox1
    key space
    shot advanced
    press_until Tab Form1.Button18
    key Return
    expect_page Fertig
    expect_focus Form1.Button12
    shot fertig
    key Return
    expect_exit "Enter on the exit button of \"Fertig\""
    # What the window wrote, against what the driver writes for the same choices; the ledger
    # records when each ran, so its time records are compared without their times.
    local ledger=carchanger/obrinex/ledger.txt
    if diff -r -x ledger.txt "$expected_game" "$game" >"$tmp/diff" 2>&1 &&
        grep -q '^#time 1 ' "$game/$ledger" &&
        diff <(sed 's/^#time \([0-9]*\) .*/#time \1/' "$expected_game/$ledger") \
            <(sed 's/^#time \([0-9]*\) .*/#time \1/' "$game/$ledger") >>"$tmp/diff" 2>&1; then
        pass "the game folder holds exactly the files and bytes the driver writes ($dpi dpi)"
    else
        fail "the game folder differs from the driver's ($dpi dpi)" "$(head -n 8 "$tmp/diff")"
    fi
    if [[ -f $game/carchanger/cars/carlist.sav ]] &&
        cmp -s "$game/carchanger/cars/carlist.sav" "$expected_game/carchanger/cars/carlist.sav"; then
        pass "carchanger\\cars\\carlist.sav as expected ($(stat -c %s "$game/carchanger/cars/carlist.sav") bytes, $dpi dpi)"
    else
        fail "carchanger\\cars\\carlist.sav missing or different ($dpi dpi)"
    fi
}

browser_run() {
    reset_game
    start_run browser "$long_package" || return
    key Tab
    key Return
    expect_page Einleitung
    # The variant dialog: a click on the part of the long car name right of the variant box.
    local X Y WIDTH HEIGHT
    eval "$(xdotool getwindowgeometry --shell "$win_id" 2>>"$log" | grep -E '^(X|Y|WIDTH|HEIGHT)=[0-9]+$')"
    local name=()
    read -r -a name < <(last_block | awk -F'\t' '$1 == "control" && $3 == "Label6" { print $9, int(($8 + $10) / 2) }')
    xdotool mousemove $((X + name[0] - 3)) $((Y + name[1])) click 1 >>"$log" 2>&1
    sleep 1
    wait_for "a click on the car name opens the variant dialog" 1 bash -c "xdotool search --onlyvisible --name '^Choose Car\$' | wc -l"
    shot form3 "Choose Car"
    key Tab
    key Return
    wait_for "its OK closes it" 0 bash -c "xdotool search --onlyvisible --name '^Choose Car\$' | wc -l"
    xdotool mousemove $((X + WIDTH - 10)) $((Y + HEIGHT / 4)) >>"$log" 2>&1
    press_until Tab Form1.Button5
    key Return
    expect_page Waehlen
    press_until Tab Form1.Button16
    key space
    wait_for "Space on \"browse\" opens the folder browser" 1 bash -c "xdotool search --onlyvisible --name '^Search Folder\$' | wc -l"
    wait_for "the folder browser starts at C:\\" 'C:\' field Form2.Edit1
    expect_focus Form2.DirectoryListBox1
    # Down to the first folder below C:\ and Enter opens it.
    key Down
    key Return
    local opened
    opened=$(field Form2.Edit1)
    if [[ $opened == C:\\?* && $opened != *\\ ]]; then
        pass "Enter opens a folder: $opened ($run, dpi $dpi)"
    else
        fail "Enter opens a folder ($run, dpi $dpi)" "the browser shows \"$opened\""
    fi
    shot form2 "Search Folder"
    tab_order Tab Form2.DriveComboBox1 Form2.Button1
    key Return
    wait_for "OK confirms the folder" "$opened\\" field Form1.Edit1
    wait_for "and closes the browser" 0 bash -c "xdotool search --onlyvisible --name '^Search Folder\$' | wc -l"
    shot waehlen-deutsch
    # Escape closes the browser as its close box does, and writes nothing.
    expect_focus Form1.Button16
    key space
    wait_for "the folder browser again" 1 bash -c "xdotool search --onlyvisible --name '^Search Folder\$' | wc -l"
    key Escape
    wait_for "Escape closes the folder browser" 0 bash -c "xdotool search --onlyvisible --name '^Search Folder\$' | wc -l"
    wait_for "and leaves the game folder as it was" "$opened\\" field Form1.Edit1
    press_until Tab Form1.Button9
    key Return
    wait_for "the exit question" 1 bash -c "xdotool search --onlyvisible --name '^Warning\$' | wc -l"
    shot warning Warning
    key Return
    expect_exit "Yes (Enter) to the exit question"
}

# The stock cars dialog over the installation that install_run made through the window: its row
# marked with Space and put back with Enter, by keyboard alone. Between its two openings the
# language page is walked through, so that the layout report holds the dialog with its row in
# every language.
stockcars_run() {
    start_run stockcars "$package" || return
    key Tab
    key Return
    expect_page Einleitung
    key space
    expect_page Waehlen
    press_until Tab Form1.Button22
    key space
    wait_for "the stock cars dialog opens" 1 dialog_count "$stock_cars_title"
    expect_focus Form4.ListView1
    wait_for "it lists the row installed through the window" 1 form4_rows
    wait_for "its line over the list" "$stock_cars_list" form4_label
    shot form4-filled "$stock_cars_title"
    # "Put back marked" is disabled until a row is marked, and the Tab key passes it by.
    tab_order Tab Form4.Button2 Form4.Button3 Form4.ListView1
    key space
    wait_for "Space marks the row" 0 field Form4.ListView1
    tab_order Tab Form4.Button1 Form4.Button2 Form4.Button3 Form4.ListView1
    key Escape
    wait_for "Escape closes the dialog" 0 dialog_count "$stock_cars_title"
    expect_focus Form1.Button22
    # Every language once, with the row in the closed dialog's list.
    press_until Tab Form1.Button7
    key Return
    expect_page Einleitung
    press_until Tab Form1.Button4
    key Return
    expect_page Sprache
    press_until Tab Form1.RadioButton1
    key Down Down Down
    wait_for "the arrow keys reach français" 1 checked RadioButton6
    key Up Up Up
    wait_for "and deutsch again" 1 checked RadioButton1
    press_until Tab Form1.Button2
    key Return
    expect_page Einleitung
    key space
    expect_page Waehlen
    press_until Tab Form1.Button22
    key space
    wait_for "the dialog again" 1 dialog_count "$stock_cars_title"
    wait_for "its row read again, unmarked" "1 " form4_state
    key space
    wait_for "Space marks the row" 0 field Form4.ListView1
    # Enter presses "put back marked", the default button, from the list.
    key Return
    wait_for "one box says what was done" 1 dialog_count Obrinex
    shot form4-done Obrinex
    key Return
    wait_for "Enter closes it" 0 dialog_count Obrinex
    wait_for "the list is read again: no row" 0 form4_rows
    wait_for "the line over the list says no car is installed" "$stock_cars_none" form4_label
    shot form4-empty "$stock_cars_title"
    key Escape
    wait_for "Escape closes the dialog" 0 dialog_count "$stock_cars_title"
    press_until Tab Form1.Button9
    key Return
    wait_for "the exit question" 1 dialog_count Warning
    key Return
    expect_exit "Yes to the exit question"
    # The game's files as they shipped, and the folder as obrinex restore of the same row leaves
    # the twin that the driver installed into (log and ledger included, the ledger's times aside).
    if diff -r -x carchanger "$repo/examples/game" "$game" >"$tmp/diff" 2>&1; then
        pass "putting the row back gives the stock folder, byte for byte ($dpi dpi)"
    else
        fail "the game's files after putting the row back differ from the stock folder ($dpi dpi)" \
            "$(head -n 8 "$tmp/diff")"
    fi
    local twin=$tmp/twin-$dpi
    rm -rf "$twin"
    cp -r "$expected_game" "$twin"
    "$cli" restore --game "$twin" --car 1 --quiet >>"$log" 2>&1
    if diff -r <(cd "$twin" && find . -type f | sort) <(cd "$game" && find . -type f | sort) >"$tmp/diff" 2>&1 &&
        diff -r -x ledger.txt "$twin" "$game" >>"$tmp/diff" 2>&1 &&
        diff <(sed 's/^#time \([0-9]*\) .*/#time \1/' "$twin/carchanger/obrinex/ledger.txt") \
            <(sed 's/^#time \([0-9]*\) .*/#time \1/' "$game/carchanger/obrinex/ledger.txt") >>"$tmp/diff" 2>&1; then
        pass "the game folder equals the twin after obrinex restore --car 1, log and ledger included ($dpi dpi)"
    else
        fail "the game folder differs from the twin after obrinex restore --car 1 ($dpi dpi)" "$(head -n 8 "$tmp/diff")"
    fi
}

shared_run() {
    reset_game
    local twin=$tmp/shared-twin-$dpi before=$tmp/shared-before-$dpi
    rm -rf "$twin" "$before"
    cp -r "$repo/examples/game" "$twin"
    "$cli" install "$package" --game "$game" --car 1 --lang english --quiet >>"$log" 2>&1
    "$cli" install "$package" --game "$twin" --car 1 --lang english --quiet >>"$log" 2>&1
    "$cli" install "$manta_package" --game "$twin" --car 2 --lang english --quiet >>"$log" 2>&1
    cp -a "$game" "$before"
    start_run shared "$manta_package" || return
    expect_page Sprache
    key Down
    wait_for "the arrow key checks english" 1 checked RadioButton2
    key Tab
    key Return
    expect_page Einleitung
    key space
    expect_page Waehlen
    press_until shift+Tab Form1.ComboBox1
    key Down Down Down
    local chosen
    chosen=$("$cli" cars --lang english --json | python3 -c 'import json, sys; print(json.load(sys.stdin)["cars"][2]["text"])')
    wait_for "the arrow keys choose row 2" "$chosen" field Form1.ComboBox1
    press_until Tab Form1.Button8
    key Return
    expect_page Advanced
    press_until Tab Form1.Button18
    key Return
    wait_for "Finish asks about the map that row 1's car uses" 1 dialog_count Warning
    shot shared-box Warning
    key Escape
    wait_for "Escape answers No" 0 dialog_count Warning
    expect_page Advanced
    wait_for "the car stays chosen" "$chosen" field Form1.ComboBox1
    if diff -r "$before" "$game" >"$tmp/diff" 2>&1; then
        pass "No leaves the game folder byte for byte ($dpi dpi)"
    else
        fail "No changed the game folder ($dpi dpi)" "$(head -n 8 "$tmp/diff")"
    fi
    expect_focus Form1.Button18
    key Return
    wait_for "Finish asks again" 1 dialog_count Warning
    key Return
    wait_for "Enter answers Yes" 0 dialog_count Warning
    expect_page Fertig
    key Return
    expect_exit "Enter on the exit button of \"Fertig\""
    local ledger=carchanger/obrinex/ledger.txt
    if diff -r -x ledger.txt "$twin" "$game" >"$tmp/diff" 2>&1 &&
        diff <(sed 's/^#time \([0-9]*\) .*/#time \1/' "$twin/$ledger") \
            <(sed 's/^#time \([0-9]*\) .*/#time \1/' "$game/$ledger") >>"$tmp/diff" 2>&1; then
        pass "Yes gives the game folder of obrinex install for the same choices ($dpi dpi)"
    else
        fail "after Yes the game folder differs from obrinex install's ($dpi dpi)" "$(head -n 8 "$tmp/diff")"
    fi
}

escape_run() {
    start_run escape "$package" || return
    press_until Tab Form1.Button1
    key Return
    wait_for "the exit question" 1 bash -c "xdotool search --onlyvisible --name '^Warning\$' | wc -l"
    key Escape
    wait_for "Escape answers No" 0 bash -c "xdotool search --onlyvisible --name '^Warning\$' | wc -l"
    if kill -0 "$program_pid" 2>/dev/null && [[ $(page_now) == Sprache ]]; then
        pass "after No the program goes on, on \"Sprache\" (dpi $dpi)"
    else
        fail "after No the program goes on (dpi $dpi)"
    fi
    expect_focus Form1.Button1
    key Return
    wait_for "the exit question again" 1 bash -c "xdotool search --onlyvisible --name '^Warning\$' | wc -l"
    key Return
    expect_exit "Yes to the exit question"
}

fehler_run() {
    start_run fehler "$broken_package" || return
    expect_page Fehler
    shot fehler
    expect_focus Form1.Button15
    key Return
    expect_exit "Enter on the exit button of \"Fehler\""
}

# The demo package as a Czech author's Windows writes it, in code page 1250: the car "Tatra 603
# červená", a readme with háček letters, and one more map "červená.bmp".
czech_car="Tatra 603 červená"
czech_readme='Tohle auto je přesně jako ve skutečnosti.\nŘídí se samo.'
make_czech_package() {
    local folder=$1
    rm -rf "$folder"
    cp -r "$repo/examples/package" "$folder"
    python3 - "$folder" "$czech_car" <<'PYTHON'
import os, sys
folder, car = sys.argv[1], sys.argv[2]
with open(os.path.join(folder, "setup.ini"), "rb") as f:
    lines = f.read().split(b"\r\n")
lines[0] = lines[0].replace(b"Bolt Roadster Deluxe", car.encode("cp1250"))
lines.insert(len(lines) - 1, "červená.bmp".encode("cp1250"))
with open(os.path.join(folder, "setup.ini"), "wb") as f:
    f.write(b"\r\n".join(lines))
with open(os.path.join(folder, "maps", "červená.bmp"), "wb") as f:
    f.write(b"BM a red body")
readme = "[deutsch]\r\n1=Auf Tschechisch.\r\n[english]\r\n1=Tohle auto je přesně jako ve skutečnosti.\r\n2=Řídí se samo.\r\n"
with open(os.path.join(folder, "readme.txt"), "wb") as f:
    f.write(readme.encode("cp1250"))
PYTHON
}

# The caption of a label of the main window, in the report.
caption() { last_block | awk -F'\t' -v name="$1" '$1 == "control" && $2 == "Form1" && $3 == name { print $14 }'; }

# The package folder and the game folder of a Czech player, whose names Windows-1252 cannot
# spell, on a Wine whose code page is the Czech 1250 (from the locale cs_CZ.UTF-8, built into
# the scratch folder): the game's installer recorded "C:\Hry\Zarvo-ř\" in that code page, and
# the wizard, started as "Setup.exe" from "Tatra 603 - červená", a package written in 1250,
# installs there by keyboard.
czech_run() {
    local czech_package="$tmp/Tatra 603 - červená" game=$WINEPREFIX/drive_c/Hry/Zarvo-ř
    mkdir -p "$tmp/locales"
    if ! localedef -i cs_CZ -f UTF-8 "$tmp/locales/cs_CZ.UTF-8" >>"$log" 2>&1; then
        fail "the Czech locale cs_CZ.UTF-8 for Wine (localedef)"
        return
    fi
    make_czech_package "$czech_package"
    cp "$win64_dir/bin/Obrinex.exe" "$czech_package/Setup.exe"
    mkdir -p "$WINEPREFIX/drive_c/Hry"
    reset_game
    local saved_lang=${LANG-} saved_lc_all=${LC_ALL-}
    timeout "$wine_timeout" "$wineserver" -k >>"$log" 2>&1
    timeout "$wine_timeout" "$wineserver" -w >>"$log" 2>&1
    export LOCPATH=$tmp/locales LANG=cs_CZ.UTF-8
    unset LC_ALL
    # "ř" is the byte F8 of code page 1250 (in Windows-1252 that byte is "ø").
    run_wine reg add 'HKLM\Software\Kelvarion\Zarvo' /v idir /t REG_BINARY \
        /d "$(printf 'C:\\Hry\\Zarvo-\xf8\\' | od -An -v -tx1 | tr -d ' \n')00" /reg:32 /f >>"$log" 2>&1
    run_wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >>"$log" 2>&1
    timeout "$wine_timeout" "$wineserver" -w >>"$log" 2>&1
    if grep -q '^"ACP"="1250"' "$WINEPREFIX/system.reg"; then
        pass "Wine runs with the Czech code page 1250 (czech)"
    else
        fail "Wine runs with the Czech code page 1250 (czech)" "$(grep '"ACP"' "$WINEPREFIX/system.reg")"
    fi
    if start_run czech "$czech_package" Setup.exe; then
        expect_page Sprache
        key Down Down Down
        key Up Up
        wait_for "the arrow keys check english" 1 checked RadioButton2
        key Tab
        key Return
        expect_page Einleitung
        wait_for "the car's name read in code page 1250" "$czech_car" caption Label6
        wait_for "the readme read in code page 1250" "$czech_readme" field Form1.Memo1
        shot einleitung-czech
        expect_focus Form1.Button5
        key space
        expect_page Waehlen
        wait_for "the game folder from the registry, read in code page 1250" 'C:\Hry\Zarvo-ř\' field Form1.Edit1
        shot waehlen-czech
        press_until shift+Tab Form1.ComboBox1
        key Down Down
        wait_for "the arrow keys choose a car" "$catalogue_row" field Form1.ComboBox1
        # The folder browser lists the folder as it is named and opens it by that name; Escape
        # then leaves the field as it was.
        press_until Tab Form1.Button16
        key space
        wait_for "the folder browser starts at C:\\" 'C:\' field Form2.Edit1
        key Down
        key Return
        wait_for "the browser opens C:\\Hry, the first folder of C:\\" 'C:\Hry' field Form2.Edit1
        key Down
        key Return
        wait_for "and Zarvo-ř, listed as it is named" 'C:\Hry\Zarvo-ř' field Form2.Edit1
        shot form2-czech "Search Folder"
        key Escape
        wait_for "Escape closes the folder browser" 0 bash -c "xdotool search --onlyvisible --name '^Search Folder\$' | wc -l"
        press_until Tab Form1.Button8
        key Return
        expect_page Advanced
        press_until shift+Tab Form1.CheckBox1
        key space
        press_until Tab Form1.Button18
        key Return
        expect_page Fertig
        shot fertig-czech
        key Return
        expect_exit "Enter on the exit button of \"Fertig\""
        local ledger=carchanger/obrinex/ledger.txt
        if [[ -f "$game/maps/červená.bmp" ]]; then
            pass "maps\\červená.bmp installed (czech, dpi $dpi)"
        else
            fail "maps\\červená.bmp installed (czech, dpi $dpi)" "$(ls "$game/maps")"
        fi
        if LC_ALL=C grep -qa "$(printf 'Tatra 603 \xe8erven\xe1')" "$game/carchanger/cars/carlist.sav"; then
            pass "the log row holds the descriptor's 1250 bytes (czech, dpi $dpi)"
        else
            fail "the log row holds the descriptor's 1250 bytes (czech, dpi $dpi)" "$(od -c "$game/carchanger/cars/carlist.sav" | head -n 3)"
        fi
        if LC_ALL=C diff -r -x ledger.txt "$expected_czech_game" "$game" >"$tmp/diff" 2>&1 &&
            LC_ALL=C diff <(sed 's/^#time \([0-9]*\) .*/#time \1/' "$expected_czech_game/$ledger") \
                <(sed 's/^#time \([0-9]*\) .*/#time \1/' "$game/$ledger") >>"$tmp/diff" 2>&1; then
            pass "C:\\Hry\\Zarvo-ř\\ holds exactly the files and bytes the driver writes (czech)"
        else
            fail "C:\\Hry\\Zarvo-ř\\ differs from the driver's game folder (czech)" "$(head -n 8 "$tmp/diff")"
        fi
    fi
    timeout "$wine_timeout" "$wineserver" -k >>"$log" 2>&1
    timeout "$wine_timeout" "$wineserver" -w >>"$log" 2>&1
    unset LOCPATH
    if [[ -n $saved_lang ]]; then export LANG=$saved_lang; else unset LANG; fi
    if [[ -n $saved_lc_all ]]; then export LC_ALL=$saved_lc_all; fi
}

# --- set-up ---------------------------------------------------------------------------------

say "== 64-bit build ($win64_dir)"
started=$(date +%s.%N)
if ! build win64 "$win64_dir" Obrinex; then
    fail "win64 build of Obrinex"
    say "$passed passed, $failed failed"
    exit 1
fi
pass "win64 build of Obrinex in $(seconds_since "$started")s"

mkdir -p "$shots"
package=$tmp/package
game=$tmp/game
cp -r "$repo/examples/package" "$package"
cp "$win64_dir/bin/Obrinex.exe" "$package/"
long_package=$tmp/long-name
cp -r "$package" "$long_package"
# A car name long enough to reach past the variant box, where a click reaches the name.
{
    printf 'Bolt Roadster Deluxe Grand Touring Edition with Chrome Grille, Kemlo, kemlo@example.org\r\n'
    tail -n +2 "$package/setup.ini"
} >"$long_package/setup.ini"
# The second package: the demo car under another name, its body map repainted.
manta_package=$tmp/manta
cp -r "$package" "$manta_package"
{
    printf 'Manta Special, Kemlo, kemlo@example.org\r\n'
    tail -n +2 "$package/setup.ini"
} >"$manta_package/setup.ini"
printf 'the Manta paint' >>"$manta_package/maps/roadster_body.bmp"
broken_package=$tmp/no-descriptor
cp -r "$package" "$broken_package"
rm "$broken_package/setup.ini"

# The expected game folder: the same choices through the headless driver, on copies of its own.
expected_root=$tmp/expected
mkdir -p "$expected_root"
cp -r "$repo/examples/package" "$expected_root/package"
expected_game=$expected_root/game
cp -r "$repo/examples/game" "$expected_game"
cat >"$tmp/install.script" <<EOF
exe $expected_root/package/Obrinex.exe
drive z /
registry binary $(printf '%s' "$(winpath "$expected_game")\\" | od -An -v -tx1 | tr -d ' \n')00
start
click RadioButton2
click Button2
click Button5
click BitBtn1
toggle ListBox2 0
toggle ListBox2 0
click Button20
select ComboBox1 0
select ComboBox1 1
get ComboBox1.Text
click Button8
click CheckBox1
click Button18
get page
click Button12
EOF
"$driver" "$tmp/install.script" >"$tmp/install.out" 2>>"$log"
catalogue_row=$(python3 -c 'import json,sys; print([json.loads(l)["value"] for l in open(sys.argv[1]) if "ComboBox1.Text" in l][0])' "$tmp/install.out" 2>>"$log")
if grep -q '"value": "Fertig"' "$tmp/install.out" && [[ -f $expected_game/carchanger/cars/carlist.sav ]]; then
    pass "the driver installs the same choices (car \"$catalogue_row\")"
else
    fail "the driver installs the same choices" "$(cat "$tmp/install.out")"
fi
# The driver's game folder differs from the window's only in where it lies, which no file names.

# The same choices from the Czech package on a system of code page 1250.
make_czech_package "$expected_root/czech-package"
expected_czech_game=$expected_root/czech-game
cp -r "$repo/examples/game" "$expected_czech_game"
{
    printf 'codepage 1250\n'
    sed -e "s|^exe .*|exe $expected_root/czech-package/Setup.exe|" \
        -e "s|^registry binary .*|registry binary $(printf '%s' "$(winpath "$expected_czech_game")\\" | od -An -v -tx1 | tr -d ' \n')00|" \
        "$tmp/install.script"
} >"$tmp/czech.script"
"$driver" "$tmp/czech.script" >"$tmp/czech.out" 2>>"$log"
if grep -q '"value": "Fertig"' "$tmp/czech.out" && [[ -f "$expected_czech_game/maps/červená.bmp" ]]; then
    pass "the driver installs the Czech package under codepage 1250"
else
    fail "the driver installs the Czech package under codepage 1250" "$(cat "$tmp/czech.out")"
fi

new_prefix || exit 1
game_hex=$(printf '%s' "$(winpath "$game")\\" | od -An -v -tx1 | tr -d ' \n')00
run_wine reg add 'HKLM\Software\Kelvarion\Zarvo' /v idir /t REG_BINARY /d "$game_hex" /reg:32 /f >>"$log" 2>&1
timeout "$wine_timeout" "$wineserver" -w >>"$log" 2>&1

start_display

for dpi in 96 144; do
    say "== $dpi dots per inch"
    run_wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >>"$log" 2>&1
    timeout "$wine_timeout" "$wineserver" -w >>"$log" 2>&1
    started=$(date +%s.%N)
    install_run
    stockcars_run
    browser_run
    shared_run
    [[ $dpi == 96 ]] && escape_run
    fehler_run
    say "   ($dpi dots per inch: $(seconds_since "$started")s)"
done

for dpi in 96 144; do
    say "== a Czech system at $dpi dots per inch: from \"Tatra 603 - červená\\Setup.exe\" into C:\\Hry\\Zarvo-ř\\"
    started=$(date +%s.%N)
    czech_run
    say "   (the Czech system: $(seconds_since "$started")s)"
done

say "== every text whole"
if python3 "$repo/tests/wine/layout-check.py" "$tmp"/report-*.txt --languages deutsch,english,cesky,francais \
    >"$tmp/layout" 2>&1; then
    pass "layout check: $(tail -n 1 "$tmp/layout")"
else
    fail "layout check" "$(cat "$tmp/layout")"
fi

say "screenshots in $shots: $(cd "$shots" && ls | tr '\n' ' ')"
say "$passed passed, $failed failed"
((failed == 0))
