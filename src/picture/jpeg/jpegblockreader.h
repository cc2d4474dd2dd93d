#pragma once

#include <QImage>
#include <QSize>

class QIODevice;

// Reads a progressive JPEG from its coefficients, never turning its blocks back into pixels. The
// DC scans carry the mean colour of every 8 × 8 block, which is all a picture shown at an eighth of
// its size or less needs where its blocks are small among the pixels shown; where they are not,
// the AC scans add each block's lowest frequencies, so that letters and edges inside a block land
// where they are. Each coefficient goes straight into the shown pixels its block covers, weighted
// by its cosine's mean over each, so the memory taken grows with the size shown, plus ten bytes a
// block for the AC scans within a bound, not with the size the file claims. The rest of the file
// is only walked through to its end marker, so a cut-off file is still refused. Whether a file is
// read here is the loader's choice, from its header (readsFromBlockMeans).
//
// Damaged data is read as the full decoder reads it: a scan that runs into a marker leaves the
// rest of its restart interval as it was, and misnumbered restart markers are resynchronised the
// same way. A DC scan that adds nothing to what earlier scans gave (a repeated first scan, or a
// refinement of bits already read) is passed over unread, and refinements and AC scans are read
// only while their blocks stay within a bounded amount of work. Gives a null image for a file of
// a kind it does not read: not progressive, arithmetic-coded, of more than 8 bits or of two or
// four colours. Throws a Failure saying what is wrong with a damaged or cut-off file.
QImage readJpegBlockMeans(QIODevice& device, const QSize& size);
