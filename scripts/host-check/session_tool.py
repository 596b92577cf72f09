#!/usr/bin/env python3
"""Session-file work for scripts/host-check.sh (standard library only).

  add-plugin SESSION.ardour TYPE UNIQUE_ID NAME   put the instrument first on the MIDI track and
                                                  have Ardour open its own window on loading
  state SESSION.ardour                            print the instrument's saved state as JSON
  lv2-state-file STATE.ttl                        the same, from an LV2 state file
  lv2-uri BUNDLE.lv2                              the plug-in URI a bundle's manifest declares
  plugin-area WINDOW_ID                           the plug-in view inside Ardour's plug-in window:
                                                  X Y WIDTH HEIGHT WINDOW (decimal), read from
                                                  `xwininfo -tree` of the window on stdin
  markers SESSION.ardour                          how many markers the session holds
  port-values SESSION.ardour                      the instrument's saved LV2 control port values
                                                  as JSON, by port symbol
  add-lv2-state SESSION.ardour STATE_DIR          give the instrument (added by add-plugin) the
                                                  LV2 state saved in STATE_DIR (state.ttl and its
                                                  manifest.ttl), as Ardour keeps a saved state
  write-midi FILE.mid                             write the short phrase the export check plays
  write-bend-midi FILE.mid                        write the bend phrase: one note held with the
                                                  wheel at rest, full up, full down, then moving
                                                  every 4 ms; then soft notes (velocity 1..100)
  bend-segments                                   the bend phrase's held stretches as JSON:
                                                  [[from, to, wheel], ...] in seconds
  soft-notes                                      its soft notes as JSON: [[from, length,
                                                  velocity], ...] in seconds
  set-parameters SESSION.ardour LV2_BUNDLE ID=VALUE...
                                                  the instrument's parameters (plain values)
                                                  as the session holds them when it opens: LV2
                                                  port values, VST3 normalised values by
                                                  ParamID; ranges from the bundle's ports
  add-midi SESSION.ardour FILE.mid SECONDS        put FILE.mid on the MIDI track as one region at
                                                  the session's start (its wheel messages as they
                                                  are, not glided between), send the track's stereo
                                                  output to the master bus and make the session
                                                  range 0..SECONDS, what Ardour's command-line
                                                  export renders; prints the region's length in
                                                  samples
"""

import base64
import json
import os
import re
import shutil
import struct
import sys
import xml.etree.ElementTree as ET

DESIGN_WIDTH, DESIGN_HEIGHT = 850, 334
PROCESSOR_NAME = "Brindle"


def fail(message):
    print("session_tool: " + message, file=sys.stderr)
    sys.exit(1)


def midi_route(session):
    for route in session.iter("Route"):
        if route.get("default-type") == "midi":
            return route
    fail("the session has no MIDI track")


def add_plugin(path, plugin_type, unique_id, name):
    tree = ET.parse(path)
    session = tree.getroot()
    route = midi_route(session)

    # A fresh id from the session's counter, which is then moved past it.
    processor_id = int(session.get("id-counter"))
    session.set("id-counter", str(processor_id + 16))

    processor = ET.Element("Processor", {
        "id": str(processor_id), "name": name, "active": "1", "user-latency": "0",
        "use-user-latency": "0", "type": plugin_type, "unique-id": unique_id, "count": "1", "custom": "0"})

    # Instruments go before the fader: right before the track's polarity or amp processor.
    children = list(route)
    anchor = next((i for i, child in enumerate(children)
                   if child.tag == "Processor" and child.get("type") in ("polarity", "amp")), None)
    if anchor is None:
        fail("the MIDI track has no fader to put the instrument before")
    route.insert(anchor, processor)

    # Ardour reopens a processor window marked visible in the session's UI state:
    # "P-<route>-<processor>" with custom-ui="1" is the plug-in's own window.
    extra = session.find("Extra")
    if extra is None:
        extra = ET.SubElement(session, "Extra")
    ui = extra.find("UI")
    if ui is None:
        ui = ET.SubElement(extra, "UI")
    ET.SubElement(ui, "Window", {
        "name": "P-%s-%d" % (route.get("id"), processor_id), "visible": "1", "x-off": "40", "y-off": "40",
        "x-size": "-1", "y-size": "-1", "custom-ui": "1"})

    tree.write(path, encoding="UTF-8", xml_declaration=True)
    print(processor_id)


def juce_base64(text):
    """MemoryBlock::toBase64Encoding: "<size>.<chars>", six bits a character, least significant first."""
    size_text, _, chars = text.strip().partition(".")
    alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
    value = 0
    for position, char in enumerate(chars):
        value |= alphabet.index(char) << (6 * position)
    size = int(size_text)
    return (value & ((1 << (8 * size)) - 1)).to_bytes(size, "little")


