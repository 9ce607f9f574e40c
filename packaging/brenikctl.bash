# bash completion for brenikctl
#
# Everything offered comes from the installed brenikctl when it is asked for, so the completion
# always matches the program: the options from "brenikctl COMMAND... --list-options" (the
# options the command's own parser takes), the commands and subcommands from the help texts'
# "Commands:" list and usage lines, the values of an option with a fixed set of choices from
# the "--option a|b|c" the help text shows for it.

# _brenikctl_help PROGRAM [COMMAND...]: the help text of that command.
_brenikctl_help() {
    "$@" --help 2>/dev/null
}

# The subcommands that may follow "brenikctl COMMAND...": the commands listed under
# "Commands:", or the words that follow those command words in the usage lines
# ("brenikctl serial read --port ...", "brenikctl frame search | com-read"). Only the usage
# block at the top of the help counts, not the examples further down.
_brenikctl_subcommands() {
    local help
    help="$(_brenikctl_help "$@")" || return 0
    if (($# == 1)); then
        awk '/^Commands:/ { on = 1; next } on && /^  [a-z]/ { print $1 } on && /^$/ { on = 0 }' \
            <<<"$help"
        return 0
    fi
    awk -v typed="${*:2}" '
        # The usage block: the "Usage:" line and the indented lines right after it.
        /^Usage:/ { on = 1 }
        on && !/^(Usage:| )/ { exit }
        !on { next }
        {
            i = index($0, "brenikctl ")
            if (i == 0) next
            # The command words of this line; "a | b" gives the last word a choice.
            n = split(substr($0, i + 10), w, " ")
            base = ""; last = ""; alts = ""; bar = 0
            for (k = 1; k <= n; k++) {
                if (w[k] == "|") { bar = 1; continue }
                if (w[k] !~ /^[a-z][a-z0-9-]*$/) break
                if (bar) { alts = alts " " w[k]; bar = 0; continue }
                if (last != "") base = base (base == "" ? "" : " ") last
                last = w[k]; alts = ""
            }
            if (last == "") next
            # A word offered: one that follows exactly the words typed.
            m = split(last alts, choice, " ")
            for (k = 1; k <= m; k++) {
                form = (base == "" ? "" : base " ") choice[k]
                if (index(form " ", typed " ") == 1 && length(form) > length(typed)) {
                    rest = substr(form, length(typed) + 2)
                    sub(/ .*/, "", rest)
                    print rest
                }
            }
        }' <<<"$help" | sort -u
}

# The options "brenikctl COMMAND..." takes, as its parser knows them; --help everywhere, also
# where no parser is reached ("brenikctl serial", "brenikctl frame search").
_brenikctl_options() {
    {
        echo --help
        "$@" --list-options 2>/dev/null
    } | grep -E -- '^--[a-z0-9][a-z0-9-]*$' | sort -u
}

# The values of OPTION (the last argument) where the help text of "brenikctl COMMAND..."
# shows a fixed set: "--format table|json|csv", and "--a, --b: on|off" for a group of options.
_brenikctl_choices() {
    local option="${!#}"
    _brenikctl_help "${@:1:$#-1}" | awk -v option="$option" '
        {
            gsub(/[][()]/, " ")
            n = split($0, w, " ")
            for (k = 1; k <= n; k++) {
                name = w[k]
                if (name !~ /^--[a-z0-9][a-z0-9-]*[,:]?$/) { group = ""; continue }
                if (name ~ /,$/) { group = group " " substr(name, 1, length(name) - 1); continue }
                sub(/:$/, "", name)
                if (k < n && w[k + 1] ~ /^[a-z0-9][a-z0-9.-]*(\|[a-z0-9][a-z0-9.-]*)+$/) {
                    m = split(group " " name, names, " ")
                    for (j = 1; j <= m; j++)
                        if (names[j] == option) { gsub(/\|/, "\n", w[k + 1]); print w[k + 1] }
                }
                group = ""
            }
        }' | sort -u
}

_brenikctl() {
    local cur="${COMP_WORDS[COMP_CWORD]}"
    local prev="${COMP_WORDS[COMP_CWORD - 1]}"
    local prog="${COMP_WORDS[0]}"
    # The command and subcommand words typed before the first option.
    local path=() i
    for ((i = 1; i < COMP_CWORD; i++)); do
        [[ "${COMP_WORDS[i]}" == -* ]] && break
        path+=("${COMP_WORDS[i]}")
    done
    COMPREPLY=()
    # "--option=value": bash splits it at the "=".
    local option=""
    if [[ "$cur" == "=" && "$prev" == --* ]]; then
        option="$prev" cur=""
    elif [[ "$prev" == "=" ]] && ((COMP_CWORD >= 2)); then
        option="${COMP_WORDS[COMP_CWORD - 2]}"
    elif [[ "$prev" == --* ]]; then
        option="$prev"
    fi
    if [[ -n "$option" && "$cur" != -* ]] && ((${#path[@]})); then
        local choices
        choices="$(_brenikctl_choices "$prog" "${path[@]}" "$option")"
        if [[ -n "$choices" ]]; then
            COMPREPLY=($(compgen -W "$choices" -- "$cur"))
            return 0
        fi
    fi
    if [[ "$cur" == -* ]]; then
        COMPREPLY=($(compgen -W "$(_brenikctl_options "$prog" "${path[@]}")" -- "$cur"))
    elif ((i == COMP_CWORD)); then
        COMPREPLY=($(compgen -W "$(_brenikctl_subcommands "$prog" "${path[@]}")" -- "$cur"))
    fi
    # Nothing offered (an option's value, a file name): bash's own file name completion.
    return 0
}

complete -o default -F _brenikctl brenikctl
