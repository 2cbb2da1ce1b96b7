#!/usr/bin/env python3
"""Writes the seed corpus of every fuzz target under fuzz/corpus/<target>/ from the sample
resources and the forms the test fixtures use. Run it again after a reader's format changes;
the files it writes are committed."""

import io
import os
import struct
import tarfile

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.dirname(HERE)
RES = os.path.join(TOP, 'resources')


def put(target, name, data):
    folder = os.path.join(HERE, 'corpus', target)
    os.makedirs(folder, exist_ok=True)
    if isinstance(data, str):
        data = data.encode('utf-8')
    with open(os.path.join(folder, name), 'wb') as f:
        f.write(data)


def read(*parts):
    with open(os.path.join(RES, *parts), 'rb') as f:
        return f.read()


# A message on the link: id, source, destination, length (little-endian), then the data.
def message(msg_id, src, dst, data):
    return struct.pack('<HHHH', msg_id, src, dst, len(data)) + data


# An AX.25 frame: addresses, control and PID (17 bytes), then the messages.
AX25_HEAD = bytes.fromhex('8e a4 9e aa 9c 88 60 84 9e 82 a4 88 40 61 03 f0'.replace(' ', '')) + b'\0'
FRAMES = [
    AX25_HEAD + message(0x0101, 0x10, 0x01, bytes(range(8))),
    AX25_HEAD + message(0x0102, 0x01, 0x10, b'\x01\x02') + message(0x0103, 0x20, 0x01, b''),
    AX25_HEAD + message(0x0001, 0x02, 0x03, b'\xaa' * 40),
]


# A window geometry block as QWidget::saveGeometry writes it (version 3): frame and normal
# rectangles (left, top, right, bottom), screen number, maximized and full-screen flags, the
# screen width and the rectangle without the frame.
def geometry_block(frame, normal, maximized, screen_width, inner):
    return struct.pack('>IHH4i4iiBBi4i', 0x1D9D0CB, 3, 0, *frame, *normal, 0,
                       2 if maximized else 0, 0, screen_width, *inner)


# The same block in any major version Qt reads: versions 0 and 1 end after the flags, version 2
# after the screen width.
def geometry_block_of(version, frame, normal, maximized, screen_width, inner):
    block = struct.pack('>IHH4i4iiBB', 0x1D9D0CB, version, 0, *frame, *normal, 0,
                        2 if maximized else 0, 0)
    if version > 1:
        block += struct.pack('>i', screen_width)
    if version > 2:
        block += struct.pack('>4i', *inner)
    return block


# The dock and tool-bar state of a window of five docks with a rack tabbed with History and
# three tool bars, as the program saves it.
LAYOUT_STATE = bytes.fromhex(
    '000000ff00000000fd0000000200000000000001c4000002adfc0200000003fb000000080054007200650065'
    '010000003d000001190000009c00fffffffb0000001000480065007800200056006900650077010000015c00'
    '0001020000008600fffffffb0000000c004600690065006c006400730100000264000000860000008400ffff'
    'ff0000000100000236000002adfc0200000002fc0000003d00000174000000c90100001cfa00000001020000'
    '0002fb0000000e0048006900730074006f007200790100000000ffffffff000000ac00fffffffb0000000a00'
    '50006f0077006500720100000000ffffffff0000009800fffffffb0000000c004f0075007400700075007401'
    '000001b7000001330000009000ffffff00000000000002a400000004000000040000000800000008fc000000'
    '0100000002000000030000000a005600690065007700730100000000ffffffff000000000000000000000042'
    '00440072006100760069006e002000730065007200760065007200200063006f006e006e0065006300740069'
    '006f006e00200074006f006f006c002000620061007201000000efffffffff00000000000000000000002800'
    '4c006f006700200063006f006e00740072006f006c00200074006f006f006c002000620061007201000001c0'
    'ffffffff0000000000000000')


def layout(geometry, state=LAYOUT_STATE):
    return bytes([len(geometry)]) + geometry + state


