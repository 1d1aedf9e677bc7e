#!/usr/bin/python3
"""An FTP server on 127.0.0.1 for the network tests that lists every folder
without end, at full speed ("flood") or one byte a second ("trickle"), or
whose greeting never ends: "220-" lines for ever ("banner") or one line
that never ends ("banner-line"), at full speed. The listing names
entry1.txt, entry2.txt, ... in the Unix form of ls. It writes its port to a
file once it listens and serves each client on a thread of its own, any user
and password accepted."""

import argparse
import itertools
import os
import socket
import threading
import time


def listing_bytes():
    for number in itertools.count(1):
        yield b"-rw-r--r-- 1 owner group 5 Jan 01 2020 entry%d.txt\r\n" % number


def send_listing(data, mode):
    lines = listing_bytes()
    try:
        if mode == "flood":
            while True:
                data.sendall(b"".join(itertools.islice(lines, 256)))
        else:
            for line in lines:
                for byte in line:
                    data.sendall(bytes([byte]))
                    time.sleep(1)
    except OSError:
        pass  # the client went away
    finally:
        data.close()


def send_endless_greeting(control, mode):
    piece = b"220-welcome\r\n" * 4096 if mode == "banner" else b"w" * 65536
    if mode == "banner-line":
        control.sendall(b"220 ")
    while True:
        control.sendall(piece)


def serve(control, mode):
    passive = None
    reader = control.makefile("rb")

    def reply(text):
        control.sendall(text.encode("ascii") + b"\r\n")

    try:
        if mode in ("banner", "banner-line"):
            send_endless_greeting(control, mode)
        reply("220 ready")
        for raw in reader:
            command = raw.decode("latin-1").strip()
            verb = command.split(" ", 1)[0].upper()
            if verb == "USER":
                reply("331 password")
            elif verb == "PASS":
                reply("230 in")
            elif verb == "PWD":
                reply('257 "/"')
            elif verb == "CWD":
                reply("250 there")
            elif verb == "TYPE":
                reply("200 type set")
            elif verb in ("EPSV", "PASV"):
                if passive:
                    passive.close()
                passive = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
                passive.bind(("127.0.0.1", 0))
                passive.listen(1)
                port = passive.getsockname()[1]
                if verb == "EPSV":
                    reply("229 Entering Extended Passive Mode (|||%d|)" % port)
                else:
                    reply("227 Entering Passive Mode (127,0,0,1,%d,%d)" % (port // 256, port % 256))
            elif verb in ("LIST", "NLST"):
                if not passive:
                    reply("425 no data connection")
                    continue
                reply("150 listing")
                data, _ = passive.accept()
                passive.close()
                passive = None
                send_listing(data, mode)
                reply("426 listing broken off")
            elif verb == "QUIT":
                reply("221 bye")
                break
            else:
                reply("502 not here")
    except OSError:
        pass
    finally:
        if passive:
            passive.close()
        control.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("port_file")
    parser.add_argument("mode", choices=["flood", "trickle", "banner", "banner-line"])
    args = parser.parse_args()

    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(8)
    # Written whole and then renamed, so the test never reads half a number.
    with open(args.port_file + ".tmp", "w") as out:
        out.write(str(listener.getsockname()[1]))
    os.rename(args.port_file + ".tmp", args.port_file)
    while True:
        control, _ = listener.accept()
        threading.Thread(target=serve, args=(control, args.mode), daemon=True).start()


if __name__ == "__main__":
    main()
