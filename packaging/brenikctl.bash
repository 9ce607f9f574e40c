# bash completion for brenikctl
#
# Commands, subcommands and options are read from brenikctl's own --help texts when they are
# asked for, so the completion always matches the program that is installed.

# _brenikctl_help PROGRAM [COMMAND...]: the help text of that command.
_brenikctl_help() {
    "$@" --help 2>/dev/null
}

# The subcommands that may follow "brenikctl COMMAND...": the commands listed under
# "Commands:", or the words that follow the command in the usage lines
# ("brenikctl serial read --port ...", "brenikctl frame search | com-read").
_brenikctl_subcommands() {
    local help prefix="${*:2}"
    help="$(_brenikctl_help "$@")" || return 0
    if [[ -z "$prefix" ]]; then
        awk '/^Commands:/ { on = 1; next } on && /^  [a-z]/ { print $1 } on && /^$/ { on = 0 }' \
            <<<"$help"
        return 0
    fi
    awk -v p="brenikctl $prefix " '
        { i = index($0, p) }
        i > 0 {
            n = split(substr($0, i + length(p)), w, " ")
            for (k = 1; k <= n; k++) {
                if (w[k] == "|") continue
                if (w[k] !~ /^[a-z][a-z0-9-]*$/) break
                print w[k]
            }
        }' <<<"$help"
}

# Every --option the help text of "brenikctl COMMAND..." names.
_brenikctl_options() {
    _brenikctl_help "$@" | grep -o -- '--[a-z0-9][a-z0-9-]*' | sort -u
    (($# == 1)) && echo --version
}

_brenikctl() {
    local cur="${COMP_WORDS[COMP_CWORD]}"
    local prog="${COMP_WORDS[0]}"
    # The command and subcommand words typed before the first option.
    local path=() i
    for ((i = 1; i < COMP_CWORD; i++)); do
        [[ "${COMP_WORDS[i]}" == -* ]] && break
        path+=("${COMP_WORDS[i]}")
    done
    COMPREPLY=()
    if [[ "$cur" == -* ]]; then
        COMPREPLY=($(compgen -W "$(_brenikctl_options "$prog" "${path[@]}")" -- "$cur"))
    elif ((i == COMP_CWORD)); then
        COMPREPLY=($(compgen -W "$(_brenikctl_subcommands "$prog" "${path[@]}")" -- "$cur"))
    fi
    # Nothing offered (an option's value, a file name): bash's own file name completion.
    return 0
}

complete -o default -F _brenikctl brenikctl
