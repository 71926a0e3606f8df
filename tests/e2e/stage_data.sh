# Sourced by the whole-program tests. stage_data DATA DIR: the sample data in DIR for a run to write into.
# The three programs, the pack and the videos make up most of the data's 90 MB and no run writes them (the
# programs write only loose files: settings, logs, keys.log, saves, levels and pictures), so they are hard
# links to DATA's files where DIR lies on the same file system; everything else is copied. A test that
# damages one of those files (a truncated pack) copies the whole data with cp -r instead. Logs a program
# left in DATA (someone played there) are not copied: a test that waits for a line of the new run's
# DEBUG.LOG would find it in the old one before the program has even started.
stage_data() {
  local data="$1" dir="$2" entry shared="kv_soft kv_dx5 kv_glide kvdata.big" copies=()
  mkdir -p "$dir/pak2"
  for entry in "$data"/* "$data"/.[!.]*; do
    [ -e "$entry" ] || continue
    case " $shared pak2 DEBUG.LOG DEBUG2.LOG keys.log " in *" ${entry##*/} "*) continue ;; esac
    copies+=("$entry")
  done
  [ ${#copies[@]} -eq 0 ] || cp -r "${copies[@]}" "$dir"/ || return 1
  link_or_copy() {  # link_or_copy DEST_DIR FILE...
    local to="$1"
    shift
    [ $# -eq 0 ] && return 0
    ln -f "$@" "$to"/ 2>/dev/null || cp -f "$@" "$to"/
  }
  local files=()
  for entry in $shared; do [ -e "$data/$entry" ] && files+=("$data/$entry"); done
  link_or_copy "$dir" "${files[@]}" || return 1
  files=("$data"/pak2/*)
  [ -e "${files[0]}" ] || files=()
  link_or_copy "$dir/pak2" "${files[@]}"
}

# run_limit SECONDS: the time limit of one program run. The sanitizer build (KV_RUN_LENGTH=short) runs the
# programs several times slower, and a machine whose every core is busy slower again: there the limit is
# five times as long, so that it still catches a run that hangs but not one that waits for a core.
run_limit() {
  if [ "${KV_RUN_LENGTH:-full}" = short ]; then echo $(($1 * 5)); else echo "$1"; fi
}

# device_switch PROGRAM: the device switch the launcher gives the program. kv_dx5 starts only with one; the
# launcher names the primary device with an identifier of zeros, which is the default GL device here.
device_switch() {
  [ "$1" = kv_dx5 ] && echo "-guid:00000000000000000000000000000000"
  return 0
}
