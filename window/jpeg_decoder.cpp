// The picture decoder on libjpeg: the About window's pictures, decoded under the picture rules.
#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE
#include <cstdlib>
#include <cstring>

#include "window/picture.h"

extern "C" {
#include <jerror.h>
#include <jpeglib.h>
}

namespace brenik {

namespace {

// libjpeg reports fatal errors through error_exit, whose default ends the process. Ours jumps
// back to the decoder instead. A premature end of the data is only a warning to libjpeg (it
// pads the picture with grey); here it counts as an error too.
struct ErrorJump {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

extern "C" void JpegErrorExit(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<ErrorJump*>(cinfo->err);
    std::longjmp(err->jump, 1);
}

extern "C" void JpegEmitMessage(j_common_ptr cinfo, int level) {
    // Warnings that the data ended early or that a progressive picture's scans do not form a
    // consistent sequence end the decoding: such a file is broken or made to waste time.
    const int code = cinfo->err->msg_code;
    if (level < 0 &&
        (code == JWRN_JPEG_EOF || code == JWRN_BOGUS_PROGRESSION || code == JWRN_NOT_SEQUENTIAL))
        JpegErrorExit(cinfo);
    // Other warnings and trace messages are not shown.
}

// Each scan of a progressive picture is decoded over the whole picture, so the scan count
// sets the work: a file of a few hundred kilobytes can hold tens of thousands of scans. The
// progress monitor, called as the input is read, refuses a picture past kMaxPictureScans.
extern "C" void JpegProgress(j_common_ptr cinfo) {
    if (cinfo->is_decompressor &&
        reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxPictureScans)
        JpegErrorExit(cinfo);
}

extern "C" void JpegOutputMessage(j_common_ptr) {}

// A zeroed decompressor whose errors (and the warnings above) jump back to `err.jump`.
void StartDecompressor(jpeg_decompress_struct& cinfo, ErrorJump& err) {
    std::memset(&cinfo, 0, sizeof cinfo);
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = JpegErrorExit;
    err.mgr.emit_message = JpegEmitMessage;
    err.mgr.output_message = JpegOutputMessage;
}

bool SizeAccepted(const jpeg_decompress_struct& cinfo) {
    return PictureSizeAccepted(cinfo.image_width, cinfo.image_height);
}

struct RawPicture {
    unsigned char* pixels = nullptr;  // RGB, 3 bytes per pixel, malloc'ed
    unsigned width = 0;
    unsigned height = 0;
};

// Plain C-style code only between setjmp and the last libjpeg call: nothing here has a
// destructor, so the jump skips nothing that must run.
bool DecodeRaw(const unsigned char* data, unsigned long size, RawPicture* out) {
    jpeg_decompress_struct cinfo;
    ErrorJump err;
    jpeg_progress_mgr progress;
    unsigned char* volatile pixels = nullptr;
    StartDecompressor(cinfo, err);
    if (setjmp(err.jump) != 0) {
        jpeg_destroy_decompress(&cinfo);
        std::free(pixels);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    std::memset(&progress, 0, sizeof progress);
    progress.progress_monitor = JpegProgress;
    cinfo.progress = &progress;
    jpeg_mem_src(&cinfo, data, size);
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK || !SizeAccepted(cinfo)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    if (cinfo.output_components != 3 || cinfo.output_width > kMaxPictureSide ||
        cinfo.output_height > kMaxPictureSide) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    const std::size_t stride = static_cast<std::size_t>(cinfo.output_width) * 3;
    pixels = static_cast<unsigned char*>(std::malloc(stride * cinfo.output_height));
    if (pixels == nullptr) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = pixels + stride * cinfo.output_scanline;
        if (jpeg_read_scanlines(&cinfo, &row, 1) != 1) {
            jpeg_destroy_decompress(&cinfo);
            std::free(pixels);
            return false;
        }
    }
    jpeg_finish_decompress(&cinfo);
    out->width = cinfo.output_width;
    out->height = cinfo.output_height;
    jpeg_destroy_decompress(&cinfo);
    out->pixels = pixels;
    return true;
}

// The size from the header; false when the header is broken or the picture too large.
bool ReadSize(const unsigned char* data, unsigned long size, unsigned* width, unsigned* height) {
    jpeg_decompress_struct cinfo;
    ErrorJump err;
    StartDecompressor(cinfo, err);
    if (setjmp(err.jump) != 0) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, size);
    const bool ok = jpeg_read_header(&cinfo, TRUE) == JPEG_HEADER_OK && SizeAccepted(cinfo);
    *width = cinfo.image_width;
    *height = cinfo.image_height;
    jpeg_destroy_decompress(&cinfo);
    return ok;
}

class JpegPictureDecoder : public IPictureDecoder {
  public:
    PictureSize HeaderSize(ByteView data) const override {
        unsigned width = 0, height = 0;
        if (data.empty() || data.size() > kMaxPictureFileBytes ||
            !ReadSize(data.data(), static_cast<unsigned long>(data.size()), &width, &height))
            return {};
        return {width, height};
    }
    std::optional<RgbPicture> Decode(ByteView data) const override {
        if (data.size() < 4 || data.size() > kMaxPictureFileBytes) return std::nullopt;
        RawPicture raw;
        if (!DecodeRaw(data.data(), static_cast<unsigned long>(data.size()), &raw))
            return std::nullopt;
        RgbPicture picture;
        picture.width = raw.width;
        picture.height = raw.height;
        picture.pixels.assign(raw.pixels,
                              raw.pixels + static_cast<std::size_t>(raw.width) * raw.height * 3);
        std::free(raw.pixels);
        return picture;
    }
};

}  // namespace

const IPictureDecoder& JpegDecoder() {
    static const JpegPictureDecoder decoder;
    return decoder;
}

}  // namespace brenik
