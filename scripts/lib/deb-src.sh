# Sourced by the scripts: makes Debian's source packages reachable by adding
# deb-src entries that mirror the machine's own deb entries (same archives,
# suites and keys), once.

enable_deb_src()
{
    local target=/etc/apt/sources.list.d/tintora-deb-src.sources
    local legacy=/etc/apt/sources.list.d/tintora-deb-src.list
    local sudo=""
    [[ $(id -u) -eq 0 ]] || sudo="sudo"

    [[ -e "$target" || -e "$legacy" ]] && return 0

    local changed=0
    for f in /etc/apt/sources.list.d/*.sources; do
        [[ -e "$f" ]] || continue
        if grep -q "^Types:.*\bdeb\b" "$f"; then
            sed -e 's/^Types:.*/Types: deb-src/' "$f" | $sudo tee -a "$target" > /dev/null
            echo | $sudo tee -a "$target" > /dev/null
            changed=1
        fi
    done

    if [[ -f /etc/apt/sources.list ]] && grep -q "^deb " /etc/apt/sources.list; then
        grep "^deb " /etc/apt/sources.list | sed 's/^deb /deb-src /' | $sudo tee "$legacy" > /dev/null
        changed=1
    fi

    if (( changed )); then
        $sudo apt-get update -qq
    fi
}
