#!/usr/bin/env python3
# A blind player with Orca: presses keys with xdotool in the focused window, listens to what Orca
# says after each one (the SPEECH OUTPUT lines of its debug file, written line by line), and
# chooses the next key by what it heard. Plays a match by Orca's flat review, reads the turn,
# opens and closes About, switches away and back, starts a new game and quits, and prints how
# many keys each step took.
# Usage: orca_player.py ORCA_DEBUG_FILE
# Orca's desktop layout: the keypad with Num Lock off; Insert is Orca's modifier.
import os
import re
import subprocess
import sys
import time

LOG = sys.argv[1]
MARKS = ("empty", "X", "O")
ABOUT_LINES = ('"Pellmark" v1.1', "The first player to complete a line of five marks wins.",
               "Found a problem? Please report it on", "the issue tracker of the Pellmark project.")
QUIET = 0.35  # Orca has finished speaking once it has said nothing for this long
HELD = 0.1  # how long a key is held down
counts = {}
announce = []  # seconds from each click to Orca saying the mark
offset = 0
keys = 0


def fail(message):
    print(f"FAIL: {message}", file=sys.stderr)
    sys.exit(1)


def speech_since(start):
    with open(LOG, "rb") as f:
        f.seek(start)
        data = f.read()
    end = start + len(data)
    # "SPEECH OUTPUT: 'words'" and then the voice, as a list, a dictionary or "voice=".
    lines = [re.search(rb"SPEECH OUTPUT: '(.*?)'(?:\[|\{| voice=|$)", line) for line in data.split(b"\n")]
    return end, [m.group(1).decode("utf-8", "replace") for m in lines if m]


def listen(longest=3.0, first=None):
    """What Orca says from now until it has been quiet a while (or longest seconds)."""
    global offset
    heard = []
    started = time.monotonic()
    last = started
    while True:
        offset, new = speech_since(offset)
        if new:
            heard += new
            last = time.monotonic()
            if first is None:
                first = last
        now = time.monotonic()
        if heard and now - last > QUIET:
            break
        if now - started > longest:
            break
        time.sleep(0.03)
    return " ".join(heard)


def press(key, step, longest=3.0):
    """One key, counted for the step; returns what Orca said after it."""
    global keys, offset
    offset, _ = speech_since(offset)
    keys += 1
    counts[step] = counts.get(step, 0) + 1
    if key == "alt+Tab":
        # The window manager cycles while Alt is held and switches when it comes up: held
        # long enough for it to see both.
        subprocess.run(["xdotool", "keydown", "alt"], check=True)
        time.sleep(0.2)
        subprocess.run(["xdotool", "key", "Tab"], check=True)
        time.sleep(0.2)
        subprocess.run(["xdotool", "keyup", "alt"], check=True)
    else:
        # Held as a hand holds a key, not xdotool's few milliseconds: a release that follows
        # its press within Orca's handling of it reaches Orca's key listener while Orca waits
        # for the registry to make its click, and the registry then waits for Orca (about
        # 0.8 s; Orca then clicks again by other means, and the late clicks that land on the
        # main window take the keyboard focus back from the result window).
        # Orca's click is held until Orca has made it, as a hand that waits for it would: on a
        # loaded machine Orca may take longer than a short press to get there.
        start = os.path.getsize(LOG)
        subprocess.run(["xdotool", "keydown", key], check=True)
        time.sleep(HELD)
        if key == "KP_Divide":
            waited = time.monotonic()
            while not click_made(start) and time.monotonic() - waited < 2.0:
                time.sleep(0.02)
        subprocess.run(["xdotool", "keyup", key], check=True)
    said = listen(longest)
    print(f"[{step}] {key}: {said!r}", flush=True)
    return said


def words(said):
    return said.replace(".", " ").split()


# The board's lines: a line of the review that starts with 15 marks is a row of the board.
def board_row(said):
    w = words(said)
    return len(w) >= 15 and all(x in MARKS for x in w[:15])


