# Sourced by the container tools, which run as root: the state folder they write in, its lock and
# the names they write there. Whoever may write a folder on the way to it may put another folder,
# or a link to one of root's files, in the place of the next, and have root write there: every
# part of its path that is there is checked before anything is written in it.

# Why `folder` (an absolute path, no . nor .. in it) is not root's alone, or nothing. Each part
# there must be a folder, not a link, root's, that neither its group nor others may write; above
# the state folder itself a folder others may write is taken where it is sticky, as /tmp is, since
# no one else may then rename or remove what root made in it. A part not there yet is made by
# the caller, which checks again once it has.
state_folder_fault() {  # folder
  local folder=$1 path= part owner mode i
  local -a parts
  IFS=/ read -r -a parts <<<"${folder#/}"
  for ((i = -1; i < ${#parts[@]}; i++)); do
    if ((i < 0)); then
      path=/
    else
      part=${parts[i]}
      [[ -n $part ]] || continue
      path=${path%/}/$part
    fi
    if [[ -L $path ]]; then echo "$path is a symbolic link"; return; fi
    [[ -e $path ]] || return 0
    [[ -d $path ]] || { echo "$path is not a folder"; return; }
    read -r owner mode < <(stat -c '%u %a' -- "$path")
    mode=$((8#$mode))
    ((owner == 0)) || { echo "$path belongs to uid $owner"; return; }
    ((mode & 8#022)) || continue
    ((i < ${#parts[@]} - 1 && mode & 8#1000)) && continue
    if ((mode & 8#002)); then
      echo "$path is writable by all"
    else
      echo "$path is writable by group $(stat -c %g -- "$path")"
    fi
    return
  done
}

# Checks `folder`, makes what is missing of it (0755) and checks it again, then takes the run's
# lock: the folder lock in it, 0700, which no one but root can open, so that no other user can
# hold it. Ends the tool with status 1 and one line where the folder is refused, or held.
take_state_folder() {  # tool, folder
  local tool=$1 folder=$2 fault lock=$2/lock
  fault=$(state_folder_fault "$folder")
  [[ -z $fault ]] || { echo "$tool: state folder $folder refused: $fault" >&2; exit 1; }
  mkdir -p -m 0755 -- "$folder"
  fault=$(state_folder_fault "$folder")
  [[ -z $fault ]] || { echo "$tool: state folder $folder refused: $fault" >&2; exit 1; }
  # Earlier versions locked a file there that anyone could open, and hold.
  if [[ -L $lock || ! -d $lock || $(stat -c '%u %a' -- "$lock") != '0 700' ]]; then
    rm -rf -- "$lock"
    mkdir -m 0700 -- "$lock"
  fi
  exec 8<"$lock"
  flock -n 8 || { echo "$tool: another run holds $folder" >&2; exit 1; }
}

# Removes what is at the names given, which the tool then makes anew: with noclobber, which the
# tools set, a name left there is never written through, nor a link an earlier owner of the
# folder put in its place.
fresh() { rm -rf -- "$@"; }
