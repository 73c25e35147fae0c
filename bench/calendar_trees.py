#!/usr/bin/env python3
"""Writes the calendar folders bench/measure-calendar.sh reads, each under a home of its own
($HOME/velk/calendars, for XDG_DATA_HOME=$HOME):

  rules/    EVENTS events (default 4000), one file each, in four collections, spread over ten
            years from 2017; 30 % of them repeat (daily, weekly on Monday, Wednesday and
            Friday, monthly on the 1st and 15th, yearly), as velk_bench_calendar_vdir writes
  plain/    the same events without their rules
  counted/  EVENTS events, one file each, in one folder, in Europe/London, spread over ten
            years from 2017; 30 % of them repeat (daily, weekly on Monday, Wednesday and
            Friday, monthly on the 15th, yearly), half of each kind with COUNT=400
  counted-plain/  the same events without their rules
  hostile/  one file of 200 000 events repeating daily (about 15 MB, under the 16 MB cap)
  bad-start/  one file of 200 000 events whose start cannot be read (20260101T0900Z)

usage: calendar_trees.py DIR [EVENTS]
"""
import datetime
import os
import sys


def event_text(i, with_rules):
    day = datetime.date(2017, 1, 1) + datetime.timedelta(days=(i * 367) % 3650)
    date = day.strftime("%Y%m%d")
    hour = "%02d" % (7 + i % 12)
    berlin = i % 2 == 0
    anchor = ";TZID=Europe/Berlin:" if berlin else ":"
    utc = "" if berlin else "Z"
    rule = ""
    if with_rules and i % 10 < 3:
        rule = [
            "RRULE:FREQ=DAILY\r\n",
            "RRULE:FREQ=WEEKLY;BYDAY=MO,WE,FR\r\n",
            "RRULE:FREQ=MONTHLY;BYMONTHDAY=1,15\r\n",
            "RRULE:FREQ=YEARLY\r\n",
        ][i % 4]
    return (
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Bench//EN\r\nBEGIN:VEVENT\r\n"
        f"UID:event-{i}\r\nDTSTAMP:20161201T120000Z\r\nSUMMARY:Event {i}\r\nLOCATION:Room {i % 40}\r\n"
        f"DTSTART{anchor}{date}T{hour}0000{utc}\r\nDTEND{anchor}{date}T{hour}4500{utc}\r\n{rule}"
        "END:VEVENT\r\nEND:VCALENDAR\r\n"
    )


def write_vdir(home, events, with_rules):
    root = os.path.join(home, "velk", "calendars")
    for c in range(4):
        os.makedirs(os.path.join(root, f"collection-{c}"), exist_ok=True)
    for i in range(events):
        with open(os.path.join(root, f"collection-{i % 4}", f"event-{i}.ics"), "w", newline="") as f:
            f.write(event_text(i, with_rules))


def counted_event_text(i, with_rules):
    day = datetime.date(2017, 1, 1) + datetime.timedelta(days=(i * 367) % 3650)
    start = day.strftime("%Y%m%d") + "T%02d0000" % (7 + i % 12)
    end = day.strftime("%Y%m%d") + "T%02d4500" % (7 + i % 12)
    rule = ""
    if with_rules and i % 10 < 3:
        rule = "RRULE:" + [
            "FREQ=DAILY",
            "FREQ=WEEKLY;BYDAY=MO,WE,FR",
            "FREQ=MONTHLY;BYMONTHDAY=15",
            "FREQ=YEARLY",
        ][i % 4]
        rule += ";COUNT=400\r\n" if (i // 20) % 2 else "\r\n"
    return (
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Bench//EN\r\nBEGIN:VEVENT\r\n"
        f"UID:event-{i}\r\nDTSTAMP:20161201T120000Z\r\nSUMMARY:Event {i}\r\n"
        f"DTSTART;TZID=Europe/London:{start}\r\nDTEND;TZID=Europe/London:{end}\r\n{rule}"
        "END:VEVENT\r\nEND:VCALENDAR\r\n"
    )


def write_counted(home, events, with_rules):
    root = os.path.join(home, "velk", "calendars", "personal")
    os.makedirs(root, exist_ok=True)
    for i in range(events):
        with open(os.path.join(root, f"event-{i}.ics"), "w", newline="") as f:
            f.write(counted_event_text(i, with_rules))


def write_bad_start(home):
    root = os.path.join(home, "velk", "calendars")
    os.makedirs(root, exist_ok=True)
    parts = ["BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//Bench//EN\n"]
    for i in range(200000):
        parts.append(f"BEGIN:VEVENT\nUID:b{i}\nSUMMARY:Bad start {i}\nDTSTART:20260101T0900Z\nEND:VEVENT\n")
    parts.append("END:VCALENDAR\n")
    with open(os.path.join(root, "bad-start.ics"), "w", newline="") as f:
        f.write("".join(parts))


def write_hostile(home):
    root = os.path.join(home, "velk", "calendars")
    os.makedirs(root, exist_ok=True)
    first = datetime.date(2025, 1, 1)
    parts = ["BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//Bench//EN\n"]
    for i in range(200000):
        day = (first + datetime.timedelta(days=i % 365)).strftime("%Y%m%d")
        parts.append(f"BEGIN:VEVENT\nUID:h{i}\nDTSTART:{day}T090000Z\nRRULE:FREQ=DAILY\nEND:VEVENT\n")
    parts.append("END:VCALENDAR\n")
    with open(os.path.join(root, "hostile.ics"), "w", newline="") as f:
        f.write("".join(parts))


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    events = int(sys.argv[2]) if len(sys.argv) > 2 else 4000
    write_vdir(os.path.join(out, "rules"), events, True)
    write_vdir(os.path.join(out, "plain"), events, False)
    write_counted(os.path.join(out, "counted"), events, True)
    write_counted(os.path.join(out, "counted-plain"), events, False)
    write_hostile(os.path.join(out, "hostile"))
    write_bad_start(os.path.join(out, "bad-start"))


if __name__ == "__main__":
    main()
