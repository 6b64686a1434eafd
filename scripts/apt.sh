# Sourced by the set-up scripts: lr_apt_get ARGS... runs apt-get (as root or through sudo, without
# questions), waiting while another apt or dpkg holds the package manager's lock (a fresh machine
# often runs its own updates for minutes) instead of failing at once: up to $LR_APT_WAIT seconds
# (default 900).
lr_apt_get() {
    local sudo="" waited=0 status out
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    while :; do
        status=0
        out=$($sudo env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout="${LR_APT_WAIT:-900}" "$@" 2>&1) || status=$?
        [ "$status" -eq 0 ] && return 0
        # apt-get update takes the lists lock, which the timeout above does not cover.
        if grep -q "Could not get lock\|Unable to acquire the dpkg frontend lock\|Unable to lock" <<<"$out" &&
            [ "$waited" -lt "${LR_APT_WAIT:-900}" ]; then
            [ "$waited" -eq 0 ] && echo "apt: another package manager holds its lock; waiting for it" >&2
            sleep 10
            waited=$((waited + 10))
            continue
        fi
        printf '%s\n' "$out" >&2
        return "$status"
    done
}
