#pragma once

// Progressive JPEGs as libjpeg itself writes them, with what Qt's writer never sets: restart
// markers, scan scripts, each kind of sampling, grey and RGB.

#include <QByteArray>
#include <QImage>

#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>
#include <vector>

// How libjpeg is asked to write a progressive file.
struct Encoding {
    int quality = 90;
    // 444, 422 or 420 for YCbCr, 0 for grey, 1 for RGB with an Adobe segment.
    int sampling = 420;
    unsigned int restartInterval = 0;
    std::vector<jpeg_scan_info> script;
};

// A scan of its own for each colour's block means.
inline std::vector<jpeg_scan_info> eachColourInAScanOfItsOwn()
{
    return {
        { 1, { 0 }, 0, 0, 0, 0 },
        { 1, { 1 }, 0, 0, 0, 0 },
        { 1, { 2 }, 0, 0, 0, 0 },
        { 1, { 0 }, 1, 63, 0, 0 },
        { 1, { 1 }, 1, 63, 0, 0 },
        { 1, { 2 }, 1, 63, 0, 0 },
    };
}

inline QByteArray progressive(const QImage& picture, const Encoding& encoding)
{
    const bool grey = encoding.sampling == 0;
    const QImage image = picture.convertToFormat(grey ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
    unsigned char* bytes = nullptr;
    unsigned long size = 0;
    jpeg_compress_struct info {};
    jpeg_error_mgr errors {};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &bytes, &size);
    info.image_width = JDIMENSION(image.width());
    info.image_height = JDIMENSION(image.height());
    info.input_components = grey ? 1 : 3;
    info.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);
    if (encoding.sampling == 1)
        jpeg_set_colorspace(&info, JCS_RGB);
    jpeg_set_quality(&info, encoding.quality, TRUE);
    if (encoding.sampling >= 420) {
        info.comp_info[0].h_samp_factor = encoding.sampling == 444 ? 1 : 2;
        info.comp_info[0].v_samp_factor = encoding.sampling == 420 ? 2 : 1;
    } else if (!grey) {
        info.comp_info[0].h_samp_factor = 1;
        info.comp_info[0].v_samp_factor = 1;
    }
    jpeg_simple_progression(&info);
    if (!encoding.script.empty()) {
        info.scan_info = encoding.script.data();
        info.num_scans = int(encoding.script.size());
    }
    info.restart_interval = encoding.restartInterval;
    jpeg_start_compress(&info, TRUE);
    for (int y = 0; y < image.height(); ++y) {
        JSAMPROW row = const_cast<JSAMPROW>(image.constScanLine(y));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    const QByteArray result(reinterpret_cast<const char*>(bytes), qsizetype(size));
    std::free(bytes);
    return result;
}
