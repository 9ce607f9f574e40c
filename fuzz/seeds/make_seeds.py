#!/usr/bin/env python3
"""Writes the hand-made seeds of fuzz_datagram, fuzz_serial, fuzz_settings and fuzz_jpeg into
fuzz/corpus/. Run from anywhere; needs ImageMagick's `convert` for the JPEG seeds."""
import os
import struct
import subprocess
import tempfile

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "corpus")

# A parameter block (28 bytes) as the factory defaults encode it, and one with every field
# at an edge (work mode 2, mark parity, baud 16777215, ID 65535).
BLOCK = bytes.fromhex("C9 00 A8 C0 2A 20 07 00 A8 C0 8C 4E C9 00 A8 C0 01 00 C2 01 03 00 00 84 00 FF FF FF")
BLOCK2 = bytes.fromhex("C9 00 A8 C0 2A 20 07 00 A8 C0 8C 4E C9 00 A8 C0 02 FF FF FF 2B FF FF 8C 00 FF FF FF")
MAC = bytes.fromhex("02 42 54 00 0A 01")
REPLY = MAC + b"\x12" + BLOCK                      # 35-byte search reply
REPLY_BAD_WORK = MAC + b"\xF0" + BLOCK[:16] + b"\x09" + BLOCK[17:]
SET_FRAME = MAC + b"482913" + BLOCK                # 40-byte set frame (our own, coming back)
SEARCH = b"0123456789" * 4


def put(target, name, data):
    d = os.path.join(ROOT, target)
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, name), "wb") as f:
        f.write(data)


def u16(n):
    return struct.pack("<H", n)


def text(b):
    return bytes([len(b)]) + b


# fuzz_datagram: commands (see the header of fuzz_datagram.cpp).
def dgram(payload, local=0, peer=None, length=None, port=1500):
    n = len(payload) if length is None else length
    s = b"\x00" + u16(n) + bytes([local])
    s += b"\x01" + text(peer) if peer is not None else b"\x00"
    return s + u16(port) + payload


put("fuzz_datagram", "first_reply", dgram(REPLY))
put("fuzz_datagram", "two_replies_click_set",
    dgram(REPLY, 0, b"192.168.0.7") + dgram(MAC[:5] + b"\x02\x21" + BLOCK2, 1, b"10.9.8.7")
    + b"\x02\x02" + b"\x03\x00" + b"\x03\x01" + text(b"12") + b"\x02\x00")
put("fuzz_datagram", "echo_and_odd_lengths",
    dgram(SEARCH, 2, b"127.0.0.1") + dgram(SET_FRAME) + dgram(REPLY + b"\x00") + dgram(b"")
    + dgram(REPLY[:34]))
put("fuzz_datagram", "search_then_late_reply",
    dgram(REPLY) + b"\x01" + dgram(REPLY_BAD_WORK) + b"\x03\x00" + b"\x06" + dgram(REPLY))
put("fuzz_datagram", "largest", dgram(b"\xAB" * 64, 3, b"", length=8192))
put("fuzz_datagram", "typing_then_set",
    dgram(REPLY) + b"\x04\x01" + text(b"70000") + b"\x03\x00" + b"\x04\x00" + text(b"1.2.3")
    + b"\x04\x05" + text(b"\x05") + b"\x03\x00" + b"\x05" + text(REPLY))

# fuzz_serial: commands (see the header of fuzz_serial.cpp).
def com_reply(block, byte30=0):
    body = block + bytes([byte30])
    return b"\x55\xBC" + body + bytes([sum(body) & 0xFF])


def blk(data, length=None):
    return b"\x00" + u16(len(data) if length is None else length) + data


good = com_reply(BLOCK)
bad_sum = good[:31] + bytes([(good[31] + 1) & 0xFF])
put("fuzz_serial", "read_reply", blk(good))
put("fuzz_serial", "ack_and_stray", blk(b"K") + blk(b"k") + blk(b"KK") + blk(b"\x55\xBC"))
put("fuzz_serial", "bad_reply_then_set", blk(bad_sum) + blk(b"\x55\xBB" + good[2:]) + b"\x02"
    + b"\x04\x00" + text(b"") + b"\x02" + blk(com_reply(BLOCK2, 0x7F)) + b"\x02")
put("fuzz_serial", "split_reply", blk(good[:16]) + blk(good[16:]) + b"\x03" + blk(good + b"\x00"))
put("fuzz_serial", "full_block", blk(good * 32) + b"\x80" + u16(4000) + b"\x00" * 8)
put("fuzz_serial", "closed_sends", b"\x01" + text(b"\x55\xBC") + b"\x05" + b"\x01" + text(b""))

