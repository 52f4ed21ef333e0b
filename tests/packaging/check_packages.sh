#!/usr/bin/env bash
# Builds the .deb and the portable .tar.gz of a build tree and inspects them
# without installing: the file list and modes, the control fields, the desktop
# entry, icon and metainfo, and the maintainer scripts, run in scratch roots
# under fakeroot the way dpkg runs them: a new install, an upgrade from 0.1's
# layout, removal, purge, and links an operator of group video planted.
#   check_packages.sh <cpack> <build folder> <project version>
set -uo pipefail

cpack=$1
build=$2
project_version=$3

app_dir=/opt/kamvist
state_dir=/var/lib/kamvist
app_id=org.kamvist.kamvist

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

for tool in dpkg-deb dpkg-shlibdeps dpkg-statoverride fakeroot file desktop-file-validate appstreamcli sqlite3; do
  command -v "$tool" >/dev/null || { echo "missing $tool: tools/kamvist.sh test installs it" >&2; exit 1; }
done

# One fakeroot session for the whole run: chown, chgrp and dpkg-statoverride
# in the scratch roots act as root would, and what they did is remembered.
if [ -z "${FAKEROOTKEY:-}" ]; then
  exec fakeroot -- "$0" "$@"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

version=$(sed -n 's/^KAMVIST_PACKAGE_VERSION:STRING=//p' "$build/CMakeCache.txt")
version=${version:-$project_version}

if ! "$cpack" --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log" >&2
  echo "FAIL: cpack" >&2
  exit 1