def binary_xml(blob):
    """The XML inside AudioProcessor::copyXmlToBinary's framing: 'VC2!', 32-bit size, text."""
    start = blob.find(b"VC2!")
    if start < 0:
        fail("no 'VC2!' block in the plug-in state")
    (size,) = struct.unpack_from("<I", blob, start + 4)
    return blob[start + 8:start + 8 + size].rstrip(b"\0").decode("utf-8")


def brindle_processor(session):
    for processor in session.iter("Processor"):
        if processor.get("name") == PROCESSOR_NAME and processor.get("type") in ("vst3", "lv2"):
            return processor
    fail("no %s processor in the session" % PROCESSOR_NAME)


def vst3_state(processor):
    # Ardour keeps the component's and controller's streams as base64 in <vst3><chunk>.
    chunk = processor.find("vst3/chunk")
    if chunk is None or not (chunk.text or "").strip():
        fail("the VST3 processor has no <chunk>")
    return binary_xml(base64.b64decode(chunk.text))


def lv2_state(processor, session_folder):
    # Ardour saves LV2 state as a Turtle file in plugins/<processor id>/state<N>/state.ttl, N
    # being the <lv2 state-dir="stateN"> of the last save.
    lv2 = processor.find("lv2")
    if lv2 is None or not lv2.get("state-dir"):
        fail("the LV2 processor has no state-dir")
    ttl_path = os.path.join(session_folder, "plugins", processor.get("id"), lv2.get("state-dir"), "state.ttl")
    return lv2_ttl_state(ttl_path)


def lv2_ttl_state(ttl_path):
    try:
        ttl = open(ttl_path, encoding="utf-8").read()
    except OSError as error:
        fail("cannot read %s: %s" % (ttl_path, error))
    # The state is one string property <URI>:StateString in the framework's own base64 variant.
    match = re.search(r'StateString>\s*"(?:"")?([0-9]+\.[^"]*)"', ttl)
    if not match:
        fail("no StateString in " + ttl_path)
    return binary_xml(juce_base64(match.group(1)))


def state(path):
    session = ET.parse(path).getroot()
    processor = brindle_processor(session)
    if processor.get("type") == "vst3":
        xml_text = vst3_state(processor)
    else:
        xml_text = lv2_state(processor, os.path.dirname(os.path.abspath(path)))
    print_state(xml_text)


def lv2_state_file(path):
    print_state(lv2_ttl_state(path))


def print_state(xml_text):
    root = ET.fromstring(xml_text)
    # A parameter the state's tree never saw change (one added after the state was first written)
    # has no value: it is at its default, and left out here.
    parameters = {p.get("id"): float(p.get("value")) for p in root.iter("PARAM") if p.get("value") is not None}
    bank_element = root.find("Bank")
    if bank_element is None:
        fail("the state has no Bank")
    bank = json.loads(bank_element.text)
    samples = bank.get("samples", [])
    print(json.dumps({
        "parameters": parameters,
        "sampleNames": [sample.get("name") for sample in samples],
        "envData": [sample.get("envData") for sample in samples],
    }))


def lv2_uri(bundle):
    text = open(os.path.join(bundle, "manifest.ttl"), encoding="utf-8").read()
    match = re.search(r"<([^>]+)>\s+a\s+lv2:Plugin", text)
    if not match:
        fail("no lv2:Plugin in %s/manifest.ttl" % bundle)
    print(match.group(1))


def plugin_area(window_id):
    """Deepest child window with the editor's aspect ratio: 'X Y WIDTH HEIGHT ID' on the screen."""
    best = None
    for line in sys.stdin:
        match = re.match(r"^(\s*)(0x[0-9a-f]+) .*?\s(\d+)x(\d+)\+-?\d+\+-?\d+\s+\+(-?\d+)\+(-?\d+)\s*$", line)
        if not match:
            continue
        depth, width, height = len(match.group(1)), int(match.group(3)), int(match.group(4))
        if width < DESIGN_WIDTH or abs(width * DESIGN_HEIGHT - height * DESIGN_WIDTH) > width:
            continue
        if best is None or depth > best[0]:
            best = (depth, int(match.group(5)), int(match.group(6)), width, height, int(match.group(2), 16))
    if best is None:
        fail("no %dx%d view inside window %s" % (DESIGN_WIDTH, DESIGN_HEIGHT, window_id))
    print(*best[1:])


