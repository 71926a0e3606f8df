#!/usr/bin/env python3
"""Compares a frame the Direct3D-style build presented (a PPM the game dumped) with its golden picture
and with the software build's frame of the same moment.

frame_compare.py NAME DX5.ppm SOFT.ppm GOLDEN.png FAILDIR GOLDEN_MEAN SOFT_MEAN SOFT_SHARE [block=N] [x0,y0,x1,y1 ...]

The measure, in both comparisons: the mean absolute difference per channel (0..255) and the share of
pixels with a channel more than 48 apart, over the given boxes (inclusive pixel corners) or the whole
frame. With block=N the comparison with the software build's frame takes the means of N x N blocks
of both frames instead of their pixels (finely grained textures filtered by the GL device and sampled
point by point by the software renderer differ pixel by pixel, not in what they show). The golden picture is llvmpipe's own drawing and may differ only by rounding (mean at most
GOLDEN_MEAN, share at most half of it in per cent); the software build draws other pixels for the same
scene, so it is held to SOFT_MEAN and SOFT_SHARE. KV_UPDATE_GOLDEN=1 (or a missing golden) writes the
golden picture; on a failure the frames go to FAILDIR as PNG files.
"""
import os
import struct
import sys
import zlib


def read_ppm(path):
    data = open(path, "rb").read()
    magic, size, depth, pixels = data.split(b"\n", 3)
    w, h = map(int, size.split())
    assert magic == b"P6" and depth == b"255" and len(pixels) >= w * h * 3, path
    return w, h, pixels[: w * h * 3]


def write_png(path, w, h, rgb):
    raw = b"".join(b"\0" + rgb[y * w * 3:(y + 1) * w * 3] for y in range(h))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def read_png(path):
    """Reads the 8-bit RGB pictures this script writes (and any with the five standard row filters)."""
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path
    pos, idat, w, h = 8, b"", 0, 0
    while pos < len(data):
        n, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        if kind == b"IHDR":
            w, h, bits, colour = struct.unpack(">IIBB", body[:10])
            assert bits == 8 and colour == 2, "only 8-bit RGB pictures"
        elif kind == b"IDAT":
            idat += body
        pos += 12 + n
    raw, stride, out, prev = zlib.decompress(idat), w * 3, bytearray(), bytearray(w * 3)
    for y in range(h):
        f, row = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = row[i - 3] if i >= 3 else 0
            b = prev[i]
            c = prev[i - 3] if i >= 3 else 0
            if f == 1:
                row[i] = (row[i] + a) & 255
            elif f == 2:
                row[i] = (row[i] + b) & 255
            elif f == 3:
                row[i] = (row[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                row[i] = (row[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        out += row
        prev = row
    return w, h, bytes(out)


def difference(a, b, w, boxes):
    total = far = count = 0
    for x0, y0, x1, y1 in boxes:
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                p = (y * w + x) * 3
                d = [abs(a[p + c] - b[p + c]) for c in range(3)]
                total += sum(d)
                far += max(d) > 48
                count += 1
    return total / (3 * count), far / count


def blocks(rgb, w, h, n):
    out = bytearray((w // n) * (h // n) * 3)
    for by in range(h // n):
        for bx in range(w // n):
            for c in range(3):
                total = 0
                for y in range(by * n, by * n + n):
                    row = (y * w + bx * n) * 3 + c
                    total += sum(rgb[row:row + 3 * n:3])
                out[(by * (w // n) + bx) * 3 + c] = total // (n * n)
    return bytes(out)


def main():
    name, dx5_path, soft_path, golden, faildir = sys.argv[1:6]
    golden_mean, soft_mean, soft_share = map(float, sys.argv[6:9])
    w, h, dx5 = read_ppm(dx5_path)
    sw, sh, soft = read_ppm(soft_path)
    assert (w, h) == (640, 480) and (sw, sh) == (w, h), "frames of 640x480 expected"
    extra = sys.argv[9:]
    block = 1
    if extra and extra[0].startswith("block="):
        block = int(extra.pop(0)[6:])
    boxes = [tuple(map(int, b.split(","))) for b in extra] or [(0, 0, w - 1, h - 1)]
    ok = True
    if os.environ.get("KV_UPDATE_GOLDEN") == "1" or not os.path.exists(golden):
        write_png(golden, w, h, dx5)
        print("%s: golden picture written to %s (look at it before keeping it)" % (name, golden))
    else:
        gw, gh, gold = read_png(golden)
        mean, share = difference(dx5, gold, w, [(0, 0, w - 1, h - 1)])
        print("%s against its golden picture: mean %.2f, beyond 48 %.2f%%" % (name, mean, 100 * share))
        if (gw, gh) != (w, h) or mean > golden_mean or 100 * share > golden_mean / 2:
            print("%s differs from its golden picture" % name)
            ok = False
    if block > 1:
        a, b = blocks(dx5, w, h, block), blocks(soft, w, h, block)
        mean, share = difference(a, b, w // block, [(x0 // block, y0 // block, x1 // block, y1 // block)
                                                    for x0, y0, x1, y1 in boxes])
    else:
        mean, share = difference(dx5, soft, w, boxes)
    print("%s against the software build's frame: mean %.2f (at most %.1f), beyond 48 %.2f%% (at most %.1f%%)" %
          (name, mean, soft_mean, 100 * share, 100 * soft_share))
    if mean > soft_mean or share > soft_share:
        print("%s differs too much from the software build's frame" % name)
        ok = False
    if not ok:
        os.makedirs(faildir, exist_ok=True)
        write_png(os.path.join(faildir, name + "-dx5.png"), w, h, dx5)
        write_png(os.path.join(faildir, name + "-soft.png"), w, h, soft)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
