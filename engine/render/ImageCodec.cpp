/*
 * Decodes PNG and JPEG bytes into tightly packed 8-bit RGBA, top row first, and encodes such
 * pixels as PNG. Decode picks the format from the leading bytes, and both decoders check the size
 * in the header before they allocate pixels. Failures return false with a reason in the optional
 * `error`, and a failed decode leaves the caller's image as it was. libjpeg's errors arrive by a
 * long jump, which is why its decoding is split into two functions.
 */
#include "engine/render/ImageCodec.h"

// jpeglib.h needs size_t and FILE declared before it.
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <png.h>
#include <csetjmp>

namespace Engine {
namespace {
bool Fail(std::string* error, std::string why) {
    if (error) *error = std::move(why);
    return false;
}

// Both sides are 64-bit, so the product of two 32-bit header values cannot overflow before it is
// compared.
bool SizeAllowed(uint64_t w, uint64_t h, std::string* error) {
    if (w == 0 || h == 0) return Fail(error, "the image has no pixels");
    if (w > ImageCodec::kMaxSide || h > ImageCodec::kMaxSide || w * h > ImageCodec::kMaxPixels)
        return Fail(error,
                    "the image is too large (" + std::to_string(w) + "x" + std::to_string(h) + ")");
    return true;
}

// libjpeg reports errors through a callback that must not return: it jumps back to the
// decoder. Warnings (corrupt entropy data, a premature end of the file) are taken as errors
// too, since libjpeg would otherwise fill the missing part with grey and call it a success.
struct JpegErrors {
    // Must stay the first member: libjpeg only knows the address of `mgr`, and JpegErrorExit casts
    // that address back to the whole struct.
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void JpegErrorExit(j_common_ptr cinfo) {
    auto* e = reinterpret_cast<JpegErrors*>(cinfo->err);
    e->mgr.format_message(cinfo, e->message);
    std::longjmp(e->jump, 1);
}

// libjpeg gives warnings a level of -1 and trace messages 0 or more; the latter are dropped.
void JpegMessage(j_common_ptr cinfo, int level) {
    if (level < 0) JpegErrorExit(cinfo);
}

// Kept apart from DecodeJpeg so that the frame setjmp returns to into holds nothing with a
// destructor: jumping over one would skip it.
bool DecodeJpegInto(const uint8_t* data, size_t size, ImageCodec::Image& out, JpegErrors& errors,
                    std::string& why) {
    jpeg_decompress_struct cinfo;
    // Zeroed so that the destroy call after a jump finds a null memory manager, and does nothing,
    // if creation itself failed.
    std::memset(&cinfo, 0, sizeof cinfo);
    // jpeg_std_error fills in every callback, so our own must be set after it.
    cinfo.err = jpeg_std_error(&errors.mgr);
    errors.mgr.error_exit = JpegErrorExit;
    errors.mgr.emit_message = JpegMessage;
    errors.message[0] = '\0';
    // Returns 0 when first called and 1 when JpegErrorExit jumps back. It has to come before the
    // first libjpeg call that can fail, or the jump would have no valid target.
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&cinfo);
        why = std::string("damaged JPEG: ") + errors.message;
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);
    if (!SizeAllowed(cinfo.image_width, cinfo.image_height, &why)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    // libjpeg does not convert CMYK or YCCK to RGB, so these are read as CMYK and converted below.
    // Either output takes four bytes per pixel, so one buffer size fits both.
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
    jpeg_start_decompress(&cinfo);
    out.width = int(cinfo.output_width);
    out.height = int(cinfo.output_height);
    out.rgba.resize(size_t(out.width) * size_t(out.height) * 4);
    // jpeg_read_scanlines advances `output_scanline`, which both ends the loop and places the next
    // row.
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = out.rgba.data() + size_t(cinfo.output_scanline) * size_t(out.width) * 4;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    if (cmyk) {
        // Every CMYK JPEG in practice is written inverted (0 is full ink), as Adobe's are.
        for (size_t i = 0; i < out.rgba.size(); i += 4) {
            // With inverted values, colour times black is already the RGB value: 200 with k = 128
            // gives 200 * 128 / 255 = 100, k = 255 keeps the colour and k = 0 gives black. Alpha
            // then takes the place of k.
            unsigned k = out.rgba[i + 3];
            for (int c = 0; c < 3; ++c) out.rgba[i + c] = uint8_t(out.rgba[i + c] * k / 255);
            out.rgba[i + 3] = 255;
        }
    }
    return true;
}
}  // namespace

bool ImageCodec::IsPng(const uint8_t* data, size_t size) {
    return data && size >= 8 && png_sig_cmp(data, 0, 8) == 0;
}

bool ImageCodec::IsJpeg(const uint8_t* data, size_t size) {
    // The start-of-image marker FF D8, then the FF that opens the next marker.
    return data && size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

bool ImageCodec::Decode(const uint8_t* data, size_t size, Image& out, std::string* error) {
    if (!data || size == 0) return Fail(error, "empty image data");
    if (IsPng(data, size)) return DecodePng(data, size, out, error);
    if (IsJpeg(data, size)) return DecodeJpeg(data, size, out, error);
    return Fail(error, "neither a PNG nor a JPEG image");
}

bool ImageCodec::DecodePng(const uint8_t* data, size_t size, Image& out, std::string* error) {
    png_image image;
    // libpng's simplified API needs a cleared struct with the version set before the first call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, size))
        return Fail(error, std::string("damaged PNG: ") + image.message);
    if (!SizeAllowed(image.width, image.height, error)) {
        png_image_free(&image);
        return false;
    }
    // Must be set before PNG_IMAGE_SIZE, which works from the format: a 16x16 image needs 16 * 16
    // * 4 = 1024 bytes.
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        std::string why = std::string("damaged PNG: ") + image.message;
        png_image_free(&image);
        return Fail(error, std::move(why));
    }
    out.width = int(image.width);
    out.height = int(image.height);
    out.rgba = std::move(pixels);
    return true;
}

bool ImageCodec::DecodeJpeg(const uint8_t* data, size_t size, Image& out, std::string* error) {
    if (!data || size == 0) return Fail(error, "empty image data");
    JpegErrors errors;
    std::string why;
    // Decoded into a local first, since an error halfway down would leave a partly filled image.
    Image image;
    if (!DecodeJpegInto(data, size, image, errors, why)) return Fail(error, std::move(why));
    out = std::move(image);
    return true;
}

bool ImageCodec::EncodePng(int width, int height, const uint8_t* rgba, std::vector<uint8_t>& out,
                           std::string* error) {
    if (width <= 0 || height <= 0 || !rgba) return Fail(error, "an empty image");
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // The first call measures, the second writes.
    if (!png_image_write_get_memory_size(image, size, 0, rgba, 0, nullptr))
        return Fail(error, std::string("cannot encode the PNG: ") + image.message);
    out.resize(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, rgba, 0, nullptr))
        return Fail(error, std::string("cannot encode the PNG: ") + image.message);
    // The writing call stores the number of bytes it produced in `size`, so the buffer is cut to
    // that.
    out.resize(size);
    return true;
}

}  // namespace Engine
