#!/usr/bin/env bash
# The Debian package, built in build/package with the build flags Debian uses for its own
# packages (dpkg-buildflags, every hardening feature on), and its checks.
#
#   scripts/package.sh build   builds build/package/brenik-tavrix-setup_VERSION_ARCH.deb
#   scripts/package.sh check   builds it, then: lintian; desktop-file-validate and
#                              appstreamcli validate on the installed files; manual pages
#                              (man PROGRAM works); bash completion of brenikctl; stripped,
#                              hardened programs; the same from a plain cmake --install
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
bin=build/package
mode="${1:-build}"
die() { echo "package: $*" >&2; exit 1; }

# Warnings of lintian that are accepted, each with its reason.
#  (none)
lintian_accepted=()

build() {
    command -v help2man >/dev/null || die "needs help2man for the manual pages (scripts/install-deps.sh test)"
    export DEB_BUILD_MAINT_OPTIONS="hardening=+all"
    local cflags cxxflags cppflags ldflags
    cflags="$(dpkg-buildflags --get CFLAGS)"
    cxxflags="$(dpkg-buildflags --get CXXFLAGS)"
    cppflags="$(dpkg-buildflags --get CPPFLAGS)"
    ldflags="$(dpkg-buildflags --get LDFLAGS)"
    local launcher=()
    if command -v ccache >/dev/null; then
        launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    fi
    # Build type None: only the flags given here, as in a Debian package build.
    cmake -S . -B "$bin" -G Ninja -DCMAKE_BUILD_TYPE=None -DBRENIK_BUILD_TESTS=OFF \
        -DCMAKE_INSTALL_PREFIX=/usr \
        -DCMAKE_C_FLAGS="$cflags $cppflags" -DCMAKE_CXX_FLAGS="$cxxflags $cppflags" \
        -DCMAKE_EXE_LINKER_FLAGS="$ldflags" "${launcher[@]}" >/dev/null
    cmake --build "$bin"
    (cd "$bin" && cpack -G DEB >/dev/null)
    deb="$(ls "$bin"/brenik-tavrix-setup_*.deb)"
    echo "package: $deb"
}

# The programs in $1/usr/bin: stripped (no .comment either), PIE, full RELRO, fortified,
# stack protector.
check_programs() {
    local dir="$1" p f
    for p in brenik-setup brenikctl brenik-sim; do
        f="$dir/$p"
        [[ -x "$f" ]] || die "$f is missing"
        # Whole outputs first: grep -q ending a pipe early would fail it under pipefail.
        local info sections header segments dynamic symbols
        info="$(file -b "$f")"
        sections="$(readelf -WS "$f")"
        header="$(readelf -Wh "$f")"
        segments="$(readelf -Wl "$f")"
        dynamic="$(readelf -Wd "$f")"
        symbols="$(readelf -W --dyn-syms "$f")"
        [[ "$info" == *", stripped"* ]] || die "$p is not stripped"
        ! grep -qE '\.comment|\.symtab' <<<"$sections" || die "$p keeps .comment or symbols"
        grep -qE 'Type: +DYN' <<<"$header" || die "$p is not position independent"
        grep -q GNU_RELRO <<<"$segments" || die "$p has no RELRO"
        grep -qE 'BIND_NOW|FLAGS.*NOW' <<<"$dynamic" || die "$p is not linked with -z now"
        grep -qE '__[a-z]+_chk@' <<<"$symbols" || die "$p calls no fortified function"
        grep -q '__stack_chk_fail' <<<"$symbols" || die "$p has no stack protector"
    done
}

# Runs "$@" without a network (a namespace of its own) where that can be had: the checks run
# the packaged programs, which must reach no module while they do.
isolated() {
    if unshare -n true 2>/dev/null; then
        unshare -n "$@"
    else
        "$@"
    fi
}

# Completing "$@" (the words typed, the last one being completed) with the completion of $1.
complete_words() {
    local completion="$1"; shift
    isolated bash -c '
        source "$1"; shift
        COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
        _brenikctl
        printf "%s\n" "${COMPREPLY[@]}"' _ "$completion" "$@"
}

