"""Reads the pixels of a GIF file's first image (for checking what a
canvas saved: a GIF of at most 256 colours keeps every pixel exactly)."""


def read_gif(path):
    """(width, height, pixels): pixels[y][x] is an (r, g, b) tuple."""
    data = open(path, "rb").read()
    assert data[:6] in (b"GIF87a", b"GIF89a"), "not a GIF file"
    width, height = int.from_bytes(data[6:8], "little"), int.from_bytes(data[8:10], "little")
    flags, pos = data[10], 13
    palette = []
    if flags & 0x80:
        size = 3 << ((flags & 7) + 1)
        palette = [tuple(data[pos + i:pos + i + 3]) for i in range(0, size, 3)]
        pos += size
    while data[pos] == 0x21:  # extensions
        pos += 2
        while data[pos]:
            pos += data[pos] + 1
        pos += 1
    assert data[pos] == 0x2C, "no image"
    left, top = int.from_bytes(data[pos + 1:pos + 3], "little"), int.from_bytes(data[pos + 3:pos + 5], "little")
    w, h, image_flags = int.from_bytes(data[pos + 5:pos + 7], "little"), int.from_bytes(data[pos + 7:pos + 9], "little"), data[pos + 9]
    assert (left, top, w, h) == (0, 0, width, height) and not image_flags & 0x40, "one plain full image expected"
    pos += 10
    if image_flags & 0x80:
        size = 3 << ((image_flags & 7) + 1)
        palette = [tuple(data[pos + i:pos + i + 3]) for i in range(0, size, 3)]
        pos += size
    minimum = data[pos]
    pos += 1
    stream = bytearray()
    while data[pos]:
        stream += data[pos + 1:pos + 1 + data[pos]]
        pos += data[pos] + 1
    indexes = _lzw(bytes(stream), minimum, width * height)
    pixels = [[palette[indexes[y * width + x]] for x in range(width)] for y in range(height)]
    return width, height, pixels


def _lzw(stream, minimum, count):
    clear, end = 1 << minimum, (1 << minimum) + 1
    table = [bytes([i]) for i in range(clear)] + [b"", b""]
    size, out, previous, bits, value = minimum + 1, bytearray(), None, 0, 0
    for byte in stream:
        value |= byte << bits
        bits += 8
        while bits >= size:
            code, value, bits = value & ((1 << size) - 1), value >> size, bits - size
            if code == clear:
                table, size, previous = table[:clear + 2], minimum + 1, None
                continue
            if code == end:
                return out[:count]
            if previous is None:
                entry = table[code]
            elif code < len(table):
                entry = table[code]
                table.append(previous + entry[:1])
            else:
                entry = previous + previous[:1]
                table.append(entry)
            out += entry
            previous = entry
            if len(table) == 1 << size and size < 12:
                size += 1
    return out[:count]