def markers(path):
    session = ET.parse(path).getroot()
    print(sum(1 for location in session.iter("Location") if "IsMark" in (location.get("flags") or "")))


def parameter_ranges(lv2_bundle):
    """{symbol: (minimum, maximum)} of the bundle's control input ports, from its dsp.ttl."""
    text = open(os.path.join(lv2_bundle, "dsp.ttl"), encoding="utf-8").read()
    ranges = {}
    for block in text.split("lv2:ControlPort")[1:]:
        symbol = re.search(r'lv2:symbol\s+"([^"]+)"', block)
        low = re.search(r"lv2:minimum\s+(-?[0-9.]+)", block)
        high = re.search(r"lv2:maximum\s+(-?[0-9.]+)", block)
        if symbol and low and high:
            ranges[symbol.group(1)] = (float(low.group(1)), float(high.group(1)))
    return ranges


def vst3_parameter_id(parameter_id):
    """The framework's VST3 ParamID of a parameter: its ID string's 32-bit hash, sign bit off."""
    value = 0
    for char in parameter_id:
        value = (31 * value + ord(char)) & 0xFFFFFFFF
    return value & 0x7FFFFFFF


def set_parameters(path, lv2_bundle, *assignments):
    """Starting values, as the session would have saved them: the LV2's control ports take the
    plain value (<lv2><Port symbol value>), the VST3's parameters the normalised one, by ParamID
    (<vst3><Port id value>); the ranges come from the LV2 bundle's ports."""
    tree = ET.parse(path)
    processor = brindle_processor(tree.getroot())
    kind = processor.get("type")
    ranges = parameter_ranges(lv2_bundle)
    holder = processor.find(kind)
    if holder is None:
        holder = ET.SubElement(processor, kind)
    for assignment in assignments:
        name, _, text = assignment.partition("=")
        if name not in ranges:
            fail("no parameter %s among the bundle's ports" % name)
        low, high = ranges[name]
        value = float(text)
        if not low <= value <= high:
            fail("%s=%g is outside %g..%g" % (name, value, low, high))
        if kind == "lv2":
            key, wanted, written = "symbol", name, "%g" % value
        else:
            key, wanted, written = "id", str(vst3_parameter_id(name)), repr((value - low) / (high - low))
        port = next((p for p in holder.findall("Port") if p.get(key) == wanted), None)
        if port is None:
            port = ET.SubElement(holder, "Port", {key: wanted})
        port.set("value", written)
    tree.write(path, encoding="UTF-8", xml_declaration=True)


def port_values(path):
    processor = brindle_processor(ET.parse(path).getroot())
    print(json.dumps({port.get("symbol"): float(port.get("value")) for port in processor.iter("Port")}))


def add_lv2_state(path, state_dir):
    tree = ET.parse(path)
    processor = brindle_processor(tree.getroot())
    target = os.path.join(os.path.dirname(os.path.abspath(path)), "plugins", processor.get("id"), "state1")
    os.makedirs(target, exist_ok=True)
    for name in ("state.ttl", "manifest.ttl"):
        with open(os.path.join(state_dir, name), "rb") as source, open(os.path.join(target, name), "wb") as copy:
            copy.write(source.read())
    lv2 = processor.find("lv2")
    if lv2 is None:
        lv2 = ET.SubElement(processor, "lv2")
    lv2.set("state-dir", "state1")
    tree.write(path, encoding="UTF-8", xml_declaration=True)


# The phrase: (start, length) in eighth notes at 120 bpm, note number, velocity. Eighths are
# 12000 samples at 48 kHz, so every event falls on a whole sample at the common rates.
PHRASE = [((0, 1), 60, 100), ((1, 1), 64, 90), ((2, 1), 67, 110), ((3, 3), 72, 127),
          ((6, 1), 67, 64), ((7, 2), 55, 100), ((10, 1), 48, 80)]
PPQN = 960


