#!/usr/bin/env bash
# A real host finds the LV2 bundle: Ardour, headless (its Lua session tool, with
# the dummy audio back end), lists "Lumivarden notch filter example" among its
# LV2 plug-ins, puts it on a mono track, sets both controls, saves the session,
# loads it again and reads the controls back. Ardour keeps the control values in
# the session itself, so the plug-in needs no state extension for them.
#   ardour_lv2.sh BUNDLE
# Exits 77 (a skip) when Ardour's Lua session tool is not installed.
set -uo pipefail
bundle=$(realpath "$1")

tool=""
if command -v dpkg >/dev/null 2>&1; then
  tool=$(dpkg -L ardour 2>/dev/null | grep -m1 '/usr/bin/ardour[0-9]*-lua$')
fi
if [ -z "$tool" ] || [ ! -x "$tool" ]; then
  echo "SKIP: Ardour's Lua session tool is not installed (Debian package ardour; scripts/deps.sh test installs it)"
  exit 77
fi

# A private home, cache and session, and a plug-in path that holds the bundle
# (and the LV2 standard's vocabularies, which name its class).
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/lv2"
ln -s "$bundle" "$work/lv2/quillmere.lv2"
export HOME=$work XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache
export LV2_PATH=$work/lv2:/usr/lib/lv2

# Ardour's Lua holds shared references; they are dropped before each session
# closes, or the close waits for them.
cat >"$work/probe.lua" <<LUA
local function say(text) io.stderr:write("ardour: " .. text .. "\n") end
AudioEngine:set_backend("None (Dummy)", "", "")
AudioEngine:start(false)
create_session("$work/session", "probe", 48000)
for p in ARDOUR.LuaAPI.list_plugins():iter() do
  if p.type == ARDOUR.PluginType.LV2 and p.unique_id == "https://corvanel.example/plugins/quillmere" then
    say("listed name=" .. p.name .. " creator=" .. p.creator .. " category=" .. p.category ..
        " audio-in=" .. p.n_inputs:n_audio() .. " audio-out=" .. p.n_outputs:n_audio())
  end
end
tracks = Session:new_audio_track(1, 1, nil, 1, "notch", ARDOUR.PresentationInfo.max_order,
                                 ARDOUR.TrackMode.Normal, true)
plugin = ARDOUR.LuaAPI.new_plugin(Session, "https://corvanel.example/plugins/quillmere", ARDOUR.PluginType.LV2, "")
if plugin:isnil() then say("no instance") else
  for t in tracks:iter() do t:add_processor_by_index(plugin, 0, nil, true) end
  ARDOUR.LuaAPI.set_processor_param(plugin, 0, 440)
  ARDOUR.LuaAPI.set_processor_param(plugin, 1, 7)
end
Session:save_state("", false, false, false, false, false)
tracks, plugin = nil, nil
collectgarbage()
close_session()
load_session("$work/session", "probe")
route = Session:route_by_name("notch")
proc = route:nth_plugin(0)
if not proc:isnil() then
  say("restored cutoff=" .. ARDOUR.LuaAPI.get_processor_param(proc, 0) ..
      " q=" .. ARDOUR.LuaAPI.get_processor_param(proc, 1))
end
route, proc = nil, nil
collectgarbage()
close_session()
LUA

timeout 300 "$tool" "$work/probe.lua" >"$work/log" 2>&1
echo "Ardour's exit status: $?"
grep '^ardour: ' "$work/log"

status=0
for expected in \
  'ardour: listed name=Lumivarden notch filter example creator=Corvanel category=Filter Plugin audio-in=1 audio-out=1' \
  'ardour: restored cutoff=440.0 q=7.0'; do
  if grep -q -x -F -- "$expected" "$work/log"; then
    echo "found: ${expected#ardour: }"
  else
    echo "FAIL: Ardour did not report: ${expected#ardour: }"
    status=1
  fi
done
if ! grep -q -F '<Port symbol="cutoff" value="440"/>' "$work/session/probe.ardour"; then
  echo "FAIL: the saved session holds no value for the cutoff port"
  status=1
fi
[ $status -eq 0 ] || tail -n 40 "$work/log"
exit $status