check() {
    build
    local x
    x="$(mktemp -d)"
    trap 'rm -rf "$x"' RETURN
    echo "package: lintian"
    local args=(--fail-on error,warning --tag-display-limit 0 --display-info)
    if ((${#lintian_accepted[@]})); then
        args+=(--suppress-tags "$(IFS=,; echo "${lintian_accepted[*]}")")
    fi
    local out status=0
    out="$(lintian "${args[@]}" "$deb" 2>&1)" || status=$?
    grep -v '^running with root privileges' <<<"$out" || true
    ((status == 0)) || die "lintian reports errors or warnings (above)"

    dpkg-deb -x "$deb" "$x/root"
    local r="$x/root"
    echo "package: desktop-file-validate, appstreamcli validate"
    desktop-file-validate "$r/usr/share/applications/brenik-setup.desktop"
    appstreamcli validate --no-net --pedantic "$r"/usr/share/metainfo/*.metainfo.xml
    # One license name: the copyright file's and the metadata's.
    local license project_license
    license="$(sed -n 's/^License: *//p' "$r/usr/share/doc/brenik-tavrix-setup/copyright")"
    project_license="$(sed -n 's|.*<project_license>\(.*\)</project_license>.*|\1|p' \
        "$r"/usr/share/metainfo/*.metainfo.xml)"
    [[ -n "$license" && "$license" == "$project_license" ]] ||
        die "the copyright file names the license '$license', the metadata '$project_license'"

    echo "package: manual pages"
    local p q page src forms synopsis first tags
    for p in brenik-setup brenikctl brenik-sim; do
        page="$r/usr/share/man/man1/$p.1.gz"
        [[ -f "$page" ]] || die "no manual page for $p"
        MANWIDTH=80 man -M "$r/usr/share/man" "$p" 2>/dev/null | grep -q "^NAME" ||
            die "man $p shows no page"
        # What help2man made of the help text: every usage form of --help in SYNOPSIS, text
        # (not a stray usage or option line) first in DESCRIPTION, no option running into
        # its description as one tag; SEE ALSO naming the other two pages.
        src="$(zcat "$page")"
        forms="$(isolated "$r/usr/bin/$p" --help | grep -cE "^(Usage: |  or: |       $p )")"
        synopsis="$(awk '/^\.SH/ { on = $2 == "SYNOPSIS"; next } on && /^\.B /' <<<"$src" | wc -l)"
        ((forms == synopsis)) ||
            die "man $p: $synopsis usage line(s) in SYNOPSIS, --help has $forms"
        first="$(awk '/^\.SH DESCRIPTION/ { getline; print; exit }' <<<"$src")"
        [[ -n "$first" && "$first" != .* ]] || die "man $p: DESCRIPTION starts with '$first'"
        tags="$(awk '/^\.TP/ { getline; if (NF > 2) print }' <<<"$src")"
        [[ -z "$tags" ]] || die "man $p: an option runs into its description: $tags"
        for q in brenik-setup brenikctl brenik-sim; do
            [[ "$q" == "$p" ]] && continue
            awk '/^\.SH/ { on = $0 ~ /SEE ALSO/; next } on' <<<"$src" | grep -q "^\.BR $q (1)" ||
                die "man $p: SEE ALSO does not name $q(1)"
        done
    done
    MANWIDTH=80 man -M "$r/usr/share/man" brenikctl | grep -q -- '--baud-rate' ||
        die "man brenikctl does not describe the command options"

    echo "package: bash completion of brenikctl"
    local c="$r/usr/share/bash-completion/completions/brenikctl" ctl="$r/usr/bin/brenikctl"
    [[ -f "$c" ]] || die "no bash completion for brenikctl"
    # expect_completion "OFFERED ..." "NOT OFFERED ..." WORD...: completing the words offers
    # each word of the first list, none of the second, and no word twice.
    expect_completion() {
        local want="$1" refuse="$2"; shift 2
        local got twice
        got="$(complete_words "$c" "$ctl" "$@" | sort | tr '\n' ' ')"
        for w in $want; do
            [[ " $got" == *" $w "* ]] || die "completing '$*' offers '$got', not $w"
        done
        for w in $refuse; do
            [[ " $got" != *" $w "* ]] || die "completing '$*' offers $w, which it refuses"
        done
        twice="$(tr ' ' '\n' <<<"$got" | sed '/^$/d' | uniq -d | tr '\n' ' ')"
        [[ -z "$twice" ]] || die "completing '$*' offers $twice more than once"
    }
    expect_completion "search set serial" "" s
    expect_completion "--help --version" "" --
    expect_completion "list read set" "" serial ""
    expect_completion "--port --timeout --json --baud-rate --help" "--mac --set-code" \
        serial set --port /dev/ttyUSB0 --
    expect_completion "--port --timeout --json --verbose --help" \
        "--baud-rate --parity --params --no-verify" serial read --
    expect_completion "--help" "--json --port" serial --
    expect_completion "net-set com-set search com-read" "" frame ""
    expect_completion "--help" "--mac --set-code --baud-rate" frame search --
    expect_completion "--mac --set-code --work-mode --help" "" frame net-set --
    expect_completion "--work-mode --help" "--mac --set-code" frame com-set --
    expect_completion "--mac --set-code --verify --settings --params --parity --help" \
        "--json --port --timeout --force" set --
    expect_completion "--mac --set-code --verify --help" "--params --parity --json" reset --
    expect_completion "--dry-run --set-code --help" "--mac --verify --parity" apply plan.csv --
    expect_completion "--json --help" "--mac --dest-port" decode --
    expect_completion "--force --help" "" lang-file /tmp/QeltLang.txt --
    # The values of an option with a fixed set of choices.
    expect_completion "udp tcp-client udp-server tcp-server" "" set --work-mode ""
    expect_completion "none odd even mark space" "" serial set --parity ""
    expect_completion "odd" "even" frame com-set --parity o
    expect_completion "on off" "" set --rs485 ""
    expect_completion "on off" "" frame net-set --rfc2217 ""
    expect_completion "table json csv" "" search --format ""
    expect_completion "5 6 7 8" "" set --data-bits ""

    echo "package: the programs in the package"
    check_programs "$r/usr/bin"
    echo "package: the programs of a plain cmake --install"
    cmake --install "$bin" --prefix "$x/inst" >/dev/null
    check_programs "$x/inst/bin"
    echo "package: all checks passed"
}

case "$mode" in
    build) build ;;
    check) check ;;
    *) die "usage: $0 build|check" ;;
esac
