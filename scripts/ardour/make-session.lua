-- Makes the session SESSION_NAME in SESSION_DIR (both from the environment):
--   room: a track of position noise into Corvallo;
--   send: a track of position noise into Pellis, its fader down, and a track
--         without input holding Corvallo (whose source the caller binds to the send).
local kind = os.getenv("SESSION_NAME")
assert(AudioEngine:set_backend("None (Dummy)", "", ""), "no Dummy backend")
local s = create_session(os.getenv("SESSION_DIR"), kind, 48000)
assert(s, "no session")

local function track(name)
	local t = s:new_audio_track(2, 2, nil, 1, name, ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front()
	t:input():disconnect_all(nil)
	return t
end
local function plugin(t, name, index)
	local p = ARDOUR.LuaAPI.new_plugin(s, name, ARDOUR.PluginType.VST3, "")
	assert(not p:isnil(), "Ardour did not find " .. name)
	t:add_processor_by_index(p, index, nil, true)
end
local function noise(t)
	local gen = ARDOUR.LuaAPI.new_luaproc(s, "Position Noise")
	assert(not gen:isnil(), "no Position Noise")
	t:add_processor_by_index(gen, 0, nil, true)
end

local a = track("noise")
noise(a)
if kind == "room" then
	plugin(a, "Tessaril Corvallo", 1)
else
	plugin(a, "Tessaril Pellis", 1)
	a:gain_control():set_value(0, PBD.GroupControlDisposition.NoGroup)
	plugin(track("room"), "Tessaril Corvallo", 0)
end
s:save_state("", false, false, false, false, false)
close_session()
print("made " .. kind)
