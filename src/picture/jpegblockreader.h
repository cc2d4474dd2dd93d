#pragma once

#include <QImage>
#include <QSize>

class QIODevice;

// Reads a large progressive JPEG from its first scans only. Those carry the mean colour of every
// 8 × 8 block, which is all a picture shown at an eighth of its size or less needs; the rest of
// the file is only walked through to its end marker, so a cut-off file is still refused. Decoding
// every scan of a 48-megapixel progressive file would take most of a second and hold all its
// coefficients in memory.
//
// Gives a null image for a file it leaves to the full decoder: not progressive, too small to be
// shown from its blocks, or in colours other than grey or YCbCr. Throws a Failure saying what is
// wrong with a damaged or cut-off file.
QImage readJpegBlockMeans(QIODevice& device, const QSize& size);
