#pragma once

#include <QImage>
#include <QSize>
#include <QtGlobal>

class QIODevice;

// Reads a progressive JPEG from its DC scans only. Those carry the mean colour of every 8 × 8
// block, which is all a picture shown at an eighth of its size or less needs; the rest of the
// file is only walked through to its end marker, so a cut-off file is still refused. Each block's
// mean goes straight into the shown pixels it covers, weighted by the area it covers of each, so
// the memory taken grows with the size shown, not with the size the file claims.
//
// Damaged data is read as the full decoder reads it: a scan that runs into a marker leaves the
// rest of its restart interval grey, and misnumbered restart markers are resynchronised the same
// way. Gives a null image for a file it leaves to the full decoder: not progressive, or small
// enough for the full decoder to hold at little cost. Throws a Failure saying what is wrong with
// a damaged or cut-off file, or with one too large that it cannot read itself.
QImage readJpegBlockMeans(QIODevice& device, const QSize& size);

// Whether a progressive picture is read from its block means: when it has at least as many
// blocks as pixels shown each way, or when the full decoder, which keeps every coefficient of a
// progressive file, would take more than a bounded amount of memory for it.
bool readsJpegFromBlocks(const QSize& picture, qint64 blocksKept, const QSize& shown);
