# Shared by scripts/host-check.sh and the scripts beside it (sourced, not run): the packages they
# need, a private home for Ardour with the built bundles in it, Ardour's environment, fresh
# sessions and the virtual display. The caller sets `repo` and `work` (a scratch folder it owns
# and removes) first.

helpers="$repo/scripts/host-check"
ardour_libs=/usr/lib/ardour7

# hc_install_packages PACKAGE...: installs the ones missing, through sudo when not root.
hc_install_packages() {
    local missing=() package
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
    done
    [ ${#missing[@]} -gt 0 ] || return 0
    local as_root=()
    if [ "$(id -u)" -ne 0 ]; then
        command -v sudo >/dev/null || { echo "error: installing ${missing[*]} needs root or sudo" >&2; exit 2; }
        as_root=(sudo)
    fi
    echo "Installing: ${missing[*]}"
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
        -o DPkg::Lock::Timeout=900 "${missing[@]}"
}

# hc_private_home VST3_BUNDLE LV2_BUNDLE: a home under $work with Ardour's settings and the two
# bundles (either may be ""), exported as HOME; sets `home`, `dll` and `ardour_env`.
hc_private_home() {
    home="$work/home"
    mkdir -p "$home/.config/ardour7" "$home/.cache" "$home/.local/share" "$home/.vst3" "$home/.lv2"
    export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache" XDG_DATA_HOME="$home/.local/share"
    unset XDG_CONFIG_DIRS VST3_PATH LV2_PATH
    export LV2_PATH="$home/.lv2:/usr/lib/lv2"

    # Ardour skips its first-run wizard once this marker exists; the Dummy backend is hidden
    # unless asked for, and the engine dialog is skipped when the engine may start by itself.
    touch "$home/.config/ardour7/.a7"
    cat > "$home/.config/ardour7/config" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="hide-dummy-backend" value="0"/>
    <Option name="try-autostart-engine" value="1"/>
  </Config>
</Ardour>
EOF

    # Ardour's module folder with the Dummy backend alone, so the autostart cannot pick ALSA or JACK.
    dll="$work/ardour-dll"
    mkdir -p "$dll/backends"
    local entry
    for entry in "$ardour_libs"/*; do
        [ "$(basename "$entry")" = backends ] || ln -sf "$entry" "$dll/"
    done
    ln -sf "$ardour_libs/backends/libdummy_audiobackend.so" "$dll/backends/"

    ardour_env=(
        GTK_PATH="/etc/ardour7:$ardour_libs" LD_LIBRARY_PATH="$ardour_libs"
        ARDOUR_DATA_PATH=/usr/share/ardour7 ARDOUR_CONFIG_PATH=/etc/ardour7 ARDOUR_DLL_PATH="$dll"
        ARDOUR_SELF=ardour VAMP_PATH="$ardour_libs/vamp" UBUNTU_MENUPROXY= ARDOUR_TRY_AUTOSTART_ENGINE=1
    )

    # The plug-ins keep their build times; the VST3 scan cache written afterwards is newer than
    # the binary, which is what Ardour needs to trust it.
    [ -z "$1" ] || cp -a "$1" "$home/.vst3/Brindle.vst3"
    [ -z "$2" ] || cp -a "$2" "$home/.lv2/Brindle.lv2"
}

# hc_plugin_uid FORMAT -> what a session names the private home's Brindle by.
hc_plugin_uid() {
    if [ "$1" = vst3 ]; then
        env "${ardour_env[@]}" timeout 60 "$ardour_libs/ardour-vst3-scanner" -v -f "$home/.vst3/Brindle.vst3" 2>&1 \
            | sed -n 's/.*<VST3Info uid="\([0-9A-Fa-f]*\)".*/\1/p' | head -1
    else
        python3 "$helpers/session_tool.py" lv2-uri "$home/.lv2/Brindle.lv2"
    fi
}

# hc_new_session FOLDER NAME: an empty session with one MIDI track, made headless; its log is
# $work/NAME-lua.log.
hc_new_session() {
    env "${ardour_env[@]}" ARDOUR_DLL_PATH="$ardour_libs" timeout 120 "$ardour_libs/luasession" \
        "$helpers/new-session.lua" "$1" "$2" </dev/null >"$work/$2-lua.log" 2>&1
}

# hc_start_display: Xvfb and openbox for this run; sets DISPLAY, `xvfb_pid` and `openbox_pid`.
hc_start_display() {
    Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp -noreset 3>"$work/display" >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    local display_number="" _
    for _ in $(seq 100); do
        display_number="$(tr -dc 0-9 <"$work/display")"
        [ -n "$display_number" ] && break
        sleep 0.1
    done
    if [ -z "$display_number" ]; then
        echo "error: Xvfb did not start" >&2
        cat "$work/xvfb.log" >&2
        exit 2
    fi
    export DISPLAY=":$display_number"
    openbox >"$work/openbox.log" 2>&1 &
    openbox_pid=$!
    sleep 1
}