# fuzz_settings: whole settings files.
SETTINGS = (b"[System]\r\nLanguage=1\r\nReadTimeHelp=0\r\nLocalCom=ttyUSB3\r\n"
            b"[Param]\r\nModuleWork=2\r\nModuleIP=10.1.2.3\r\nMask=255.255.0.0\r\n"
            b"Gateway=10.1.0.1\r\nBaudRate=9600\r\nP=4\r\nD=0\r\nS=1\r\nModulePort=1\r\n"
            b"DeIP=10.1.0.9\r\nDePort=65535\r\nID=7\r\nConnSendId=1\r\nDataWithId=0\r\n"
            b"RS485=0\r\nRS422=1\r\nReset=1\r\nLink=0\r\nIndex=1\r\nRFC2217=0\r\n")
put("fuzz_settings", "complete", SETTINGS)
put("fuzz_settings", "loose",
    b"; comment\n[ system ]\nlanguage = 0x1 \n[Param]\nP=-1\nD=99\nS=0x7FFFFFFF\n"
    b"ModuleIP=\xd6\xd0\xce\xc4\n[Param]\nID=2\n  bare line\n=novalue\nSetCode=123456\n"
    b"[System\nLocalCom=" + b"x" * 2100 + b"\nBaudRate= \t115200 \r")
put("fuzz_settings", "not_gbk", b"[Param]\r\nDeIP=\x81\x20\xff\r\nID=\x80\r\n[System]\r\nLanguage=z\r\n")
# The same files as Notepad saves them: UTF-8 with a mark, UTF-16 (a lone surrogate, a cut).
UTF16 = "[System]\r\nLocalCom=COM\u4e0a\r\nSetCode=999999\r\n[Param]\r\nDeIP=\u4e2d\u6587\r\n"
for target in ("fuzz_settings", "fuzz_ini"):
    put(target, "utf8_mark", b"\xef\xbb\xbf" + UTF16.encode("utf-8"))
    put(target, "utf16le", b"\xff\xfe" + UTF16.encode("utf-16-le") + b"\x00\xd8=\x00")
    put(target, "utf16be_cut", b"\xfe\xff" + UTF16.encode("utf-16-be")[:-3])
LANG = "lang_Menu_File|\u4e0a\u6587\u4ef6|File///x\r\n;c\r\nlang_Menu_Quit|q|Q\r\n\x1a"
put("fuzz_lang", "utf8_mark", b"\xef\xbb\xbf" + LANG.encode("utf-8") + b"\xc3(")
put("fuzz_lang", "utf16le", b"\xff\xfe" + LANG.encode("utf-16-le") + b"\x00\xdc")
put("fuzz_lang", "utf16be_cut", b"\xfe\xff" + LANG.encode("utf-16-be")[:-1])

# fuzz_jpeg: small pictures in the kinds a user's About.jpg may come in, and truncations.
with tempfile.TemporaryDirectory() as tmp:
    kinds = {
        "baseline": ["-size", "16x8", "gradient:red-blue"],
        "progressive": ["-size", "24x24", "plasma:", "-interlace", "JPEG"],
        "gray": ["-size", "9x7", "gradient:", "-colorspace", "Gray"],
        "cmyk": ["-size", "8x8", "xc:orange", "-colorspace", "CMYK"],
        "one_pixel": ["-size", "1x1", "xc:white"],
        "subsampled": ["-size", "33x17", "plasma:", "-sampling-factor", "2x2"],
        "restart": ["-size", "40x16", "gradient:", "-define", "jpeg:restart-interval=1"],
    }
    for name, args in kinds.items():
        out = os.path.join(tmp, name + ".jpg")
        subprocess.run(["convert", *args, "-quality", "60", "-strip", out], check=True)
        data = open(out, "rb").read()
        put("fuzz_jpeg", name + ".jpg", data)
        if name in ("baseline", "progressive", "cmyk"):
            put("fuzz_jpeg", name + "_cut_header.jpg", data[: len(data) // 4])
            put("fuzz_jpeg", name + "_cut_scan.jpg", data[: len(data) - 20])
    # A header claiming a picture larger than accepted.
    big = bytearray(open(os.path.join(ROOT, "fuzz_jpeg", "one_pixel.jpg"), "rb").read())
    sof = big.find(b"\xff\xc0")
    if sof >= 0:
        big[sof + 5:sof + 9] = struct.pack(">HH", 5000, 5000)
        put("fuzz_jpeg", "too_large.jpg", bytes(big))


def many_scans(jpeg, copies):
    """The picture with its last scan (from its SOS marker up to EOI) repeated: a progressive
    file with thousands of scans, each decoded over the whole picture."""
    sos = jpeg.rfind(b"\xff\xda")
    end = len(jpeg) - 2 if jpeg.endswith(b"\xff\xd9") else len(jpeg)
    return jpeg[:end] + jpeg[sos:end] * copies + jpeg[end:]


put("fuzz_jpeg", "many_scans.jpg",
    many_scans(open(os.path.join(ROOT, "fuzz_jpeg", "progressive.jpg"), "rb").read(), 3000))
