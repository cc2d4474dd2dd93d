#pragma once

// The codes of a JPEG file's markers, the byte that follows a 0xFF.
namespace jpegMarker {

constexpr int prefix = 0xFF;
// Passed over between segments; it has no segment.
constexpr int temporary = 0x01;
// The lowest code of a marker that ends entropy-coded data; below it (but the temporary one) a
// code is no marker at all.
constexpr int firstCode = 0xC0;
constexpr int baselineFrame = 0xC0;
constexpr int progressiveFrame = 0xC2;
constexpr int huffmanTables = 0xC4;
constexpr int differentialProgressiveFrame = 0xC6;
// Reserved for extensions, in the middle of the frame codes.
constexpr int extension = 0xC8;
constexpr int arithmeticProgressiveFrame = 0xCA;
constexpr int arithmeticConditioning = 0xCC;
constexpr int arithmeticDifferentialProgressiveFrame = 0xCE;
constexpr int lastFrame = 0xCF;
constexpr int firstRestart = 0xD0;
constexpr int lastRestart = 0xD7;
constexpr int startOfImage = 0xD8;
constexpr int endOfImage = 0xD9;
constexpr int startOfScan = 0xDA;
constexpr int quantizationTables = 0xDB;
constexpr int restartInterval = 0xDD;
constexpr int hierarchicalProgression = 0xDE;
constexpr int expandReference = 0xDF;
// The application segments that say how a picture's colours are stored.
constexpr int jfif = 0xE0;
// The application segments that hold the EXIF block and the colour profile's pieces.
constexpr int exif = 0xE1;
constexpr int iccProfile = 0xE2;
constexpr int adobe = 0xEE;
constexpr int firstExtension = 0xF0;
constexpr int lastExtension = 0xFD;

constexpr bool isRestart(int code)
{
    return code >= firstRestart && code <= lastRestart;
}

// Markers that stand alone, passed over between segments as the full decoder does; every other
// marker leads a segment that gives its length.
constexpr bool standsAlone(int code)
{
    return isRestart(code) || code == startOfImage || code == temporary;
}

// A frame header: the codes from baselineFrame to lastFrame but the three that are other segments.
constexpr bool isFrame(int code)
{
    return code >= baselineFrame && code <= lastFrame && code != huffmanTables && code != extension
        && code != arithmeticConditioning;
}

// A frame whose coefficients come in several scans, each adding to every block.
constexpr bool isProgressiveFrame(int code)
{
    return code == progressiveFrame || code == differentialProgressiveFrame
        || code == arithmeticProgressiveFrame || code == arithmeticDifferentialProgressiveFrame;
}

// Codes the full decoder refuses: reserved ones, and those of extensions it does not read.
constexpr bool isUnknown(int code)
{
    return (code > temporary && code < baselineFrame) || code == extension || code == hierarchicalProgression
        || code == expandReference || (code >= firstExtension && code <= lastExtension);
}

} // namespace jpegMarker
