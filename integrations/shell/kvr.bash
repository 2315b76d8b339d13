# bash completion for kvr: its commands, each command's options, and file arguments. The
# commands and options are read from kvr's own help when completing, so they are always the
# installed program's.

# The options of `kvr COMMAND --help` ("  -o, --output DIR   ..."), one a line: the long name,
# then the value's name when it takes one.
_kvr_options() {
  "$1" "$2" --help 2>/dev/null |
    sed -nE 's/^  (-[A-Za-z], |    )(--[a-z][-a-z]*)( ([A-Z][A-Z.a-z]*))?.*/\2 \4/p'
}

_kvr() {
  local cur prev words cword
  _init_completion || return
  local kvr=${words[0]}

  if ((cword == 1)); then
    local commands
    commands=$("$kvr" --help 2>/dev/null | awk '/^Commands:/ { on = 1; next } /^$/ { on = 0 } on { print $1 }')
    COMPREPLY=($(compgen -W "$commands --help --version" -- "$cur"))
    return
  fi

  local command=${words[1]} options value_name
  options=$(_kvr_options "$kvr" "$command")
  # The value of an option that takes one: a folder, a file, or something that is neither.
  case $prev in
    -[A-Za-z]) prev=$("$kvr" "$command" --help 2>/dev/null | sed -nE "s/^  $prev, (--[a-z][-a-z]*).*/\1/p") ;;
  esac
  if [[ $prev == --* ]]; then
    value_name=$(awk -v option="$prev" '$1 == option { print $2 }' <<<"$options")
    case $value_name in
      DIR) _filedir -d; return ;;
      OUT | FILE | *.* ) _filedir; return ;;
      ?*) return ;;
    esac
  fi

  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "$(awk '{ print $1 }' <<<"$options")" -- "$cur"))
    return
  fi
  _filedir
}
complete -F _kvr kvr
