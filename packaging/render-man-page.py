#!/usr/bin/env python3
"""quillmere-render's man page, made from its --help by help2man: the page of
the command that filters files, with a section for each of the other commands
(response, test-recording, hum, params, pipewire) holding what help2man makes of that
command's own --help: its description, its options and its examples.

    render-man-page.py TOOL VERSION OUT

The help names the plug-in it would load now, which is the machine's business,
not the page's: those words are left out.
"""
import os
import re
import subprocess
import sys
import tempfile

COMMANDS = ["response", "test-recording", "hum", "params", "pipewire"]
NAME = "filters audio files through an audio effect plug-in"


def help2man(program, version, include=None):
    args = ["help2man", "--no-info", "--section=1", f"--version-string={version}", "--source=Corvanel",
            f"--name={NAME}"]
    if include:
        args.append(f"--include={include}")
    result = subprocess.run(args + [program], capture_output=True, text=True)
    if result.returncode != 0:
        sys.exit(f"render-man-page.py: help2man could not make a page of {program}: {result.stderr.strip()}")
    return result.stdout


def command_section(tool, command, version, work):
    """What help2man makes of one command's --help, from its description on,
    its sections as subsections."""
    wrapper = os.path.join(work, f"quillmere-render-{command}")
    with open(wrapper, "w") as script:
        script.write(f'#!/bin/sh\nexec "{tool}" {command} "$@"\n')
    os.chmod(wrapper, 0o755)
    page = help2man(wrapper, version)
    body = page[page.index(".SH DESCRIPTION"):].split("\n", 1)[1]
    body = re.sub(r'^\.SH "?([^"\n]*)"?$', lambda m: f'.SS "{m.group(1).capitalize()}"', body, flags=re.M)
    # (A line of the include file that begins with "[" would start a section.)
    return f"[{command.upper()}]\n\\fBquillmere\\-render {command}\\fR [\\fIOPTIONS\\fR]\n.PP\n{body}"


def main():
    tool, version, out = sys.argv[1:4]
    with tempfile.TemporaryDirectory() as work:
        include = os.path.join(work, "commands.h2m")
        with open(include, "w") as sections:
            for command in COMMANDS:
                sections.write(command_section(tool, command, version, work) + "\n")
        page = help2man(tool, version, include)
    page = re.sub(r" ?\((now [^)]*|none is there now)\)", "", page)
    with open(out, "w") as written:
        written.write(page)


if __name__ == "__main__":
    main()
