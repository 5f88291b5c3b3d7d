#!/usr/bin/env bash
# The README's two ways of publishing the site, tried against an SSH server
# of our own on 127.0.0.1 (a port of its own, its own host key, one key let
# in, gone when the test ends, and stopped by itself after a few minutes in
# any case): the rsync and the lftp mirror commands each upload the whole
# site once, then nothing after a run of the generator over the same tree,
# then only what the generator rewrote, removing what it removed.
# Skipped (status 77) where no SSH server, rsync or lftp can be had.
set -euo pipefail
build=$1
source_dir=$2
for tool in /usr/sbin/sshd ssh ssh-keygen rsync lftp; do
  command -v "$tool" >/dev/null 2>&1 || { echo "SKIP: $tool is not installed"; exit 77; }
done

work=$(mktemp -d /tmp/tilberon-upload-XXXXXX)
sshd_pid=
cleanup() {
  [ -n "$sshd_pid" ] && kill "$sshd_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The server: 127.0.0.1 only, on the first free port of a few tried.
ssh-keygen -q -t ed25519 -N '' -f "$work/host_key"
ssh-keygen -q -t ed25519 -N '' -f "$work/client_key"
cp "$work/client_key.pub" "$work/authorized_keys"
chmod 600 "$work/authorized_keys"
# The privilege separation folder sshd wants when started as root.
[ "$(id -u)" -eq 0 ] && mkdir -p /run/sshd
port=
for try in 1 2 3 4 5 6 7 8; do
  candidate=$((20000 + (RANDOM % 30000)))
  cat >"$work/sshd_config" <<CONF
ListenAddress 127.0.0.1
Port $candidate
HostKey $work/host_key
PidFile $work/sshd.pid
AuthorizedKeysFile $work/authorized_keys
PasswordAuthentication no
KbdInteractiveAuthentication no
PermitRootLogin prohibit-password
StrictModes no
UsePAM no
LoginGraceTime 20
MaxStartups 4
Subsystem sftp internal-sftp
CONF
  # Stops by itself after 300 seconds whatever happens to this script.
  timeout 300 /usr/sbin/sshd -D -e -f "$work/sshd_config" 2>"$work/sshd.log" &
  sshd_pid=$!
  for wait in $(seq 1 50); do
    if grep -q "Server listening on 127.0.0.1 port $candidate" "$work/sshd.log" 2>/dev/null; then
      port=$candidate
      break
    fi
    kill -0 "$sshd_pid" 2>/dev/null || break
    sleep 0.1
  done
  [ -n "$port" ] && break
  kill "$sshd_pid" 2>/dev/null || true
  wait "$sshd_pid" 2>/dev/null || true
  sshd_pid=
done
if [ -z "$port" ]; then
  echo "SKIP: no SSH server could be started on 127.0.0.1"
  cat "$work/sshd.log" 2>/dev/null | head -5
  exit 77
fi
user=$(id -un)
ssh_cmd="ssh -p $port -i $work/client_key -o BatchMode=yes -o StrictHostKeyChecking=no -o UserKnownHostsFile=/dev/null -o LogLevel=ERROR"
if ! $ssh_cmd "$user@127.0.0.1" true </dev/null; then
  echo "SKIP: the SSH server on 127.0.0.1 lets no one in"
  exit 77
fi

# A site, made by the generator as the README says.
folder=$work/famille
mkdir -p "$folder/site"
cp "$source_dir/tests/pagegen/family/GEDCOM.GED" "$folder/GEDCOM.GED"
generate() { (cd "$folder" && "$build/tilbero1" </dev/null >"$work/summary.txt"); }
generate
remote=$work/serveur
mkdir -p "$remote/rsync" "$remote/lftp"
fail=0
bad() { echo "FAIL $*"; fail=1; }
site_files=$(cd "$folder/site" && find . -type f | wc -l)

# The README's rsync line, with this server's ssh options.
upload_rsync() {
  (cd "$folder" && rsync -rtv --delete --stats -e "$ssh_cmd" site/ "$user@127.0.0.1:$remote/rsync/") >"$work/rsync.log"
}
rsync_sent() { sed -n 's/^Number of regular files transferred: \([0-9,]*\).*/\1/p' "$work/rsync.log" | tr -d ,; }
rsync_deleted() { grep -c '^deleting ' "$work/rsync.log" || true; }
# The README's lftp line, with this server's ssh options.
upload_lftp() {
  (cd "$folder" && lftp -u "$user," sftp://127.0.0.1 -e "set sftp:connect-program '$ssh_cmd'; set net:max-retries 1;
     set net:timeout 20; mirror -R --only-newer --delete --verbose site $remote/lftp; quit") </dev/null >"$work/lftp.log" 2>&1
}
lftp_sent() { grep -c '^Transferring file' "$work/lftp.log" || true; }
# A file replaced is removed first, then sent: only those not sent again
# were removed.
lftp_deleted() {
  comm -23 <(sed -n "s/^Removing old file \`\(.*\)'$/\1/p" "$work/lftp.log" | sort) \
           <(sed -n "s/^Transferring file \`\(.*\)'$/\1/p" "$work/lftp.log" | sort) | wc -l
}
same_trees() { diff -r "$folder/site" "$1" >/dev/null || bad "$2: the server's copy differs from the site"; }

upload_rsync
[ "$(rsync_sent)" = "$site_files" ] || bad "rsync, first upload: $(rsync_sent) files sent, $site_files in the site"
upload_lftp
[ "$(lftp_sent)" = "$site_files" ] || bad "lftp, first upload: $(lftp_sent) files sent, $site_files in the site"
same_trees "$remote/rsync" rsync
same_trees "$remote/lftp" lftp

# A run over the same tree rewrites nothing: nothing is sent.
sleep 1
generate
grep -q "Fichiers écrits : 0 ;" "$work/summary.txt" || bad "the re-run wrote files: $(cat "$work/summary.txt")"
upload_rsync
[ "$(rsync_sent)" = 0 ] || bad "rsync, unchanged site: $(rsync_sent) files sent"
upload_lftp
[ "$(lftp_sent)" = 0 ] || bad "lftp, unchanged site: $(lftp_sent) files sent"

# A person gone and a name changed: only the pages rewritten are sent, the
# removed ones go from the server too.
sleep 1
python3 - "$folder/GEDCOM.GED" <<'PY'
import re, sys
path = sys.argv[1]
text = open(path, 'rb').read().decode('latin-1')
records = re.split(r'(?m)^(?=0 )', text)
# The last individual record goes; the first one's name changes.
people = [i for i, r in enumerate(records) if re.match(r'0 @[^@]+@ INDI', r)]
del records[people[-1]]
records[people[0]] = re.sub(r'(?m)^1 NAME (.*)$', r'1 NAME Autre \1', records[people[0]], count=1)
open(path, 'wb').write(''.join(records).encode('latin-1'))
PY
touch "$work/before"
generate
# What the run rewrote: the files of the site it changed.
written=$(cd "$folder/site" && find . -type f -newer "$work/before" | wc -l)
[ "$written" -gt 0 ] || bad "the changed tree rewrote nothing: $(cat "$work/summary.txt")" 
removed=$(sed -n 's/.*pages retirées : \([0-9]*\).*/\1/p' "$work/summary.txt")
[ "${removed:-0}" -gt 0 ] || bad "the changed tree removed no page: $(cat "$work/summary.txt")"
upload_rsync
[ "$(rsync_sent)" = "$written" ] || bad "rsync, changed site: $(rsync_sent) files sent, the generator rewrote $written"
[ "$(rsync_deleted)" = "$removed" ] || bad "rsync, changed site: $(rsync_deleted) files deleted, the generator removed $removed"
upload_lftp
[ "$(lftp_sent)" = "$written" ] || bad "lftp, changed site: $(lftp_sent) files sent, the generator rewrote $written"
[ "$(lftp_deleted)" = "$removed" ] || bad "lftp, changed site: $(lftp_deleted) files removed, the generator removed $removed"
same_trees "$remote/rsync" rsync
same_trees "$remote/lftp" lftp
[ $fail -eq 0 ] && echo "rsync and lftp: $site_files files, then 0, then $written sent and $removed removed"
exit $fail