# LAYOUT_STATE with the "Views" tool bar floating at (x, y, width, height): the last two numbers
# of its entry hold the window packed as Qt packs it (15 bits of width above 16 bits of x and
# the floating bit; 16 bits of height above 16 bits of y; the places offset by 0x7fff).
def floating_views(x, y, width, height):
    name = struct.pack('>I', 10) + 'Views'.encode('utf-16-be')
    at = LAYOUT_STATE.index(name) + len(name) + 1 + 8
    assert LAYOUT_STATE[at:at + 8] == bytes(8)
    first = ((width & 0x7fff) << 17) | (((x + 0x7fff) & 0xffff) << 1) | 1
    second = ((height & 0xffff) << 16) | ((y + 0x7fff) & 0xffff)
    return LAYOUT_STATE[:at] + struct.pack('>II', first, second) + LAYOUT_STATE[at + 8:]


def kiss_escape(data):
    return data.replace(b'\xdb', b'\xdb\xdd').replace(b'\xc0', b'\xdb\xdc')


def kiss(frame, port=0):
    return b'\xc0' + bytes([port << 4]) + kiss_escape(frame) + b'\xc0'


# Message-server frames: magic, command, 0, total length, payload, trailer.
def server_frame(command, payload):
    return struct.pack('<HHHI', 0xBA5E, command, 0, len(payload) + 12) + payload + \
        struct.pack('<H', 0xBA11)