def variable_length(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.insert(0, (value & 0x7F) | 0x80)
        value >>= 7
    return bytes(out)


def write_midi(path):
    """A format 0 standard MIDI file of PHRASE on channel 1, with its tempo (120 bpm) and 4/4."""
    events = []
    for (start, length), note, velocity in PHRASE:
        on, off = start * PPQN // 2, (start + length) * PPQN // 2
        events.append((off, 0, bytes([0x80, note, 0])))   # note-offs first at the same tick
        events.append((on, 1, bytes([0x90, note, velocity])))
    write_events(path, events)


# The bend phrase, in seconds at 120 bpm (1920 ticks a second, 25 samples a tick at 48 kHz): one
# note held through the wheel at rest, full up, full down and moving, then soft notes.
BEND_NOTE = 57
BEND_HELD = [(0.0, 8192), (1.0, 16383), (2.0, 0)]   # (from, wheel) held for a second each
BEND_SWEEP = (3.0, 4.0, 8)                          # from, to, ticks between positions (4.2 ms)
# Soft notes: (start in seconds, note, velocity), each 0.2 s long. With Velocity on, the level is
# the step's volume scaled by velocity / 127 and rounded down: 1 falls to nothing, 9 is the
# lowest level that sounds.
BEND_SOFT = [(4.25, 69, 1), (4.5, 69, 9), (4.75, 64, 20), (5.0, 69, 40), (5.25, 60, 64), (5.5, 69, 100)]
SOFT_LENGTH = 0.2
TICKS_PER_SECOND = 2 * PPQN


def bend_event(tick, value):
    return (tick, 0, bytes([0xE0, value & 0x7F, value >> 7]))


def write_bend_midi(path):
    """A format 0 file of the bend phrase on channel 1 (see BEND_HELD, BEND_SWEEP, BEND_SOFT)."""
    import math
    seconds = lambda t: round(t * TICKS_PER_SECOND)
    events = [(0, 1, bytes([0x90, BEND_NOTE, 100]))]
    events += [bend_event(seconds(start), value) for start, value in BEND_HELD]
    start, end, step = BEND_SWEEP
    for tick in range(seconds(start), seconds(end), step):
        phase = (tick - seconds(start)) / (seconds(end) - seconds(start))
        events.append(bend_event(tick, min(16383, max(0, round(8192 + 8191.5 * math.sin(4 * math.pi * phase))))))
    events.append(bend_event(seconds(end), 8192))
    events.append((seconds(end), 2, bytes([0x80, BEND_NOTE, 0])))
    for at, note, velocity in BEND_SOFT:
        events.append((seconds(at), 1, bytes([0x90, note, velocity])))
        events.append((seconds(at + SOFT_LENGTH), 0, bytes([0x80, note, 0])))
    write_events(path, events)


def bend_segments():
    """The held stretches of the bend phrase as JSON: [[from, to, wheel], ...] in seconds."""
    print(json.dumps([[start, start + 1.0, value] for start, value in BEND_HELD]))


def soft_notes():
    """The bend phrase's soft notes as JSON: [[from, length, velocity], ...] in seconds."""
    print(json.dumps([[at, SOFT_LENGTH, velocity] for at, _, velocity in BEND_SOFT]))


def write_events(path, events):
    """(tick, order, bytes) events as a format 0 file on channel 1 at 120 bpm in 4/4."""
    events.sort(key=lambda e: (e[0], e[1]))
    track = bytearray(b"\0\xff\x51\x03\x07\xa1\x20" + b"\0\xff\x58\x04\x04\x02\x18\x08")
    now = 0
    for tick, _, data in events:
        track += variable_length(tick - now) + data
        now = tick
    track += b"\0\xff\x2f\0"
    with open(path, "wb") as out:
        out.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, PPQN))
        out.write(b"MTrk" + struct.pack(">I", len(track)) + track)


