#!/usr/bin/env bash
# The Windows setup program as users and deployment tools run it, under wine:
# silent installs and uninstalls, what they leave in the folders hosts search and
# in the registry, and how setup stops when something of the user's is in the way.
#   check-windows-setup.sh SETUP VERSION BUNDLE [CLAP]
# SETUP is the setup program, VERSION the version it must register, BUNDLE a
# bundle whose Windows part (Contents/x86_64-win and Contents/Resources) it must
# install, every file byte for byte (the zip's bundle), and CLAP the CLAP module
# it must install, when it packs one. Each scenario runs in a fresh wine
# prefix: one is made per run and copied for each, under WORK (build/setup-test).
# When Steinberg's Windows validator is in ../shared/tools, it checks the bundle
# as installed; without it, that check says it skipped itself.
set -uo pipefail
[ $# -ge 3 ] || { sed -n '2,11s/^# \{0,1\}//p' "$0"; exit 2; }
root=$(cd "$(dirname "$0")/../.." && pwd)
setup=$(realpath "$1") version=$2 bundle=$(realpath "$3") clap=${4:+$(realpath "$4")}
work=${WORK:-$root/build/setup-test}
validator=$root/../shared/tools/x86_64-win/vst3-validator.exe
export WINEDEBUG=-all
# Wine reads no input here: none of the loops' lines go to it.
wine() { command wine "$@" </dev/null; }

key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\quillmere'
failures=0

ok() { echo "ok: $scenario: $*"; }
fail() { echo "FAIL: $scenario: $*"; failures=$((failures + 1)); }
# check DESCRIPTION COMMAND...: ok when COMMAND succeeds.
check() {
  local description=$1
  shift
  if "$@"; then ok "$description"; else fail "$description"; fi
}

# ---------------------------------------------------------------------------
# Prefixes and the places in them.

rm -rf "$work" && mkdir -p "$work" || exit 1
template=$work/template
WINEPREFIX=$template wineboot -i >"$work/wineboot.log" 2>&1 &&
  WINEPREFIX=$template wineserver -w ||
  { cat "$work/wineboot.log"; echo "FAIL: wineboot could not make a prefix"; exit 1; }

# begin NAME: a fresh prefix for the scenario NAME, with the places in it.
begin() {
  scenario=$1 failures_before=$failures
  export WINEPREFIX=$work/$scenario
  cp -a "$template" "$WINEPREFIX"
  common="$WINEPREFIX/drive_c/Program Files/Common Files"
  vst3=$common/VST3 clapdir=$common/CLAP
  own="$WINEPREFIX/drive_c/Program Files/quillmere"
}

# end: the scenario's wine server stopped, its prefix removed unless it failed.
end() {
  wineserver -k
  [ $failures -ne $failures_before ] || rm -rf "$WINEPREFIX"
}

# run_setup: setup.exe /S; its standard error in $work/$scenario.err.
run_setup() {
  wine "$setup" /S 2>"$work/$scenario.err"
}

# The registry value NAME of the uninstall entry, as reg prints it.
value() {
  wine reg query "$key" /v "$1" 2>/dev/null | tr -d '\r' | sed -n "s/^    $1    REG_[A-Z_]*    //p"
}

# uninstall NAME [OPTION]: the entry's command NAME with OPTION, run as Windows
# runs it: as one command line (a batch file holds it), waited for.
uninstall() {
  local command
  command=$(value "$1")
  [ -n "$command" ] || { echo "  the entry has no $1"; return 1; }
  printf '@%s%s\r\n' "$command" "${2:+ $2}" >"$WINEPREFIX/drive_c/uninstall.bat"
  wine cmd /c 'C:\uninstall.bat'
}

# How many uninstall entries carry quillmere's name.
entries() {
  wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s | tr -d '\r' |
    grep -c '^    DisplayName    REG_SZ    quillmere'
}

# Every file and folder below the plug-in folders and the program folder, with
# the contents of each file: what must come out of an uninstall as it went in.
listing() {
  local dir
  for dir in "$vst3" "$clapdir" "$own"; do
    [ -e "$dir" ] || continue
    find "$dir" -printf '%y %P\n' | sort
    find "$dir" -type f -exec sha256sum {} + | sort
  done
}

# ---------------------------------------------------------------------------
# What an install must give.

# installed: the Windows part of BUNDLE, and nothing else, in the VST3 folder's
# quillmere.vst3, the CLAP module when packed, and the uninstaller.
windows_part=(Contents/x86_64-win Contents/Resources)
installed() {
  local file missing=0
  diff <(cd "$bundle" && find "${windows_part[@]}" -type f | sort) \
      <(cd "$vst3/quillmere.vst3" && find . -type f -printf '%P\n' | sort) ||
    { echo "  the installed bundle's files differ from BUNDLE's Windows part (< BUNDLE, > installed)"; missing=1; }
  while IFS= read -r file; do
    cmp -s "$bundle/$file" "$vst3/quillmere.vst3/$file" || { echo "  $file differs from BUNDLE's"; missing=1; }
  done < <(cd "$bundle" && find "${windows_part[@]}" -type f)
  if [ -n "$clap" ]; then
    cmp -s "$clap" "$clapdir/quillmere.clap" || { echo "  CLAP/quillmere.clap is not CLAP"; missing=1; }
  fi
  [ -f "$own/uninstall.exe" ] || { echo "  no uninstall.exe in Program Files/quillmere"; missing=1; }
  return $missing
}

# registered: the uninstall entry with its values. EstimatedSize is what the
# installed files take in KiB, each file rounded up. The quiet uninstall command
# is tested by running it.
registered() {
  local name expected actual wrong=0 size
  size=$(find "$vst3/quillmere.vst3" ${clap:+"$clapdir/quillmere.clap"} "$own" -type f -printf '%s\n' |
    awk '{ n += int(($1 + 1023) / 1024) } END { print n }')
  local uninstaller='C:\Program Files\quillmere\uninstall.exe'
  while IFS='|' read -r name expected; do
    actual=$(value "$name")
    [ "$actual" = "$expected" ] || { echo "  $name is '$actual', not '$expected'"; wrong=1; }
  done <<EOF
DisplayName|quillmere (Lumivarden notch filter example)
DisplayVersion|$version
Publisher|Corvanel
InstallLocation|C:\\Program Files\\quillmere
EstimatedSize|$(printf '0x%x' "$size")
UninstallString|"$uninstaller"
EOF
  return $wrong
}

# gone: nothing of setup's left, neither a file nor a folder nor the entry.
gone() {
  local left=0
  [ ! -e "$vst3/quillmere.vst3" ] || { echo "  VST3/quillmere.vst3 is still there"; left=1; }
  [ -z "$clap" ] || [ ! -e "$clapdir/quillmere.clap" ] || { echo "  CLAP/quillmere.clap is still there"; left=1; }
  [ ! -e "$own" ] || { echo "  Program Files/quillmere is still there"; left=1; }
  ! wine reg query "$key" >/dev/null 2>&1 || { echo "  the uninstall entry is still there"; left=1; }
  return $left
}

validates() {
  if [ ! -f "$validator" ]; then
    echo "SKIP: $scenario: $validator is not there, so the validator did not run"
    return 0
  fi
  wine "$validator" 'C:\Program Files\Common Files\VST3\quillmere.vst3' >"$work/$scenario.validator.log" 2>&1 ||
    { tail -n 30 "$work/$scenario.validator.log"; return 1; }
}

# ---------------------------------------------------------------------------
# The scenarios.

# A silent install puts every file in place and registers the entry; the
# installed bundle passes the validator; the quiet uninstall command takes all
# of it away, and only it: another plug-in in each folder, and a file a user
# left in quillmere's bundle (with the folders that hold it), stay. So does a
# quillmere.clap the user put there (from the zip) when setup has no CLAP module.
begin install
mkdir -p "$vst3/other.vst3/Contents/x86_64-win" "$clapdir"
echo other >"$vst3/other.vst3/Contents/x86_64-win/other.vst3"
echo other >"$clapdir/other.clap"
[ -n "$clap" ] || echo "the zip's" >"$clapdir/quillmere.clap"
others=$(listing)
check "setup /S exits 0" run_setup
check "every file in place" installed
check "the uninstall entry with its values" registered
check "the installed bundle passes the validator" validates
echo notes >"$vst3/quillmere.vst3/Contents/notes.txt"
check "the quiet uninstall command exits 0" uninstall QuietUninstallString
check "the uninstall leaves nothing of quillmere's but the user's file" \
  [ "$(find "$vst3/quillmere.vst3" -printf '%P\n' 2>/dev/null | sort | xargs)" = "Contents Contents/notes.txt" ]
rm -rf "$vst3/quillmere.vst3"
check "the uninstall removed the rest, and the entry" gone
check "the other plug-ins are as they were" [ "$(listing)" = "$others" ]
end

# Setup run again over an earlier install (here an older version whose module
# differs) replaces the files in place and leaves one entry, with the new
# version; the uninstaller then removes everything.
begin reinstall
check "setup /S exits 0" run_setup
wine reg add "$key" /v DisplayVersion /d 1.0.0.0 /f >/dev/null
echo '{}' >"$vst3/quillmere.vst3/Contents/Resources/moduleinfo.json"
check "setup /S again exits 0" run_setup
check "every file replaced" installed
check "one uninstall entry" [ "$(entries)" -eq 1 ]
check "the entry with the new version and the other values" registered
check "the quiet uninstall command exits 0" uninstall QuietUninstallString
check "nothing of quillmere's is left" gone
end

# The uninstall command that Settings > Apps runs, made silent as deployment tools
# do when an entry has no quiet command: the uninstaller runs a copy of itself
# from the temporary folder, does not wait for it, and that copy removes all.
begin uninstall-string
check "setup /S exits 0" run_setup
check "the uninstall command with /S exits 0" uninstall UninstallString /S
wineserver -w
check "once its copy has ended, nothing of quillmere's is left" gone
end

# Something of the user's where setup would put a folder or a file: setup stops
# with one line that names it and exit code 2, and changes nothing at all.
leftovers=(
  "leftover-bundle file VST3/quillmere.vst3"
  "leftover-module folder VST3/quillmere.vst3/Contents/x86_64-win/quillmere.vst3"
  "leftover-vst3-folder file VST3"
)
[ -z "$clap" ] || leftovers+=("leftover-clap folder CLAP/quillmere.clap")
for leftover in "${leftovers[@]}"; do
  read -r name kind place <<<"$leftover"
  begin "$name"
  mkdir -p "$(dirname "$common/$place")"
  if [ "$kind" = file ]; then echo "a user's" >"$common/$place"; else mkdir -p "$common/$place/inside"; fi
  before=$(listing)
  run_setup
  check "setup /S exits 2" [ $? -eq 2 ]
  message=$(grep -v '^\s*$' "$work/$scenario.err")
  check "one line on the standard error: $message" [ "$(grep -c . <<<"$message")" -eq 1 ]
  check "the line names ${place//\//\\}" grep -q -F "${place//\//\\}" <<<"$message"
  check "nothing changed" [ "$(listing)" = "$before" ]
  check "no uninstall entry" [ "$(entries)" -eq 0 ]
  end
done

rm -rf "$template"
[ $failures -eq 0 ]