fi
shopt -s nullglob
debs=("$work"/out/*.deb)
tarballs=("$work"/out/*.tar.gz)
shopt -u nullglob
if [ ${#debs[@]} -ne 1 ] || [ ${#tarballs[@]} -ne 1 ]; then
  ls -l "$work/out" >&2
  echo "FAIL: expected one .deb and one .tar.gz" >&2
  exit 1
fi
deb=${debs[0]}
tarball=${tarballs[0]}

# --- the .deb: files and modes -------------------------------------------------

dpkg-deb -c "$deb" | awk '{ print $1, $2, $6, $8 }' >"$work/deb.list"

while read -r mode path; do
  [ -n "$mode" ] || continue
  grep -q "^$mode root/root $path\( \|$\)" "$work/deb.list" || fail "deb lacks $mode $path"
done <<TABLE
-rwxr-xr-x ./opt/kamvist/Kamvist
-rwxr-xr-x ./opt/kamvist/libexec/kamvist-make-catalogue
lrwxrwxrwx ./usr/bin/kamvist
-rw-r--r-- ./usr/share/applications/$app_id.desktop
-rw-r--r-- ./usr/share/icons/hicolor/scalable/apps/$app_id.svg
-rw-r--r-- ./usr/share/metainfo/$app_id.metainfo.xml
-rw-r--r-- ./usr/share/doc/kamvist/README.Debian
TABLE

awk '$2 != "root/root" || ($1 !~ /^l/ && $1 !~ /^[-d]rw[x-]r-[x-]r-[x-]$/)' "$work/deb.list" >"$work/odd"
[ -s "$work/odd" ] && fail "deb entries not owned by root or writable by others: $(cat "$work/odd")"

# State is never a package file, or an upgrade would replace it.
grep -E '(\.db|\.ini|\.mpg|\.bmp)( |$)|/dat/|/zpjpg|/var/' "$work/deb.list" >"$work/state"
[ -s "$work/state" ] && fail "deb carries state: $(cat "$work/state")"

# --- the .deb: control fields --------------------------------------------------

[ "$(dpkg-deb -f "$deb" Package)" = kamvist ] || fail "package name $(dpkg-deb -f "$deb" Package)"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "version $(dpkg-deb -f "$deb" Version), expected $version"
depends=$(dpkg-deb -f "$deb" Depends)
# Found by dpkg-shlibdeps, then the ones loaded at run time.
for needed in 'libc6' 'libqt6widgets6' 'libqt6sql6' 'libavcodec[0-9]+' 'libavdevice[0-9]+' 'libswscale[0-9]+' \
              'libqt6sql6-sqlite' 'libqt6sql6-psql' 'qt6-qpa-plugins' 'qt6-translations-l10n' 'fonts-wqy-zenhei' 'xdg-utils'; do
  echo "$depends" | grep -Eq "(^|, )$needed( |,|$)" || fail "Depends lacks $needed: $depends"
done
# The description says where the operators' data is kept and that purging leaves it.
description=$(dpkg-deb -f "$deb" Description)
for phrase in purging "$state_dir"; do
  grep -qiF "$phrase" <<<"$description" || fail "the description does not mention '$phrase'"
done

# --- scratch roots -------------------------------------------------------------

dpkg-deb -e "$deb" "$work/control"
for script in postinst postrm; do
  [ "$(stat -c %a "$work/control/$script" 2>/dev/null)" = 755 ] || fail "$script missing or not mode 755"
done

roots=0
# A new scratch root with the .deb unpacked in it, as dpkg leaves it before it
# runs postinst configure; sets root, admin, app and state for the helpers.
unpack_root() {
  roots=$((roots + 1))
  root=$work/root$roots
  admin=$root/var/lib/dpkg
  app=$root$app_dir
  state=$root$state_dir
  mkdir "$root"
  in_root "umask 022; dpkg-deb -x '$deb' '$root'; mkdir -p '$admin' '$root/etc/profile.d'; : >'$admin/statoverride'"
}
# Runs a command as dpkg runs the scripts, with DPKG_ROOT in the scratch root.
as_dpkg() {
  env DPKG_ROOT="$root" DPKG_ADMINDIR="$admin" "$@"
}
in_root() { as_dpkg sh -c "set -e; $1"; }
# Runs a maintainer script; its output goes to $work/log.
run() { as_dpkg "$work/control/$1" "$2" "${3:-}" >"$work/log" 2>&1; }
output() { tr '\n' ' ' <"$work/log"; }

# Every entry of the scratch root with its owner, group, mode and link target,
# and the bytes of every file: what "nothing changed" compares.
whole_root() {
  in_root "cd '$root'; find . -printf '%y %u %g %m %p %l\n' | LC_ALL=C sort; find . -type f -exec sha256sum {} + | LC_ALL=C sort"
}

# The operators' files: type, owner, group and mode of every entry but the
# program's, and the bytes of every file but the settings file and the
# catalogue, which an upgrade from 0.1 rewrites.
listing() {
  in_root "cd '$1'; find . -mindepth 1 \\( -path ./Kamvist -o -path ./libexec \\) -prune -o -printf '%y %u %g %m %p\n' | LC_ALL=C sort
           find . \\( -path ./Kamvist -o -path ./libexec \\) -prune -o -type f ! -path ./Kamvist.ini ! -path ./dat/dzxcb.db -exec sha256sum {} + | LC_ALL=C sort"
}

# What an operator keeps in the state folder: files with group, mode and
# bytes; folders by name, as purge takes their group write.
operators_files() {
  in_root "cd '$state'; find . -type d -printf '%y %p\n' -o -printf '%y %g %m %p\n' | LC_ALL=C sort
           find . -type f -exec sha256sum {} + | LC_ALL=C sort"
}

# Nobody but root may change what anyone runs: no package entry, nor a folder
# on the way to the program, may belong to someone else or be writable by others.
check_program_files() {
  local paths=("$app_dir" "$app_dir/Kamvist" "$app_dir/libexec" "$app_dir/libexec/kamvist-make-catalogue"
               /opt /usr/bin /usr/bin/kamvist)
  while read -r _ _ path _; do
    path=${path#.}
    paths+=("${path%/}")
  done <"$work/deb.list"
  local odd
  odd=$(in_root "cd '$root'; find $(printf "'.%s' " "${paths[@]}") -maxdepth 0 \\( ! -user 0 -o ! -type l -perm /022 \\) -printf '%u %g %m %p\n'" 2>&1)
  [ -z "$odd" ] || fail "$1: program files others than root can change: $odd"
}

# The state folder after an install: root, group video, 2770. fakeroot
# records chgrp, but not the group and setgid bit a new entry inherits from
# its folder, so those are read from the real file system.
check_state_layout() {
  local actual
  actual=$(in_root "find '$state' -maxdepth 0 -printf '%y %u %g %m'")
  [ "$actual" = "d root video 2770" ] || fail "$1: $state_dir is '$actual', expected 'd root video 2770'"
  local folder_group kind mode path
  folder_group=$(env -u LD_PRELOAD stat -c %g "$state")
  while read -r kind mode path; do
    [ -n "$kind" ] || continue
    actual=$(env -u LD_PRELOAD find "$state/$path" -maxdepth 0 -printf '%y %m %G' 2>&1)
    [ "$actual" = "$kind $mode $folder_group" ] \
      || fail "$1: $state_dir/$path is '$actual', expected '$kind $mode' with the folder's group $folder_group"
  done <<TABLE
d 2770 dat
d 2770 zpjpg
f 660 dat/dzxcb.db
f 660 Kamvist.ini
TABLE
}

# A file and a folder a planted link points at, with known bytes and modes.
make_targets() {
  in_root "umask 022; echo 'echo harmless' >'$root/etc/profile.d/x.sh'; chmod 644 '$root/etc/profile.d/x.sh'"
}
# Plants what a row describes at path: a link to the file, to the folder, a
# dangling link, a link to a copy of what was there, the same copy owned by an
# operator in its place, or a file.
plant() {
  local kind=$1 path=$root$2
  case $kind in
    link-file) in_root "rm -rf '$path'; ln -s '$root/etc/profile.d/x.sh' '$path'" ;;
    link-folder) in_root "rm -rf '$path'; ln -s '$root/etc/profile.d' '$path'" ;;
    dangling) in_root "rm -rf '$path'; ln -s '$root/etc/profile.d/planted.sh' '$path'" ;;
    link-copy) in_root "mv '$path' '$root/etc/copy'; ln -s '$root/etc/copy' '$path'" ;;
    operator-copy) in_root "cp -a '$path' '$path.copy'; rm -rf '$path'; mv '$path.copy' '$path'; chown -R 1000:video '$path'; chmod 2775 '$path'" ;;
    file) in_root "mkdir -p '${path%/*}'; echo planted >'$path'" ;;
  esac
}
planted_target_intact() {
  [ "$(in_root "find '$root/etc/profile.d' -printf '%p %m\n' | LC_ALL=C sort; cat '$root/etc/profile.d/x.sh'")" \
    = "$(printf '%s 755\n%s 644\necho harmless' "$root/etc/profile.d" "$root/etc/profile.d/x.sh")" ]
}

# 0.1's layout, as dpkg leaves it when it unpacks this version over 0.1: its
# stat override, the program's folder root:video 2775, and beside the program
# the operators' settings ($1, printf %b), catalogue, snapshots and recordings,
# some in a relative save folder and some of them an operator's own.
first_layout() {
  unpack_root
  echo "root video 2775 $app_dir" >"$admin/statoverride"
  in_root "cd '$app'
    chgrp video . && chmod 2775 .
    mkdir dat zpjpg rec && chgrp video dat zpjpg rec && chmod 2775 dat zpjpg rec
    ./libexec/kamvist-make-catalogue dat/dzxcb.db >/dev/null
    echo recording 1 >20240501080000_1.mpg
    echo recording 2 >rec/20240501090000_2.mpg
    echo snapshot >zpjpg/20240501080500.bmp
    echo note >.operator-note
    chown 1000:video 20240501080000_1.mpg rec rec/20240501090000_2.mpg .operator-note"
  printf '%b' "$1" >"$app/Kamvist.ini"
  in_root "cd '$app'; chgrp video Kamvist.ini dat/dzxcb.db && chmod 664 Kamvist.ini dat/dzxcb.db"
  local sj wjmc before after wjid
  while IFS='|' read -r sj wjmc before after wjid; do
    sqlite3 "$app/dat/dzxcb.db" "insert into avib (sj, drq, wjmc, strpath, wjid)
                                 values ('$sj', '${sj% *} 00:00:00', '$wjmc', '$before', $wjid)"
  done <"$work/rows"
}
# Catalogue rows of 0.1: sj, wjmc, strpath before and after the move, wjid.
cat >"$work/rows" <<TABLE
2024-05-01 08:00:00|20240501080000_1.mpg|$app_dir/20240501080000_1.mpg|$state_dir/20240501080000_1.mpg|1
2024-05-01 09:00:00|20240501090000_2.mpg|$app_dir/rec/20240501090000_2.mpg|$state_dir/rec/20240501090000_2.mpg|2
2024-05-01 10:00:00|20240501100000_3.mpg|/srv/rec/20240501100000_3.mpg|/srv/rec/20240501100000_3.mpg|3
2024-05-01 11:00:00|20240501110000_1.mpg|${app_dir}2/20240501110000_1.mpg|${app_dir}2/20240501110000_1.mpg|1
2024-05-01 12:00:00|20240501120000_2.mpg|$app_dir|$app_dir|2
TABLE
rows_after_move() {
  local iid=0 sj wjmc before after wjid
  while IFS='|' read -r sj wjmc before after wjid; do
    iid=$((iid + 1))
    echo "$iid|$sj|${sj% *} 00:00:00|$wjmc|$after|$wjid"
  done <"$work/rows"
}
rows() { sqlite3 "$1" 'select iid, sj, drq, wjmc, strpath, wjid from avib order by iid' 2>&1; }

# --- desktop entry, icon, metainfo ---------------------------------------------

unpack_root
desktop=$root/usr/share/applications/$app_id.desktop
metainfo=$root/usr/share/metainfo/$app_id.metainfo.xml

desktop-file-validate "$desktop" >"$work/v" 2>&1 || fail "desktop-file-validate: $(cat "$work/v")"
appstreamcli validate --no-net "$metainfo" >"$work/v" 2>&1 || fail "appstreamcli validate: $(cat "$work/v")"

key() { sed -n "s/^$1=//p" "$desktop" | head -n 1; }
[ "$(key Name)" = Kamvist ] || fail "desktop Name is '$(key Name)'"
for localized in 'Name\[zh_CN\]' 'Comment\[zh_CN\]'; do
  [ -n "$(key "$localized")" ] || fail "desktop entry lacks $localized"
done
for category in AudioVideo Video Recorder; do
  key Categories | tr ';' '\n' | grep -qx "$category" || fail "desktop Categories lack $category"
done
exec_program=$(key Exec | cut -d' ' -f1)
[ -x "$root$exec_program" ] && [ "$(realpath "$root$exec_program")" = "$root$app_dir/Kamvist" ] \
  || fail "desktop Exec $exec_program does not start $app_dir/Kamvist"
icon=$root/usr/share/icons/hicolor/scalable/apps/$(key Icon).svg
file -b "$icon" | grep -q SVG || fail "desktop Icon $(key Icon) has no SVG in the hicolor theme"
grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" \
  || fail "metainfo does not launch $app_id.desktop"
grep -qF "$state_dir" "$root/usr/share/doc/kamvist/README.Debian" || fail "README.Debian does not name $state_dir"

# --- a new install ---------------------------------------------------------------

run postinst configure || fail "postinst configure: $(output)"
check_state_layout "new install"
[ "$(sqlite3 "$state/dat/dzxcb.db" 'select count(*) from avib' 2>&1)" = 0 ] || fail "the new catalogue has no empty table avib"
check_program_files "new install"
grep -q "$app_dir" "$admin/statoverride" && fail "new install added a stat override: $(cat "$admin/statoverride")"

# The packaged program keeps its state in the state folder, the portable one beside itself.
mkdir "$work/portable"
tar -xzf "$tarball" -C "$work/portable"
top=$(tar -tzf "$tarball" | head -n 1 | cut -d/ -f1)
portable=$(realpath "$work/portable/$top")
while read -r program settings; do
  [ -n "$program" ] || continue
  "$program" --help >"$work/help" 2>&1 || fail "$program --help: $(cat "$work/help")"
  grep -qF "$settings" "$work/help" || fail "$program --help does not name $settings: $(cat "$work/help")"
done <<TABLE
$app/Kamvist $state_dir/Kamvist.ini
$portable/Kamvist $portable/Kamvist.ini
TABLE

# An operator's work: settings, a catalogue row, recordings, a snapshot, and a
# save folder of the operator's own.
printf '[Judge]\nstrstsl=3\n' >"$state/Kamvist.ini"
sqlite3 "$state/dat/dzxcb.db" \
  "insert into avib (sj, drq, wjmc, strpath, wjid) values ('2024-05-01 08:00:00', '2024-05-01 00:00:00', '20240501080000_1.mpg', '$state_dir/20240501080000_1.mpg', 1)"
in_root "cd '$state'
  echo recording >20240501080000_1.mpg
  echo snapshot >zpjpg/20240501080500.bmp
  mkdir rec && echo recording >rec/20240501090000_2.mpg
  chown -R 1000:video rec 20240501080000_1.mpg && chmod 2775 rec"
operators_files >"$work/files.before"

# An upgrade, a removal and purges keep every bit of it.
while read -r script argument; do
  [ -n "$script" ] || continue
  run "$script" "$argument" 0.1 || fail "$script $argument: $(output)"
  operators_files >"$work/files.after"
  cmp -s "$work/files.before" "$work/files.after" \
    || fail "$script $argument changed the operators' files: $(diff "$work/files.before" "$work/files.after")"
done <<TABLE
postrm upgrade
postinst configure
postrm remove
postrm purge
postrm purge
TABLE

# After purge nobody but root can add anything anywhere: no folder that holds
# something belongs to anyone else or is writable by group or others.
odd=$(in_root "cd '$root'; find . -type d ! -empty \\( ! -user 0 -o -perm /022 \\) -printf '%u %g %m %p\n'")
[ -z "$odd" ] || fail "after purge, folders others than root can write: $odd"

# Purge takes the machine-wide start-at-logon entry only when it starts this installation.
while read -r exec_line expected; do
  [ -n "$exec_line" ] || continue
  mkdir -p "$root/etc/xdg/autostart"
  printf '[Desktop Entry]\nType=Application\nName=Kamvist\n%s\n' "$exec_line" >"$root/etc/xdg/autostart/Kamvist.desktop"
  run postrm purge || fail "postrm purge: $(output)"
  if [ -e "$root/etc/xdg/autostart/Kamvist.desktop" ]; then actual=kept; else actual=removed; fi
  [ "$actual" = "$expected" ] || fail "purge with autostart '$exec_line': $actual, expected $expected"
done <<TABLE
Exec=$app_dir/Kamvist removed
Exec=/home/operator/kamvist/Kamvist kept
TABLE

# Installing again after the purge gives the group its folders back.
run postinst configure || fail "postinst configure after purge: $(output)"
check_state_layout "install after purge"
operators_files >"$work/files.after"
cmp -s "$work/files.before" "$work/files.after" \
  || fail "install after purge changed the operators' files: $(diff "$work/files.before" "$work/files.after")"

# --- the program's folder and its stat override ------------------------------------

# 0.1's override goes, an administrator's stays; a warning when it lets others write.
while read -r owner group mode after warned; do
  [ -n "$owner" ] || continue
  unpack_root
  echo "$owner $group $mode $app_dir" >"$admin/statoverride"
  run postinst configure || fail "configure with override $owner $group $mode: $(output)"
  if grep -q " $app_dir\$" "$admin/statoverride"; then actual=kept; else actual=removed; fi
  if grep -q "warning.*$app_dir" "$work/log"; then actual="$actual warning"; else actual="$actual quiet"; fi
  [ "$actual" = "$after $warned" ] || fail "configure with override $owner $group $mode: $actual, expected $after $warned: $(output)"
  if [ "$after" = removed ]; then
    actual=$(in_root "find '$app' -maxdepth 0 -printf '%u %g %m'")
    [ "$actual" = "root root 755" ] || fail "with 0.1's override gone, $app_dir is '$actual'"
  fi
  echo "$owner $group $mode $app_dir" >"$admin/statoverride"
  run postrm purge || fail "purge with override $owner $group $mode: $(output)"
  if grep -q " $app_dir\$" "$admin/statoverride"; then actual=kept; else actual=removed; fi
  [ "$actual" = "$after" ] || fail "purge with override $owner $group $mode: $actual, expected $after"
done <<TABLE
root video 2775 removed quiet
root adm 2775 kept warning
nobody root 755 kept warning
root root 750 kept quiet
TABLE

# --- an upgrade from 0.1 ---------------------------------------------------------

first_layout '[Judge]\nstrstsl=3\nstrbcpathz=/opt/kamvist/\n'
listing "$app" >"$work/first.files"
run postinst configure 0.1 || fail "configure over 0.1: $(output)"
listing "$state" >"$work/moved.files"
cmp -s "$work/first.files" "$work/moved.files" \
  || fail "the upgrade from 0.1 did not move every file as it was: $(diff "$work/first.files" "$work/moved.files")"
printf '[Judge]\nstrstsl=3\nstrbcpathz=/var/lib/kamvist/\n' >"$work/expected.ini"
cmp -s "$work/expected.ini" "$state/Kamvist.ini" \
  || fail "the upgrade from 0.1 left the settings as: $(cat "$state/Kamvist.ini")"
[ "$(rows "$state/dat/dzxcb.db")" = "$(rows_after_move)" ] \
  || fail "the upgrade from 0.1 left the catalogue rows as: $(rows "$state/dat/dzxcb.db")"
[ "$(ls -A "$app" | tr '\n' ' ')" = "Kamvist libexec " ] || fail "the upgrade from 0.1 left in $app_dir: $(ls -A "$app")"
actual=$(in_root "find '$app' -maxdepth 0 -printf '%u %g %m'")
[ "$actual" = "root root 755" ] || fail "after the upgrade from 0.1, $app_dir is '$actual'"
grep -q "$app_dir" "$admin/statoverride" && fail "the upgrade from 0.1 left the stat override: $(cat "$admin/statoverride")"
check_program_files "upgrade from 0.1"
actual=$(in_root "find '$state' -maxdepth 0 -printf '%u %g %m'")
[ "$actual" = "root video 2770" ] || fail "after the upgrade from 0.1, $state_dir is '$actual'"
whole_root >"$work/root.before"
run postinst configure "$version" || fail "second configure after 0.1: $(output)"
whole_root >"$work/root.after"
cmp -s "$work/root.before" "$work/root.after" \
  || fail "a second configure after 0.1 changed: $(diff "$work/root.before" "$work/root.after")"

# The save folder in the settings moves along when it was the program's folder.
while IFS='|' read -r before after; do
  [ -n "$before" ] || continue
  first_layout "[Judge]\r\nstrstsl=3\r\n$before"
  run postinst configure 0.1 || fail "configure over 0.1 with '$before': $(output)"
  printf '%b' "[Judge]\r\nstrstsl=3\r\n$after" >"$work/expected.ini"
  cmp -s "$work/expected.ini" "$state/Kamvist.ini" \
    || fail "settings '$before' became '$(tail -n +3 "$state/Kamvist.ini")', expected '$after'"
done <<'TABLE'
strbcpathz=/opt/kamvist/|strbcpathz=/var/lib/kamvist/
StrBcPathZ = "/opt/kamvist/录像/"\r\n|StrBcPathZ = "/var/lib/kamvist/录像/"\r\n
strbcpathz='/opt/kamvist/rec/'\r\n|strbcpathz='/var/lib/kamvist/rec/'\r\n
strbcpathz=/opt/kamvist2/\r\n|strbcpathz=/opt/kamvist2/\r\n
strbcpathz=/OPT/KAMVIST/\r\n|strbcpathz=/OPT/KAMVIST/\r\n
strbcpathz=/srv/opt/kamvist/\r\n|strbcpathz=/srv/opt/kamvist/\r\n
;strbcpathz=/opt/kamvist/\r\n|;strbcpathz=/opt/kamvist/\r\n
strbcpathz=rec/\r\n[Other]\r\nstrbcpathz=/opt/kamvist/\r\n|strbcpathz=rec/\r\n[Other]\r\nstrbcpathz=/opt/kamvist/\r\n
TABLE

# --- links an operator planted ---------------------------------------------------

# At every path the configure touches, in a new install's state folder and in
# 0.1's layout: the configure refuses, names the path, follows nothing and
# changes nothing.
while read -r layout kind path says; do
  [ -n "$layout" ] || continue
  if [ "$layout" = first ]; then
    first_layout '[Judge]\nstrbcpathz=/opt/kamvist/\n'
  else
    unpack_root
    run postinst configure || fail "configure: $(output)"
    [ "$layout" = "missing" ] && in_root "rm -rf '$state'"
  fi
  make_targets
  plant "$kind" "$path"
  whole_root >"$work/root.before"
  if run postinst configure 0.1; then
    fail "configure went on with $kind at $path"
  fi
  grep -qF "$root$path $says" "$work/log" || fail "with $kind at $path, configure did not say '$root$path $says': $(output)"
  planted_target_intact || fail "with $kind at $path, configure changed the planted link's target"
  [ -e "$root/etc/profile.d/planted.sh" ] && fail "with $kind at $path, configure made the dangling link's target"
  whole_root >"$work/root.after"
  cmp -s "$work/root.before" "$work/root.after" \
    || fail "with $kind at $path, configure changed: $(diff "$work/root.before" "$work/root.after")"
done <<TABLE
missing link-folder $state_dir is a symbolic link
new link-folder $state_dir/dat is a symbolic link
new link-file $state_dir/dat is a symbolic link
new link-folder $state_dir/zpjpg is a symbolic link
new link-file $state_dir/dat/dzxcb.db is a symbolic link
new dangling $state_dir/dat/dzxcb.db is a symbolic link
new link-file $state_dir/Kamvist.ini is a symbolic link
new dangling $state_dir/Kamvist.ini is a symbolic link
first link-file $app_dir/Kamvist.ini is a symbolic link
first link-folder $app_dir/dat is a symbolic link
first link-file $app_dir/dat/dzxcb.db is a symbolic link
first link-folder $app_dir/zpjpg is a symbolic link
first link-file $app_dir/20240501080000_1.mpg is a symbolic link
first dangling $app_dir/.operator-note is a symbolic link
first link-copy $app_dir/libexec is not root's alone
first operator-copy $app_dir/libexec is not root's alone
first file $state_dir/Kamvist.ini exists already
TABLE

# A link planted after the checks, while the catalogue tool runs: what comes
# after it still fails rather than follow the link.
while read -r kind path; do
  [ -n "$kind" ] || continue
  unpack_root
  run postinst configure || fail "configure: $(output)"
  make_targets
  target=$root/etc/profile.d/x.sh
  [ "$kind" = dangling ] && target=$root/etc/profile.d/planted.sh
  tool=$app/libexec/kamvist-make-catalogue
  in_root "rm -f '$root$path'; mv '$tool' '$tool.real'
    printf '#!/bin/sh\\nln -s %s %s\\nexec %s \"\$@\"\\n' '$target' '$root$path' '$tool.real' >'$tool'
    chmod 755 '$tool'"
  if run postinst configure 0.1; then
    fail "configure went on with $kind planted at $path meanwhile"
  fi
  grep -qF "$root$path" "$work/log" && grep -qE 'symbolic link|符号链接' "$work/log" \
    || fail "with $kind planted at $path meanwhile, configure did not name it as a link: $(output)"
  planted_target_intact || fail "with $kind planted at $path meanwhile, configure changed the link's target"
  [ -e "$root/etc/profile.d/planted.sh" ] && fail "with $kind planted at $path meanwhile, configure made the link's target"
done <<TABLE
link-file $state_dir/Kamvist.ini
dangling $state_dir/Kamvist.ini
link-file $state_dir/dat/dzxcb.db
dangling $state_dir/dat/dzxcb.db
TABLE

# --- the portable folder -------------------------------------------------------

tar -tzvf "$tarball" | awk '{ print $1, $6 }' >"$work/tar.list"
while read -r mode path; do
  [ -n "$mode" ] || continue
  grep -qx -- "$mode $top/$path" "$work/tar.list" || fail "tarball lacks $mode $top/$path"
done <<TABLE
-rwxr-xr-x Kamvist
-rw-r--r-- dat/dzxcb.db
drwxr-xr-x zpjpg/
TABLE
grep -E "\.ini$|/usr/|/opt/|/var/" "$work/tar.list" >"$work/odd" && fail "tarball carries $(cat "$work/odd")"
[ "$(sqlite3 "$portable/dat/dzxcb.db" 'select count(*) from avib')" = 0 ] \
  || fail "the portable catalogue has no empty table avib"

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "packages $(basename "$deb") and $(basename "$tarball") pass"
