-- Creates an empty session with one MIDI track (one MIDI input, stereo output) on the Dummy
-- backend. Usage: ardour7-lua new-session.lua FOLDER NAME
-- The headless interpreter knows no plug-ins, so the instrument is put in afterwards by
-- session_tool.py, and Ardour instantiates it when the session is opened.
local folder, name = arg[1], arg[2]
assert(folder and name, "usage: new-session.lua FOLDER NAME")

assert(AudioEngine:set_backend("None (Dummy)", "", ""), "no Dummy backend")
AudioEngine:start()
assert(create_session(folder, name, 48000), "could not create the session in " .. folder)

local midi = ARDOUR.ChanCount(ARDOUR.DataType("midi"), 1)
local stereo = ARDOUR.ChanCount(ARDOUR.DataType("audio"), 2)
local tracks = Session:new_midi_track(midi, stereo, true, ARDOUR.PluginInfo(), nil, nil, 1, "Synth",
                                      ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
assert(tracks:size() == 1, "no MIDI track")

Session:save_state("", false, false, false, false, false)
close_session()
print("session created: " .. folder)
