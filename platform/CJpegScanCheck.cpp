#include "CJpegScanCheck.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>
#include <jerror.h>

namespace {

struct Errors {
    jpeg_error_mgr manager;   // first, so that libjpeg's pointer to it is one to the whole
    std::jmp_buf failed;
    bool dataMissing = false;
};

Errors& ErrorsOf(j_common_ptr info)
{
    return *reinterpret_cast<Errors*>(info->err);
}

[[noreturn]] void OnError(j_common_ptr info)
{
    std::longjmp(ErrorsOf(info).failed, 1);
}

// Level -1 is a warning, the others are traces; nothing is printed.
void OnMessage(j_common_ptr info, int level)
{
    const int code = info->err->msg_code;
    if (level < 0 && (code == JWRN_HIT_MARKER || code == JWRN_MUST_RESYNC))
        ErrorsOf(info).dataMissing = true;
}

// Holds no object with a destructor: an error leaves it by a long jump.
bool DecodeAtAnEighth(jpeg_decompress_struct& info, FileBytes file)
{
    jpeg_mem_src(&info, file.data(), static_cast<unsigned long>(file.size()));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK)
        return false;
    info.scale_num = 1;
    info.scale_denom = 8;
    info.dct_method = JDCT_IFAST;
    info.do_fancy_upsampling = FALSE;
    if (!jpeg_start_decompress(&info))
        return false;
    JSAMPARRAY row = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                               info.output_width * JDIMENSION(info.output_components), 1);
    while (info.output_scanline < info.output_height)
        if (jpeg_read_scanlines(&info, row, 1) != 1)
            return false;
    return true;
}

} // namespace

bool CJpegScanCheck::HoldsEveryBlock(FileBytes file)
{
    Errors errors;
    jpeg_decompress_struct info{};
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = OnError;
    errors.manager.emit_message = OnMessage;
    volatile bool decoded = false;
    if (setjmp(errors.failed) == 0) {
        jpeg_create_decompress(&info);
        decoded = DecodeAtAnEighth(info, file);
    }
    jpeg_destroy_decompress(&info);
    return decoded && !errors.dataMissing;
}
