"""Reads the frames that framewatch took at points of the clock's window.

framecapture.py FRAMES X Y POINTS...: for each frame, the colours at the client points "x,y" of a
window whose client area starts at X Y, one frame a line; a box "x,y,w,h" gives how many of its
pixels are red. The frames are 24-bit TrueColor words, blue in the low byte, as Xvfb keeps them.
"""
import sys


def frames(path):
    with open(path, "rb") as file:
        while True:
            header = file.readline()
            if not header:
                return
            _, width, height, _ = header.split()
            yield int(width), file.read(int(width) * int(height) * 4)


def rgb(frame, width, x, y):
    at = (y * width + x) * 4
    return frame[at + 2], frame[at + 1], frame[at]


def red(colour):
    return colour[0] > 150 and colour[1] < 90 and colour[2] < 90


def main(path, left, top, points):
    for width, frame in frames(path):
        cells = []
        for point in points:
            numbers = [int(n) for n in point.split(",")]
            if len(numbers) == 2:
                cells.append("%d/%d/%d" % rgb(frame, width, left + numbers[0], top + numbers[1]))
            else:
                x, y, w, h = numbers
                cells.append(str(sum(red(rgb(frame, width, left + x + i, top + y + j)) for j in range(h) for i in range(w))))
        print(" ".join(cells))


if __name__ == "__main__":
    main(sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4:])
