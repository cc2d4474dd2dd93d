#pragma once

#include <QImage>
#include <QSize>

class QIODevice;

// Reads a progressive JPEG from its DC scans only. Those carry the mean colour of every 8 × 8
// block, which is all a picture shown at an eighth of its size or less needs; the rest of the
// file is only walked through to its end marker, so a cut-off file is still refused. Each block's
// mean goes straight into the shown pixels it covers, weighted by the area it covers of each, so
// the memory taken grows with the size shown, not with the size the file claims. Whether a file
// is read here is the loader's choice, from its header (readsFromBlockMeans).
//
// Damaged data is read as the full decoder reads it: a scan that runs into a marker leaves the
// rest of its restart interval grey, and misnumbered restart markers are resynchronised the same
// way. A DC scan that adds nothing to what earlier scans gave (a repeated first scan, or a
// refinement of bits already read) is passed over unread, and refinements are read only while
// their blocks stay within a bounded amount of work. Gives a null image for a file of a kind it
// does not read: not progressive, arithmetic-coded, of more than 8 bits or of two or four
// colours. Throws a Failure saying what is wrong with a damaged or cut-off file.
QImage readJpegBlockMeans(QIODevice& device, const QSize& size);
