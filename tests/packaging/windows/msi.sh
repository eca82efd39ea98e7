#!/bin/sh
# The installer under Wine: a quiet per-user install puts the programs in the user's
# LocalAppData\Programs\Orvanti, where orvanti-cli.exe runs and finds its DLLs; the orvanti: links
# and Apps & Features are registered; a quiet uninstall takes the program files and the
# registrations away and leaves the token made in between.
# Usage: msi.sh <wine> <orvanti.msi> <the build's orvanti-cli.exe> <version> <yes|no: with orvanti.exe>
# Runs in the Wine prefix of scripts/test-windows (WINEPREFIX, its wineserver). Wine's output goes
# to files: its services keep a pipe open long after the program ends.
set -u
: "${WINEPREFIX:?needs the Wine prefix of scripts/test-windows}"
wine=$1 msi=$2 build_cli=$3 version=$4 with_app=$5
work=$(mktemp -d)
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
windows_path() { printf 'Z:%s' "$1" | tr / '\\'; }
# Runs a Windows program quietly; its output is in $work/out and $work/err.
run() { "$wine" "$@" >"$work/out" 2>"$work/err" </dev/null; }

# The user's store goes to a folder of this test: the library finds it through the "AppData"
# value of the user's Shell Folders key, which gets its old value back at the end. Wine's
# msiexec writes the user's real folders back into that key, so it is set again after each run.
folders='HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders'
run reg query "$folders" /v AppData
old_appdata=$(tr -d '\r' <"$work/out" | awk '$1 == "AppData" { sub(/^.*REG_SZ[ \t]+/, ""); print }')
restore() {
  if [ -n "$old_appdata" ]; then
    "$wine" reg add "$folders" /v AppData /t REG_SZ /d "$old_appdata" /f >/dev/null 2>&1 </dev/null
  fi
  rm -rf "$work"
}
trap restore EXIT
mkdir -p "$work/data"
private_store() {
  run reg add "$folders" /v AppData /t REG_SZ /d "$(windows_path "$work/data")" /f ||
    { echo "FAIL: the store could not be moved to a private folder"; exit 1; }
}

start=$(date +%s)
run msiexec /i "$(windows_path "$msi")" /qn || fail "the install ended with $? ($(cat "$work/err"))"
private_store
profile=$WINEPREFIX/drive_c/users/$(id -un)/AppData
dir=$profile/Local/Programs/Orvanti
shortcut="$profile/Roaming/Microsoft/Windows/Start Menu/Programs/Orvanti.lnk"
programs="orvanti-cli.exe ovcore.dll brisel.dll"
[ "$with_app" = yes ] && programs="$programs orvanti.exe"
for file in $programs; do
  [ -f "$dir/$file" ] || fail "$file is not installed in $dir"
done
if [ "$with_app" = yes ]; then
  [ -f "$shortcut" ] || fail "the Start menu has no Orvanti entry"
else
  [ ! -e "$shortcut" ] || fail "the Start menu has an entry for an orvanti.exe the package lacks"
fi

# The installed program, from the install folder, with the DLLs beside it.
run "$dir/orvanti-cli.exe" --version
grep -q "$version" "$work/out" || fail "the installed orvanti-cli.exe --version printed: $(cat "$work/out" "$work/err")"
run "$dir/orvanti-cli.exe" new "Kept Token" || fail "the installed program could not make a token: $(cat "$work/err")"
run "$dir/orvanti-cli.exe" list --json
grep -q '"Kept Token"' "$work/out" || fail "the installed program does not list its token: $(cat "$work/out")"

# The installed desktop application starts from its folder (a missing DLL would end it at once
# with an error) and keeps running on its window until it is ended.
if [ "$with_app" = yes ]; then
  "$wine" "$dir/orvanti.exe" >/dev/null 2>&1 </dev/null &
  sleep 4
  # Only a running program can be ended (Wine's tasklist lists nothing).
  run taskkill /f /im orvanti.exe || fail "the installed orvanti.exe does not run: $(cat "$work/err")"
  wait
fi

# The orvanti: links, only with the desktop application that opens them.
run reg query 'HKCU\Software\Classes\orvanti\shell\open\command' /ve
if [ "$with_app" = yes ]; then
  tr -d '\r' <"$work/out" | grep -qF 'Orvanti\orvanti.exe" "%1"' ||
    fail "orvanti: links do not start orvanti.exe: $(cat "$work/out")"
  run reg query 'HKCU\Software\Classes\orvanti' /v 'URL Protocol' || fail "orvanti: is not a URL protocol"
else
  grep -q 'orvanti.exe' "$work/out" && fail "orvanti: links point at an orvanti.exe the package lacks"
fi

# Apps & Features: the product and its version among the uninstall entries. Wine writes a per-user
# package's entry under the machine's key; Windows keeps it with the user's installer records.
uninstall_entry() {
  : >"$work/entries"
  for root in HKCU HKLM; do
    run reg query "$root\Software\Microsoft\Windows\CurrentVersion\Uninstall" /s
    tr -d '\r' <"$work/out" >>"$work/entries"
  done
  grep -q "DisplayName.*REG_SZ.*Orvanti" "$work/entries" &&
    grep -q "DisplayVersion.*REG_SZ.*$version" "$work/entries"
}
uninstall_entry || fail "Apps & Features has no Orvanti $version"

run msiexec /x "$(windows_path "$msi")" /qn || fail "the uninstall ended with $? ($(cat "$work/err"))"
private_store
for file in $programs; do
  [ ! -e "$dir/$file" ] || fail "$file is still in $dir after the uninstall"
done
[ ! -d "$dir" ] || fail "the install folder $dir is left behind"
[ ! -e "$shortcut" ] || fail "the Start-menu entry is left behind"
run reg query 'HKCU\Software\Classes\orvanti' && fail "the orvanti: protocol is still registered"
uninstall_entry && fail "Apps & Features still lists Orvanti"

# The user's tokens are no part of the package.
run "$build_cli" list --json
grep -q '"Kept Token"' "$work/out" || fail "the token is gone after the uninstall: $(cat "$work/out" "$work/err")"
ls "$work/data"/*/*/*/*.tk3 >/dev/null 2>&1 || fail "the token was not made in the private store"

echo "install, run and uninstall took $(($(date +%s) - start)) s"
[ "$failures" -eq 0 ]
