"""The picture writers of the make-*-images.py scripts: png() and bmp() of a pixel(u, v) function, and the
colours they share."""
import struct
import zlib

CLEAR = (0, 0, 0, 0)
WHITE = (255, 255, 255, 1)


def png(path, size, pixel):
    """pixel(u, v) -> (r, g, b, a) for u, v in [0, 1); 4 x 4 samples a pixel."""
    w, h = size
    rows = []
    for y in range(h):
        row = bytearray([0])
        for x in range(w):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(4):
                for sx in range(4):
                    r, g, b, a = pixel((x + (sx + 0.5) / 4) / w, (y + (sy + 0.5) / 4) / h)
                    acc[0] += r * a
                    acc[1] += g * a
                    acc[2] += b * a
                    acc[3] += a
            a = acc[3] / 16
            if acc[3]:
                row += bytes(int(round(c / acc[3])) for c in acc[:3]) + bytes([int(round(a * 255))])
            else:
                row += bytes(4)
        rows.append(bytes(row))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(data)


def bmp(path, size, pixel):
    """A 24-bit .bmp of pixel(u, v) composed over white (the pictures' mask or background colour)."""
    w, h = size
    stride = (w * 3 + 3) & ~3
    rows = []
    for y in range(h - 1, -1, -1):
        row = bytearray()
        for x in range(w):
            acc = [0.0, 0.0, 0.0]
            for sy in range(4):
                for sx in range(4):
                    r, g, b, a = pixel((x + (sx + 0.5) / 4) / w, (y + (sy + 0.5) / 4) / h)
                    for i, c in enumerate((r, g, b)):
                        acc[i] += c * a + 255 * (1 - a)
            r, g, b = (int(round(c / 16)) for c in acc)
            row += bytes([b, g, r])
        rows.append(bytes(row) + bytes(stride - len(row)))
    bits = b"".join(rows)
    header = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(bits), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", 14 + len(header) + len(bits), 0, 0, 54) + header + bits)
