/*
 * The JPEG decoder, over libjpeg: grey, YCbCr and RGB through the library's
 * own conversion straight into the pixel rows; CMYK and YCCK as CMYK, with
 * Adobe's inverted CMYK (any file with an Adobe marker) told apart.
 *
 * libjpeg never exits the process here: its error exit jumps back to the
 * decoder's single setjmp, which destroys the decompressor and reports an
 * invalid picture. That is the only refusal besides the size limits: a file
 * without a frame or a scan, or one the library cannot read on, is an error
 * there. Damage it only warns about (stray bytes before a marker, a scan
 * that stops at a marker or at the end of the data, which it finishes with
 * zero coefficients) leaves the picture as the library decodes it, as every
 * viewer shows such files. Files with more than kMaxScans scans are refused:
 * a stream of tiny progressive scans otherwise costs a full pass over the
 * picture each.
 *
 * What the header promises is held against the file before the picture is
 * allocated: the first scan's entropy data has a least size for the blocks
 * it covers (firstScanLeastBytes), which the rest of the file must hold; and
 * a file of several scans is read whole by the library before the picture
 * is allocated.
 *
 * No object with a destructor lives in the frame that the jump crosses.
 */
#include "platform/picture/decoders.h"
#include "platform/picture/pixel_limit.h"
#include "platform/picture/pixel_target.h"

#include <algorithm>
#include <csetjmp>
#include <cstring>

#include <jpeglib.h>

namespace picture {

namespace {

constexpr int kMaxScans = 500;

struct JpegErrors {
    jpeg_error_mgr manager; // first: libjpeg sees a jpeg_error_mgr*
    std::jmp_buf jump;
};

[[noreturn]] void failJpeg(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<JpegErrors*>(cinfo->err)->jump, 1);
}

// Warnings and traces are neither shown nor counted.
void quiet(j_common_ptr) {}
void quiet(j_common_ptr, int) {}

void watchScans(j_common_ptr cinfo)
{
    if (cinfo->is_decompressor && reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxScans)
        failJpeg(cinfo);
}

// The least number of bytes the first scan's data can take. With Huffman
// coding no code is shorter than a bit, and each block of a sequential scan
// takes at least two codes (its DC difference and an end of block, or more
// coefficients), each block of a progressive DC scan at least one. A
// progressive AC scan codes runs of empty blocks in a few bits, and
// arithmetic coding has no floor per block: for those the bound is 0.
uint64_t firstScanLeastBytes(const jpeg_decompress_struct& cinfo)
{
    if (cinfo.arith_code || cinfo.comps_in_scan < 1 || cinfo.comps_in_scan > MAX_COMPS_IN_SCAN) return 0;
    const uint64_t bitsPerBlock = !cinfo.progressive_mode ? 2 : cinfo.Ss == 0 ? 1 : 0;
    int maxH = 1, maxV = 1;
    for (int i = 0; i < cinfo.num_components; ++i) {
        maxH = std::max(maxH, cinfo.comp_info[i].h_samp_factor);
        maxV = std::max(maxV, cinfo.comp_info[i].v_samp_factor);
    }
    // A component's blocks cover its share of the picture; interleaved scans
    // pad them to whole MCUs, which only adds.
    uint64_t blocks = 0;
    for (int i = 0; i < cinfo.comps_in_scan; ++i) {
        const jpeg_component_info* component = cinfo.cur_comp_info[i];
        if (!component) return 0;
        const uint64_t across = uint64_t(maxH) * DCTSIZE, down = uint64_t(maxV) * DCTSIZE;
        blocks += (uint64_t(cinfo.image_width) * uint64_t(component->h_samp_factor) + across - 1) / across *
                  ((uint64_t(cinfo.image_height) * uint64_t(component->v_samp_factor) + down - 1) / down);
    }
    return (blocks * bitsPerBlock + 7) / 8;
}

// The bytes of the file that libjpeg has not taken yet.
uint64_t unreadBytes(const jpeg_decompress_struct& cinfo, const PictureStream& stream)
{
    const off_t position = ftello(stream.file);
    if (position < 0) return stream.size;
    const uint64_t taken = uint64_t(position) - std::min<uint64_t>(uint64_t(position), cinfo.src->bytes_in_buffer);
    return taken < stream.size ? stream.size - taken : 0;
}

uint32_t cmykToPixel(uint32_t c, uint32_t m, uint32_t y, uint32_t k, bool inverted)
{
    if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
    // Now 255 means no ink: each channel is what its ink and black let through.
    uint32_t r = (c * k + 127) / 255, g = (m * k + 127) / 255, b = (y * k + 127) / 255;
    return r << 16 | g << 8 | b;
}

} // namespace

LoadStatus decodeJpeg(const PictureStream& stream, const PixelAllocator& allocate)
{
    PixelTarget target(allocate);
    jpeg_decompress_struct cinfo;
    std::memset(&cinfo, 0, sizeof cinfo); // so that destroy is safe whenever the jump comes
    JpegErrors errors;
    jpeg_progress_mgr progress;
    std::memset(&progress, 0, sizeof progress);
    cinfo.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = failJpeg;
    errors.manager.emit_message = quiet;
    errors.manager.output_message = quiet;
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return LoadStatus::invalidPicture;
    }
    jpeg_create_decompress(&cinfo);
    progress.progress_monitor = watchScans;
    cinfo.progress = &progress;
    jpeg_stdio_src(&cinfo, stream.file);
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) failJpeg(reinterpret_cast<j_common_ptr>(&cinfo));
    if (firstScanLeastBytes(cinfo) > unreadBytes(cinfo, stream)) failJpeg(reinterpret_cast<j_common_ptr>(&cinfo));

    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRX;
    jpeg_calc_output_dimensions(&cinfo);
    // Checked before the library sizes its own buffers for the picture.
    if (!sizeWithinLimit(cinfo.output_width, cinfo.output_height, maxPixels()))
        failJpeg(reinterpret_cast<j_common_ptr>(&cinfo));
    // A file of several scans is read to its end here.
    jpeg_start_decompress(&cinfo);
    if (!target.begin(cinfo.output_width, cinfo.output_height)) failJpeg(reinterpret_cast<j_common_ptr>(&cinfo));

    const int32_t width = target.width();
    if (cmyk) {
        const bool inverted = cinfo.saw_Adobe_marker;
        JSAMPARRAY buffer = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                                      JDIMENSION(width) * 4, 1);
        while (cinfo.output_scanline < cinfo.output_height) {
            uint32_t* out = target.row(int32_t(cinfo.output_scanline));
            jpeg_read_scanlines(&cinfo, buffer, 1);
            const JSAMPLE* in = buffer[0];
            for (int32_t x = 0; x < width; ++x, in += 4) out[x] = cmykToPixel(in[0], in[1], in[2], in[3], inverted);
        }
    } else {
        while (cinfo.output_scanline < cinfo.output_height) {
            uint32_t* out = target.row(int32_t(cinfo.output_scanline));
            JSAMPROW row = reinterpret_cast<JSAMPROW>(out);
            jpeg_read_scanlines(&cinfo, &row, 1);
            // The library fills the fourth byte with 0xFF; pixels keep it 0.
            for (int32_t x = 0; x < width; ++x) out[x] &= 0x00FFFFFF;
        }
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return LoadStatus::ok;
}

} // namespace picture
