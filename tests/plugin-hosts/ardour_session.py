"""Puts a stereo file into a headless Ardour 7 session that ardour7-lua made.

    ardour_session.py SESSION_FILE WAV FRAMES RATE TRACK

Ardour's Lua has no file import, so the file goes in as Ardour writes it: two mono
sources (the file's channels) in the session's audio folder, one region of both at the
start of TRACK's playlist, without fades, the session range around it, and the track's
outputs connected to the master bus (a track made without a running engine has none).
Ardour 7 counts time in superclock ticks, 282,240,000 per second; a length is written
with the position it starts from ("a<ticks>@a<ticks>").
"""
import sys
import xml.etree.ElementTree as ET

TICKS_PER_SECOND = 282240000


def main():
    path, wav, frames, rate, track = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), sys.argv[5]
    if TICKS_PER_SECOND % rate:
        sys.exit(f"ardour_session.py: {rate} Hz is not a whole number of ticks per frame")
    length = frames * (TICKS_PER_SECOND // rate)
    tree = ET.parse(path)
    root = tree.getroot()
    if root.find("TempoMap").get("superclocks-per-second") != str(TICKS_PER_SECOND):
        sys.exit("ardour_session.py: the session counts time in other ticks")
    next_id = 1 + max(int(e.get("id")) for e in root.iter() if (e.get("id") or "").isdigit())
    source_ids = [str(next_id), str(next_id + 1)]
    for channel, source_id in enumerate(source_ids):
        ET.SubElement(root.find("Sources"), "Source", {
            "name": wav, "type": "audio", "flags": "", "id": source_id, "captured-for": "", "take-id": "",
            "channel": str(channel), "origin": "", "gain": "1"})

    route = next(r for r in root.find("Routes") if r.get("name") == track)
    playlist = next(p for p in root.find("Playlists") if p.get("id") == route.get("audio-playlist"))
    region = {
        "name": track, "type": "audio", "id": str(next_id + 2), "channels": "2", "start": "a0",
        "length": f"a{length}@a0", "position": "a0", "muted": "0", "opaque": "1", "locked": "0",
        "whole-file": "0", "layering-index": "0", "scale-amplitude": "1", "envelope-active": "0",
        "fade-in-active": "0", "fade-out-active": "0", "default-fade-in": "0", "default-fade-out": "0"}
    for n, source_id in enumerate(source_ids):
        region[f"source-{n}"] = region[f"master-source-{n}"] = source_id
    ET.SubElement(playlist, "Region", region)

    ET.SubElement(root.find("Locations"), "Location", {
        "id": str(next_id + 3), "name": "session", "start": "a0", "end": f"a{length}", "flags": "IsSessionRange",
        "locked": "0", "timestamp": "0", "cue": "0"})

    outputs = next(io for io in route.findall("IO") if io.get("direction") == "Output")
    for n, port in enumerate(outputs.findall("Port"), 1):
        for connection in list(port):
            port.remove(connection)
        ET.SubElement(port, "Connection", {"other": f"Master/audio_in {n}"})
    tree.write(path, xml_declaration=True, encoding="UTF-8")


main()