def main():
    for i, frame in enumerate(FRAMES):
        put('ax25cutter', 'frame%d' % i, frame)
        put('kiss', 'frame%d' % i, kiss(frame))
    put('kiss', 'two-frames', kiss(FRAMES[0]) + kiss(b'\xc0\xdb' + FRAMES[1]) + b'\xc0\xc0')
    put('kiss', 'command', b'\xc0\x01\x20\xc0' + kiss(FRAMES[2]))

    def agw(kind, data, port=0):
        return struct.pack('<B3xcxBx10s10sII', port, kind, 0xF0, b'GROUND', b'BOARD',
                           len(data), 0) + data
    for i, frame in enumerate(FRAMES):
        put('agwpe', 'frame%d' % i, agw(b'K', b'\0' + frame))
    put('agwpe', 'mixed', agw(b'R', b'\x07\0\0\0\x00\0\0\0') + agw(b'X', b'\x01')
        + agw(b'K', b'\0' + FRAMES[1]))

    info = struct.pack('<I32sB3sI', 101, b'fuzz', 0, b'\0\0\0', 0)
    head = message(0x0101, 0x10, 0x01, b'\x01\x02\x03\x04')
    put('tcpserver', 'register-send', server_frame(0x1001, info)
        + server_frame(0x1000, struct.pack('<I', 7) + head))
    put('tcpserver', 'inject', server_frame(0x1001, struct.pack('<I32sB3sI', 101, b'sim', 1,
                                                                b'\0\0\0', 0))
        + server_frame(0x2000, struct.pack('<IIqQI', 0, 0, 0, 0, 3) + head[:8]
                       + struct.pack('<I', 0) + head[8:]))
    record = struct.pack('<IIqQI', 0, 1, 1714557600250, 42, 7) + head[:8] + struct.pack('<I', 0)
    put('tcpclient', 'message', server_frame(0x2000, record + head[8:] + AX25_HEAD))
    put('tcpclient', 'info-state',
        server_frame(0x2001, struct.pack('<I32sq', 101, b'server', 1714557600250))
        + server_frame(0x2002, struct.pack('<IIII', 0, 2, 0, 0)))

    # CAN frames: identifier, reserved, flags, dlc, eight data bytes.
    def can(ident, data, flags=4):
        return struct.pack('<IBBB', ident, 0, flags, len(data)) + data.ljust(8, b'\0')
    put('cantransport', 'one-message',
        can(0x00400010, b'\x06\x00\x01\x01\x10\x00') + can(0x00410010, b'\x01\x02\x03\x04'))
    put('cantransport', 'standard', can(0x123, b'\x02\x00', 0) + can(0x124, b'\x01'))

    for name in sorted(os.listdir(os.path.join(RES, 'devices'))):
        put('devicefile', name, read('devices', name))
    put('mapfile', 'map.xml', read('maps', 'map.xml'))
    put('configxml', 'config.xml', read('config.xml'))

    lines = [
        'SRC=0X5, DST=0X1A, MSGID=0X2B, DLEN=0X3, data:031234, time:1.5, notes:check',
        'SRC=0X10, DST=0X1, MSGID=0X101, DLEN=0X0, dir:1, time:0, notes:',
        'src=0x1, dst=0x10, msgid=0x102, dlen=0x2, DATA:0102, time:1e+06',
    ]
    for i, line in enumerate(lines):
        put('messagetext', 'line%d' % i, line)
    put('tablefile', 'queue.que', '\n'.join(lines) + '\n')

    log_lines = [
        '24_05_01 10:00:00.250;5000000000;I;1A;5;  10;4;;01020304\n',
        '24_05_01 10:00:00.250;7;O;0x5;0X1A;0x2B;3;SENT ok;aabbcc\r\n',
        '24_05_01 10:00:00.250;1;I;1A;5;10;2;ERR\n',
    ]
    for i, line in enumerate(log_lines):
        put('tablelogline', 'line%d' % i, line)

    buf = io.BytesIO()
    with tarfile.open(fileobj=buf, mode='w', format=tarfile.GNU_FORMAT) as tar:
        for name, data in (('map.xml', read('maps', 'map.xml')),
                           ('./devices/PCU-3.xml', read('devices', 'PCU-3.xml'))):
            member = tarfile.TarInfo(name)
            member.size = len(data)
            member.mtime = 1714557600
            tar.addfile(member, io.BytesIO(data))
    put('tar', 'profile.tar', buf.getvalue())

    # The POSIX form: a global extended header, and per-member ones with a name too long for
    # the header and times.
    buf = io.BytesIO()
    with tarfile.open(fileobj=buf, mode='w', format=tarfile.PAX_FORMAT,
                      pax_headers={'comment': 'device profile'}) as tar:
        for name, data in (('map.xml', read('maps', 'map.xml')),
                           ('./devices/' + 'P' * 110 + '.xml', read('devices', 'PCU-3.xml'))):
            member = tarfile.TarInfo(name)
            member.size = len(data)
            member.mtime = 1714557600
            member.pax_headers = {'mtime': '1714557600.25', 'atime': '1714557600.5'}
            tar.addfile(member, io.BytesIO(data))
    put('tar', 'profile-pax.tar', buf.getvalue())

    # Journals of a load cut short, as the recovery at start meets them (the fuzz target makes
    # the folder they name: a map, A.xml, the new file of A.xml and its scratch copy, token
    # tok12345; ID(path) stands for the identity of that folder).
    devices = '"folders":[{"path":"resources/devices",ID(resources/devices)}],'
    head = '{"version":2,"token":"tok12345",'
    journals = {
        'staged': head + '"phase":"staged",' + devices
                  + '"files":[{"folder":0,"name":"A.xml","old":true}]}',
        'prepared': head + '"phase":"prepared",' + devices
                    + '"files":[{"folder":0,"name":"A.xml","old":true}]}',
        'rolling-back-made-folders': head + '"phase":"rolling back","folders":['
                    '{"path":"resources",ID(resources)},{"path":"resources/new","made":true}],'
                    '"files":[]}',
        'older-form': '{"phase":"staged","scratch":".profile-k","folders":[],"files":'
                      '[["resources/devices/A.xml","resources/devices/.profile-k-0",""]]}',
        'zero-character': head + '"phase":"staged",' + devices
                          + '"files":[{"folder":0,"name":"notes\\u0000.xml"}]}',
        'zero-character-twice': head + '"phase":"rolling back",' + devices
                                + '"files":[{"folder":0,"name":"a\\u0000x.xml"},'
                                  '{"folder":0,"name":"a\\u0000y.xml"}]}',
        'line-feed-folder': head + '"phase":"reading","folders":'
                            '[{"path":"resources/devices\\nx","made":true}]}',
        'foreign-scratch': '{"version":2,"token":"backup00","phase":"reading"}',
        'token-not-ours': '{"version":2,"token":"backup","phase":"reading"}',
        'folder-swapped': head + '"phase":"rolling back","folders":[{"path":"resources/devices",'
                          '"device":"1","inode":"2"}],"files":[{"folder":0,"name":"A.xml"}]}',
        'folder-without-identity': head + '"phase":"staged","folders":[{"path":"resources/devices"}],'
                                   '"files":[{"folder":0,"name":"A.xml","old":true}]}',
        'repeated-key': head + '"phase":"rolling back",' + devices
                        + '"files":[{"folder":0,"name":"A.xml"}],"files":[{"folder":0,"name":"B.xml"}]}',
        'operator-file': head + '"phase":"rolling back","folders":[{"path":"resources",'
                         'ID(resources)}],"files":[{"folder":0,"name":"config.xml"}]}',
        'c1-control': head + '"phase":"staged",' + devices
                      + '"files":[{"folder":0,"name":"A\\u0085.xml","old":true}]}',
        'cyrillic-name': head + '"phase":"prepared",' + devices
                         + '"files":[{"folder":0,"name":"\u041a\u0430\u043c.xml"},'
                           '{"folder":0,"name":"\u041a\u0430\u043c/x.xml"}]}',
    }
    for name, text in journals.items():
        put('tar', 'journal-%s.json' % name, text)

    put('receptionlog', 'log.kss',
        b'\xc0\x092024-03-05 14:07:09.123 UTC\xc0' + kiss(FRAMES[0])
        + b'\xc0\x092024-03-05 23:59:59.999 UTC\xc0' + kiss(FRAMES[1]))
    put('receptionlog', 'log.satnogs.csv',
        '2024-03-05 14:07:09|%s\n2024-03-05 00:00:00|%s\r\n'
        % (FRAMES[0].hex().upper(), FRAMES[2].hex()))

    put('rackfile', 'power.tir', read('racks', 'Power.tir'))
    put('rackfile', 'empty.tir',
        '<?xml version="1.0" encoding="UTF-8"?>\n<InstrumentRack>\n'
        '    <RackName>myrack</RackName>\n</InstrumentRack>')

    normal = (80, 50, 1103, 817)
    put('layoutfile', 'normal.dat',
        layout(geometry_block((79, 30, 1104, 822), normal, False, 1600, normal)))
    put('layoutfile', 'maximized.dat',
        layout(geometry_block((0, 0, 1599, 999), normal, True, 1600, (1, 20, 1598, 998))))
    whole = (-2**31, -2**31, 2**31 - 1, 2**31 - 1)
    put('layoutfile', 'whole-range.dat', layout(geometry_block(whole, whole, False, 1, whole)))
    put('layoutfile', 'no-state.dat',
        layout(geometry_block((79, 30, 1104, 822), normal, False, 1600, normal), b''))
    put('layoutfile', 'short.dat', bytes([200]) + b'geometry')
    # An ordinary frame with another rectangle Qt takes that is not: a normal geometry of the
    # widget size limit or far to the left (version 0), a client of the widget size limit in a
    # version-3 block of screen width 0; a window taller than the screen; a maximized window
    # whose normal geometry was never set.
    frame = (79, 30, 1104, 822)
    limit = (0, 0, 16777214, 16777214)
    put('layoutfile', 'version0-huge-normal.dat',
        layout(geometry_block_of(0, frame, limit, False, 0, None)))
    put('layoutfile', 'version0-far-left.dat',
        layout(geometry_block_of(0, frame, (-2**30, 100, -2**30 + 399, 399), False, 0, None)))
    put('layoutfile', 'version3-huge-client.dat',
        layout(geometry_block_of(3, frame, normal, False, 0, limit)))
    put('layoutfile', 'taller-than-screen.dat',
        layout(geometry_block((8, 0, 1015, 999), (9, 20, 1014, 998), False, 1024,
                              (9, 20, 1014, 998))))
    put('layoutfile', 'maximized-no-normal.dat',
        layout(geometry_block((0, 0, 1599, 999), (0, 0, -1, -1), True, 1600, (1, 20, 1598, 998))))
    # The "Views" tool bar floating: of an ordinary size, at the largest size held, one past it,
    # far larger, and as large as its entry can say.
    normal_block = geometry_block((79, 30, 1104, 822), normal, False, 1600, normal)
    for name, window in (('floating-toolbar.dat', (100, 50, 200, 40)),
                         ('floating-toolbar-at-bound.dat', (-32767, 32768, 16384, 16384)),
                         ('floating-toolbar-beyond-bound.dat', (0, 0, 16385, 40)),
                         ('floating-toolbar-20000.dat', (10, 10, 20000, 20000)),
                         ('floating-toolbar-largest.dat', (0, 0, 32767, 65535))):
        put('layoutfile', name, layout(normal_block, floating_views(*window)))
    # A layout cut short within its dock arrangement.
    put('layoutfile', 'cut-290.dat', layout(normal_block)[:290])


if __name__ == '__main__':
    main()