def go_to(row, column, step):
    """From the top of the review to the cell: down the lines, counting the board's rows (the
    side column's buttons and labels have lines of their own between them), then along the row
    word by word."""
    press("Insert+KP_Home", step)
    rows = 0
    line = ""
    while rows < row:
        line = press("KP_Page_Up", step)
        if board_row(line):
            rows += 1
        elif counts[step] > 40:
            fail(f"row {row} of the board is not in the review: {line!r}")
    # The review stands on the line's first word, the first column.
    said = line.split()[0]
    for _ in range(column - 1):
        said = press("KP_Right", step)
    return said


def below(step):
    """To the word under the review's, skipping the side column's lines."""
    for _ in range(4):
        said = press("Insert+KP_Right", step)
        if words(said) and words(said)[0] in MARKS:
            return said
    fail(f"no cell below: {said!r}")


def check_place(row, column, step):
    said = press("Insert+KP_Begin", step)  # the object under the review: its name, role, place
    if f"Row {row}, column {column}" not in said:
        fail(f"the review is not on row {row}, column {column}: {said!r}")
    return said


def log_since(start):
    """Orca's debug file from the offset start on."""
    with open(LOG, "rb") as f:
        f.seek(start)
        return f.read().decode("utf-8", "replace")


def click_made(start):
    """Whether Orca has made a click since the log's offset start: its synthesizer reads the
    pointer again once the registry has answered."""
    text = log_since(start)
    at = text.rfind("EVENT SYNTHESIZER: Generating")
    return at >= 0 and "EVENT SYNTHESIZER: Mouse coordinates" in text[at:]


def log_time(line):
    h, m, s = line[:15].split(":")
    return int(h) * 3600 + int(m) * 60 + float(s)


def clicked_at(start):
    """When Orca's click reached the screen: the synthesizer's line after the click, in the log's
    clock (Orca's own call to make the click returns late, after a wait of the registry's)."""
    lines = log_since(start).split("\n")
    made = [l for l in lines if "EVENT SYNTHESIZER: Generating b1c" in l]
    return log_time(made[-1]) if made else None


def spoken_at(start, text):
    lines = log_since(start).split("\n")
    for l in lines:
        if "SPEECH OUTPUT" in l and text in l:
            return log_time(l)
    return None


def presented_at(start, title, text):
    """When a window's title and its text had both been said, in one line or in lines of their own
    (a dialog read as it becomes the focus, or its title and text told to a focus already on it)."""
    lines = log_since(start).split("\n")
    seen = {}
    for l in lines:
        if "SPEECH OUTPUT" not in l:
            continue
        for part in (title, text):
            if part in l and part not in seen:
                seen[part] = log_time(l)
        if len(seen) == 2:
            return max(seen.values())
    return None


def click(mark, row, column, step, winning=False):
    global offset
    offset, _ = speech_since(offset)
    start = offset
    started = time.monotonic()
    said = press("KP_Divide", step, longest=8.0)
    made = clicked_at(start)
    heard = spoken_at(start, mark)
    if made is not None and heard is not None:
        announce.append(heard - made)
    # The winning mark's announcement is the result window's, which the caller waits for: the
    # dialog takes the attention as the mark is placed, and Orca may read it alone.
    if mark not in words(said) and not winning:
        fail(f"Orca did not present the placed {mark} at row {row}, column {column}: {said!r}")
    return said, start


def find_word(word, step, limit=40):
    """From the top, line by line down the review until a line holds the word."""
    line = press("Insert+KP_Home", step)
    line = press("KP_Up", step)
    tries = 0
    while word not in line:
        line = press("KP_Page_Up", step)
        tries += 1
        if tries > limit:
            fail(f"no line holds {word!r}")
    return line


def move_on_line_to(word, step, limit=25):
    said = press("KP_Begin", step)
    tries = 0
    while not said.startswith(word):
        said = press("KP_Right", step)
        tries += 1
        if tries > limit:
            fail(f"no word {word!r} on the line")
    return said


listen(longest=5.0)
# To row 7, column 8, from the start.
go_to(7, 8, "to row 7 column 8")
check_place(7, 8, "check")
said, _ = click("X", 7, 8, "click")
print(f"row 7 column 8: {said!r}")