def add_midi(path, midi_file, seconds):
    tree = ET.parse(path)
    session = tree.getroot()
    route = midi_route(session)
    folder = os.path.dirname(os.path.abspath(path))
    name = os.path.basename(path)[:-len(".ardour")]
    rate = int(session.get("sample-rate"))
    tempo_map = session.find("TempoMap")
    superclock_rate = int(tempo_map.get("superclocks-per-second")) if tempo_map is not None else 282240000
    midi_folder = os.path.join(folder, "interchange", name, "midifiles")
    os.makedirs(midi_folder, exist_ok=True)
    file_name = os.path.basename(midi_file)
    shutil.copyfile(midi_file, os.path.join(midi_folder, file_name))

    with open(midi_file, "rb") as source:
        data = source.read()
    (ppqn,) = struct.unpack_from(">H", data, 12)
    # The region ends at the file's end of track, read back from its delta times.
    ticks, position, end = 0, 22, len(data)
    while position < end:
        delta = 0
        while True:
            byte = data[position]
            position += 1
            delta = (delta << 7) | (byte & 0x7F)
            if not byte & 0x80:
                break
        ticks += delta
        status = data[position]
        if status == 0xFF:
            length = data[position + 2]
            position += 3 + length
        else:
            position += 3
    # Beat time in Ardour: 1920 ticks a quarter note; the phrase is at 120 bpm. A length is
    # "<distance>@<position>".
    length_ticks = ticks * 1920 // ppqn
    length_samples = ticks * rate // (2 * ppqn)

    counter = int(session.get("id-counter"))
    session.set("id-counter", str(counter + 16))
    source_id, whole_id, region_id, location_id = (str(counter + i) for i in range(4))

    sources = session.find("Sources")
    source = ET.SubElement(sources, "Source", {"name": file_name, "type": "midi", "flags": "", "id": source_id,
                                                "origin": "", "captured-for": route.get("name")})
    # A file's wheel messages play as they are: Ardour's default for a MIDI source is to glide
    # linearly from one to the next.
    for channel in range(16):
        ET.SubElement(source, "InterpolationStyle", {"parameter": "midi-pitch-bender-%d" % channel,
                                                     "style": "Discrete"})

    def region(region_id, whole):
        return {"name": file_name[:-4] + ("" if whole else ".1"), "muted": "0", "opaque": "1", "locked": "0",
                "video-locked": "0", "automatic": "0", "whole-file": "1" if whole else "0", "import": "0",
                "external": "0", "sync-marked": "0", "left-of-split": "0", "right-of-split": "0",
                "hidden": "0", "position-locked": "0", "valid-transients": "0",
                "start": "b0", "length": "b%d@b0" % length_ticks, "position": "b0", "sync-position": "b0",
                "ancestral-start": "b0", "ancestral-length": "b0@b0", "stretch": "1", "shift": "1",
                "layering-index": "0", "tags": "", "contents": "1", "id": region_id, "type": "midi",
                "first-edit": "nothing", "source-0": source_id, "master-source-0": source_id}

    ET.SubElement(session.find("Regions"), "Region", region(whole_id, True))
    playlist = next((p for p in session.iter("Playlist") if p.get("id") == route.get("midi-playlist")), None)
    if playlist is None:
        fail("the MIDI track's playlist is not in the session")
    ET.SubElement(playlist, "Region", region(region_id, False))

    # The track was made with no instrument, so its output is one MIDI port: the instrument's two
    # channels go to two audio ports on the master bus instead, with the panner bypassed so they
    # pass as they are.
    master = next((r for r in session.iter("Route") if "MasterOut" in (r.find("PresentationInfo").get("flags") or "")), None)
    if master is None:
        fail("the session has no master bus")
    master_inputs = [port.get("name") for io in master.findall("IO") if io.get("direction") == "Input"
                     for port in io.findall("Port") if port.get("type") == "audio"]
    output = next((io for io in route.findall("IO") if io.get("direction") == "Output"), None)
    if output is None or len(master_inputs) != 2:
        fail("the MIDI track has no output, or the master bus no stereo input")
    for port in list(output):
        output.remove(port)
    output.set("default-type", "audio")
    for channel, master_input in enumerate(master_inputs, 1):
        port = ET.SubElement(output, "Port", {"type": "audio", "name": "%s/audio_out %d" % (output.get("name"), channel)})
        ET.SubElement(port, "Connection", {"other": master_input})
    for processor in route.findall("Processor"):
        if processor.get("type") == "main-outs":
            for shell in processor.findall("PannerShell"):
                shell.set("bypassed", "1")

    locations = session.find("Locations")
    ET.SubElement(locations, "Location", {
        "id": location_id, "name": "session", "start": "a0",
        "end": "a%d" % (round(float(seconds) * rate) * (superclock_rate // rate)),
        "flags": "IsSessionRange", "locked": "0", "timestamp": "0", "cue": "0"})
    tree.write(path, encoding="UTF-8", xml_declaration=True)
    print(length_samples)


def main(argv):
    commands = {
        "add-plugin": (add_plugin, 4),
        "state": (state, 1),
        "lv2-state-file": (lv2_state_file, 1),
        "lv2-uri": (lv2_uri, 1),
        "plugin-area": (plugin_area, 1),
        "markers": (markers, 1),
        "port-values": (port_values, 1),
        "add-lv2-state": (add_lv2_state, 2),
        "write-midi": (write_midi, 1),
        "write-bend-midi": (write_bend_midi, 1),
        "bend-segments": (bend_segments, 0),
        "soft-notes": (soft_notes, 0),
        "add-midi": (add_midi, 3),
        "set-parameters": (set_parameters, -3),   # negative: at least that many
    }
    if len(argv) < 2 or argv[1] not in commands:
        print(__doc__, file=sys.stderr)
        return 2
    arity = commands[argv[1]][1]
    if (arity >= 0 and len(argv) - 2 != arity) or (arity < 0 and len(argv) - 2 < -arity):
        print(__doc__, file=sys.stderr)
        return 2
    function, _ = commands[argv[1]]
    function(*argv[2:])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
