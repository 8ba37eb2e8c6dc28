#!/usr/bin/env python3
"""Writes the seed inputs of the fuzz targets into fuzz/corpus/<target>/.

The targets read their choices with FuzzedDataProvider, which takes whole numbers from the end
of the input and byte strings from its front; a seed is therefore the front text followed by
its choices in reverse order of reading.
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "..", "data")


class Tail:
    """The choices of one input, in the order the target reads them."""

    def __init__(self):
        self.taken = []

    def pick(self, value, lo=0):  # a whole number in a range of at most 256 values
        self.taken.append(value - lo)
        return self

    def pick16(self, value, lo=0):  # in a wider range, or a full 16-bit number
        v = value - lo
        self.taken += [(v >> 8) & 0xFF, v & 0xFF]
        return self

    def edits(self, edits):
        self.pick(len(edits))
        for which, offset, value in edits:
            self.pick(which).pick16(offset).pick(value)
        return self

    def bytes(self):
        return bytes(reversed(self.taken))


def write(target, name, data):
    d = os.path.join(HERE, "corpus", target)
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, name), "wb") as f:
        f.write(data)


def visit(name, keys, who=0, width=80, minutes="60", ansi=False, edits=(), advance=None):
    t = Tail().pick(who).pick(width).pick(1)  # the width as a number
    t.pick({"60": 0, "0": 5, "0.5": 6}[minutes])
    t.pick(1 if ansi else 0)
    t.pick(1)  # the full command line
    t.pick(12).pick(30)  # half past noon
    if advance is None:
        t.pick(1)
    else:
        t.pick(0).pick16(advance, 1)
    t.edits(list(edits))
    write("visit", name, keys + t.bytes())


# Offsets in players.tnk of slot 1: tankX 8, tankY 9, heading 11, sysNavigation 23, speed 33.
EVERY_ORDER = (b"  T S P V L * R I C045\r10\r A090\r30\r FY MY B50\r60\rY !DESTRUCT\r !Y "
               b"\"BRAVO\rhello there\r DMEQ OY N100\r100\r X ? QY")

visit("alpha_every_order", EVERY_ORDER)
visit("alpha_every_order_ansi", EVERY_ORDER, ansi=True, width=40)
visit("newcomer_joins", b" YNEWBIE\r  D S T P X ? QY", who=10)
visit("newcomer_declines", b" N", who=10)
visit("bravo_damaged_sensors", b"  R I C10\r5\r T N\r QY", who=1)
visit("delta_in_the_corner", b"  C315\r60\r M Y L QY", who=3)
visit("hotel_destructs", b"  !destruct\r QY", who=5)
visit("time_runs_out", b"  T S T S T S T", minutes="0.5", advance=40)
visit("idle_at_a_prompt", b"  C1", advance=400)
# A drop file with odd texts for the width and the minutes: the texts come first in the input.
write("visit", "odd_command_line",
      b"x1e308" + EVERY_ORDER
      + bytes(reversed([0, 200, 0, 1, 7, 5, 0, 1, 12, 30, 1, 0])))
visit("tank_outside_the_arena", EVERY_ORDER, edits=[(0, 8, 255), (0, 9, 0), (0, 33, 62)])
visit("levels_of_255", EVERY_ORDER, edits=[(0, 19 + k, 255) for k in range(10)])
visit("strike_of_unknown_kind", b"  * QY", edits=[(1, 9, 9), (1, 0, 200), (1, 19, 7)])
visit("message_too_long", b"   QY", edits=[(2, 2, 255), (2, 0, 1)])
visit("short_players_file", b"  QY", edits=[(10, 389, 0)])
visit("odd_settings", EVERY_ORDER,
      edits=[(8, 15 + 0x0000, 0), (8, 17, 0), (8, 48, 0), (8, 5 | 0xFF00, 0x9C), (8, 47, 255)])

# The daily turn: edits, then the clock, colours and the current player.
def turn(name, edits=(), player=1):
    t = Tail().edits(list(edits)).pick(12).pick(0).pick(0).pick(0).pick(0).pick(player)
    write("daily_turn", name, t.bytes())

turn("template")
turn("same_day", [(5, 0, 15), (5, 1, 0)])
turn("wrecks_and_walls", [(0, 8, 255), (0, 47, 201), (0, 33 + 39, 255), (0, 10 + 39, 255)])
turn("zero_radius", [(8, 15, 0), (8, 17, 0), (8, 18, 255)])
turn("owner_out_of_range", [(1, 0, 77), (1, 9, 3), (1, 10, 11), (1, 19, 2)])

# The text display: width, colours, hidden keys, keys, then the file.
def screen(name, text, keys=b"", width=80, ansi=True, hidden=False):
    t = Tail().pick(width).pick(1 if ansi else 0).pick(1 if hidden else 0).pick(len(keys))
    write("text_display", name, keys + text + t.bytes())

for shipped in ("credits.tnk", "opening.tnk", "Instruct.tnk"):
    with open(os.path.join(DATA, shipped), "rb") as f:
        screen(shipped.lower().replace(".", "_"), f.read())
screen("narrow_colours", b"Red \x031alert\x03\r\nThe quick brown fox\x01\r\n\x08\x08\n", width=20)
screen("width_one", b"abc def\r\n" * 30, width=1, ansi=False)
screen("pause_and_abort", b"line\r\n" * 50, keys=b"Pxy ", hidden=False)

# The settings reader: whole files.
with open(os.path.join(DATA, "tankcfg.cfg"), "rb") as f:
    shipped = f.read()
write("settings", "shipped", shipped)
write("settings", "lf_only", shipped.replace(b"\r\n", b"\n"))
write("settings", "spacing_too_large", shipped.replace(b"40{baseSpacing", b"300{baseSpacing", 1))
write("settings", "odd_values", b"$7FFF{x}\r\n-32768{x}\r\n 99999999999{x}\r\n2 {x}\r\n{1}\r\n\x1a9{x}\r\n")

# The drop-file reader: one byte choosing the name (DOOR32.SYS, door.sys, DORINFO3.DEF,
# chain.txt, a name that says nothing), then the file as a package writes it.
def drop(name, kind, lines, end=b"\n", last_end=True):
    body = end.join(l.encode() for l in lines) + (end if last_end else b"")
    write("drop_file", name, bytes([kind]) + body)

drop("door32-synchronet", 0, ["0", "-1", "38400", "Synchronet BBS for Linux Version 3.20", "7",
                             "John Smith", "Rex", "50", "45", "1", "3"])
drop("door32-wwiv", 0, ["0", "5", "38400", "WWIV 5.9", "12", "Walt W", "Walt", "255", "2700", "0",
                       "2"])
DOOR_SYS = [""] * 52
for k, v in {1: "COM1:", 2: "57600", 4: "4", 10: "Ed Real", 15: "30", 18: "15360", 19: "256",
             20: "GR", 21: "24", 26: "9", 36: "Enigma Ed"}.items():
    DOOR_SYS[k - 1] = v
drop("doorsys-enigma", 1, DOOR_SYS, end=b"\r\n")
drop("content-doorsys", 4, DOOR_SYS, end=b"\r\n", last_end=False)
drop("dorinfo", 2, ["BBS", "SYS", "OP", "COM1", "38400 BAUD,N,8,1", "0", "JOHN", "SMITH", "TOWN",
                    "1", "50", "20"])
CHAIN = ["5", "Walt", "Walt W", "", "30", "M", "      0.00", "12/24/26", "80", "25", "255", "0",
         "0", "1", "1", "    2700.00", "gfiles", "data", "log", "38400", "0", "BBS", "Sysop", "0",
         "0", "0", "0", "0", "0", "8N1", "38400", "0"]
write("drop_file", "chain-wwiv",
      b"\x03" + "\n".join(CHAIN[:19]).encode() + b"\n" + CHAIN[19].encode() + b"\r\n"
      + "\n".join(CHAIN[20:]).encode() + b"\n")

# The sysop check: the template game with files missing, own settings bytes, save leftovers.
def check(name, front=b"", edits=(), missing=0, leftovers=0, own_settings=False):
    t = Tail().edits(edits).pick16(missing).pick(leftovers).pick(1 if own_settings else 0)
    write("check", name, front + t.bytes())


check("template")
check("lf_settings", front=shipped.replace(b"\r\n", b"\n"), own_settings=True)
check("odd_settings", front=b"6O{x}\r\n10 {x}\r\n15\r\n70000{x}\r\n-5{x}\r\n", own_settings=True)
check("files_missing", missing=0x2A5)
check("interrupted_save", leftovers=0x0F)
check("records_off_the_arena", edits=[(0, 8, 250), (1, 1, 240), (3, 0x0A14, 77), (2, 0, 14)])


# The login: a caller's keys, and an accounts file.
HASH = b"$argon2id$v=19$m=65536,t=2,p=1$c2FsdHNhbHQ$aGFzaGhhc2hoYXNo"
write("login", "login-plain", b"Wire Runner\rsecret99\r")
write("login", "login-keys", b"Re\x1b[31mx\x7f\x08\x15Rex\r\nsecret\x1b[A99\r\x00")
write("login", "accounts-file",
      b"# krm accounts 1\nRex\t1\topen\t0\t0\t" + HASH +
      b"\nWire Runner\t2\tlocked\t3\t1700000000\t" + HASH + b"\n")


# The computer commanders and the accounts: krm.conf and the longer file left empty, then
# robots.cfg, then accounts.krm after its header, of the mode given.
def check_extras(name, roster, accounts, mode=0o644):
    t = Tail().edits(()).pick16(0).pick(0).pick(0).pick(8).pick(7).pick16(mode)
    write("check", name, b"\\x\\x" + roster + b"\\x" + accounts + t.bytes())


ROSTER = b"# robots\n3 normal on\n7 hard off\n3 easy on\n"
check_extras("robots_and_accounts", ROSTER,
             b"Rex\t32760\topen\t0\t0\t" + HASH + b"\nKilo\t2\topen\t0\t0\t" + HASH + b"\n")
check_extras("accounts_twice", ROSTER,
             b"Rex\t1\topen\t0\t0\t" + HASH + b"\nrex\t2\topen\t0\t0\t" + HASH + b"\n", 0o600)


# The league: a standings packet, a member list, league.conf and a renamed inbound name (the
# signatures need not verify: the readers check the form).
SIG = b"signature " + b"A" * 86 + b"==\n"
write("league", "packet",
      b"\x00KRM league standings 1\nleague Tank Wars\nboard Second Board\naddress 21:1/102\n"
      b"number 42\ndate 2026-12-29\ncommander 1 1200 human Rex Smith\n"
      b"commander 4 -30 computer Tin Can\n" + SIG)
write("league", "member-list",
      b"\x01KRM league members 1\nleague Tank Wars\nhub 21:1/100\nnumber 3\n"
      b"member 21:1/101 iBUqyurHGi6T3KOag6x1MPsdjb+4ByBPgy0SR5stZ18= First\n" + SIG)
write("league", "league-conf",
      b"\x02league = Tank Wars\nboard = B\naddress = 21:1/102\nhub = 21:1/100\n"
      b"outbound = /o\ninbound = /i\n"
      b"member = 21:1/100 iBUqyurHGi6T3KOag6x1MPsdjb+4ByBPgy0SR5stZ18= The Hub\n")
write("league", "file-name", b"\x03krm_21_1_101_000042.klp.1")