# The turn indicator says O's turn.
line = find_word("Turn:", "turn")
if "Turn: O" not in line:
    fail(f"the turn indicator does not say O's turn: {line!r}")
# Leaving the review: the next review key starts again where the focus is, on the X just placed.
press("KP_Subtract", "turn")

# X down column 8 from row 7, O beside it in column 9; X's fifth mark wins.
moves = 1
row = 7
per_move = []
win_said = ""
while True:
    # O to the right of the last X: next word from the clicked cell.
    before = keys
    press("KP_Right", "to a cell in the next row")
    said, _ = click("O", row, 9, "click")
    moves += 1
    per_move.append(keys - before - 1)
    # X in the next row: below (the cell under O), then the word before it.
    before = keys
    below("to a cell in the next row")
    press("KP_Left", "to a cell in the next row")
    row += 1
    check_place(row, 8, "check")
    per_move.append(keys - before - 2)
    said, start = click("X", row, 8, "click", winning=row == 11)
    moves += 1
    if row == 11:
        # The win: the result window is read without another key, within 2 s of the click.
        heard = said + " " + listen(longest=3.0)
        made = clicked_at(start)
        won = presented_at(start, "Game Completed", "Player X Wins!")
        if won is None or made is None or won - made > 2.0:
            fail(f"the win was not presented within 2 s of the click: {heard!r}")
        win_said = f"{heard} ({(won - made) * 1000:.0f} ms after the click)"
        break

print(f"win: {win_said!r}")
print(f"moves presented {moves} of {moves}")
# The result window is closed as any window is, by the window manager's key.
said = press("alt+F4", "result closed")
print(f"after the result: {said!r}")

# About: found in the review, clicked, read, closed.
find_word("About", "about")
move_on_line_to("About", "about")
said = press("KP_Divide", "about")
if "About" not in said or not all(line in said for line in ABOUT_LINES):
    fail(f"About was not read with every line: {said!r}")
print(f"about: {said!r}")
said = press("alt+F4", "about")

# New Game clears the board; Quit Program ends the program.
find_word("New Game", "new game")
move_on_line_to("New", "new game")
press("KP_Divide", "new game")
line = go_to(7, 8, "new game")
if not line.startswith("empty"):
    fail(f"the cell still reads {line!r} after New Game")
# Alt+Tab to another window and back; where-am-I should present Pellmark.
def focused_window():
    return subprocess.run(["xdotool", "getwindowfocus", "getwindowname"], capture_output=True,
                          text=True).stdout.strip()


subprocess.Popen(["xmessage", "-center", "another window"])
time.sleep(1.5)
listen(longest=1.0)
for _ in range(3):
    press("alt+Tab", "away and back")
    away = focused_window()
    if "Pellmark" not in away:
        break
for _ in range(3):
    said = press("alt+Tab", "away and back")
    back = focused_window()
    if "Pellmark" in back:
        break
print(f"Alt+Tab: away in {away!r}, back in {back!r}: {said!r}")
if "Pellmark" not in back:
    fail(f"Alt+Tab did not come back to Pellmark: the focus is in {back!r}")
if "Pellmark" not in said:
    fail(f"coming back by Alt+Tab was not presented: {said!r}")
said = press("Insert+KP_Enter", "where am I")  # where-am-I for the window: its title
if "Pellmark" not in said:
    fail(f"where-am-I after Alt+Tab says {said!r}")
print(f"where am I after Alt+Tab: {said!r}")

find_word("Quit", "quit", limit=60)
move_on_line_to("Quit", "quit")
press("KP_Divide", "quit")

print("keys " + " ".join(f"{step.replace(' ', '_')}={n}" for step, n in counts.items()))
print(f"keys_to_row7_col8 {counts['to row 7 column 8']}")
print(f"keys_to_next_row max {max(per_move)} per move {per_move}")
print(f"keys_total {keys}")
print(f"announce_ms max {max(announce) * 1000:.0f} median {sorted(announce)[len(announce) // 2] * 1000:.0f}")
