#!/usr/bin/env python3
"""A second, independent client of the message server for the tests.

Usage: msgserver_client.py PORT SIMULATOR(0|1) NAME

Connects to 127.0.0.1:PORT, registers with a client info frame, then writes one line to
standard output for every frame the server sends:
    info NAME
    state HWSTATE
    msg dir=D status=S stamp=N tag=T id=ID src=S dst=D data=HEX
and takes commands from standard input, one a line:
    send RECID MSGID SRC DST HEX      an application message (0x1000)
    inject TAG MSGID SRC DST HEX      a message as if from the spacecraft side (0x2000)
It ends when standard input closes, the server closes the connection or 30 s have passed.
"""

import select
import socket
import struct
import sys
import time

MAGIC, TRAILER = 0xBA5E, 0xBA11


def frame(command, payload):
    return struct.pack('<HHHI', MAGIC, command, 0, len(payload) + 12) + payload + \
        struct.pack('<H', TRAILER)


def head(msg_id, src, dst, data):
    return struct.pack('<HHHH', msg_id, src, dst, len(data))


def main():
    port, simulator, name = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
    sock = socket.create_connection(('127.0.0.1', port), timeout=5)
    info = struct.pack('<I32sB3sI', 101, name.encode('latin-1'), simulator, b'\0\0\0', 0)
    sock.sendall(frame(0x1001, info))

    out = sys.stdout
    buf = b''
    deadline = time.monotonic() + 30
    inputs = [sock, sys.stdin]
    while time.monotonic() < deadline:
        ready, _, _ = select.select(inputs, [], [], 0.5)
        if sys.stdin in ready:
            line = sys.stdin.readline()
            if not line:
                break
            words = line.split()
            if words and words[0] in ('send', 'inject'):
                first, msg_id, src, dst = (int(w, 0) for w in words[1:5])
                data = bytes.fromhex(words[5]) if len(words) > 5 else b''
                if words[0] == 'send':
                    payload = struct.pack('<I', first) + head(msg_id, src, dst, data) + data
                    sock.sendall(frame(0x1000, payload))
                else:
                    record = struct.pack('<IIqQI', 0, 0, 0, 0, first) + \
                        head(msg_id, src, dst, data) + struct.pack('<I', 0)
                    sock.sendall(frame(0x2000, record + data))
        if sock in ready:
            chunk = sock.recv(65536)
            if not chunk:
                break
            buf += chunk
            while len(buf) >= 10:
                magic, command, reserved, total = struct.unpack_from('<HHHI', buf)
                if magic != MAGIC or reserved != 0:
                    buf = buf[1:]
                    continue
                if len(buf) < total:
                    break
                body, buf = buf[10:total - 2], buf[total:]
                if command == 0x2001:
                    text = body[24:64].split(b'\0')[0].decode('latin-1')
                    out.write('info %s\n' % text)
                elif command == 0x2002:
                    out.write('state %d\n' % struct.unpack_from('<I', body, 4))
                elif command == 0x2000:
                    d, s, _, stamp, tag, msg_id, src, dst, n = \
                        struct.unpack_from('<IIqQIHHHH', body)
                    out.write('msg dir=%d status=%d stamp=%d tag=%d id=0x%04x src=%d dst=%d '
                              'data=%s\n' % (d, s, stamp, tag, msg_id, src, dst,
                                             body[40:40 + n].hex()))
                out.flush()
    sock.close()


if __name__ == '__main__':
    main()
