#include "convertservice/pdf_tools_jpeg.h"

#include <csetjmp>
#include <cstdio> // jpeglib.h needs FILE
#include <cstdlib>
#include <cstring>
#include <jpeglib.h>

namespace convertservice {
namespace {

constexpr long kMaxJpegMemory = 256L << 20;

// libjpeg ends the process on errors unless told otherwise: back to the caller's setjmp instead.
struct jpeg_failure {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void jump_back(j_common_ptr info) {
    std::longjmp(reinterpret_cast<jpeg_failure*>(info->err)->jump, 1);
}

void no_message(j_common_ptr, int) {}

} // namespace

// No object with a destructor lives in this frame between setjmp and the last libjpeg call.
std::shared_ptr<Buffer> optimized_jpeg(const unsigned char* data, std::size_t size) {
    jpeg_failure failure{};
    jpeg_decompress_struct in{};
    jpeg_compress_struct out{};
    in.err = jpeg_std_error(&failure.manager);
    out.err = &failure.manager;
    failure.manager.error_exit = jump_back;
    failure.manager.emit_message = no_message;
    unsigned char* written = nullptr;
    unsigned long written_size = 0;
    volatile bool done = false;
    if (setjmp(failure.jump) == 0) {
        jpeg_create_decompress(&in);
        jpeg_create_compress(&out);
        // The coefficients are held whole: a larger picture fails cleanly (libjpeg-turbo has no
        // backing store) instead of taking the worker's memory.
        in.mem->max_memory_to_use = kMaxJpegMemory;
        out.mem->max_memory_to_use = kMaxJpegMemory;
        jpeg_mem_src(&in, data, static_cast<unsigned long>(size));
        if (jpeg_read_header(&in, TRUE) == JPEG_HEADER_OK &&
            (in.num_components == 1 || in.num_components == 3)) {
            jvirt_barray_ptr* coefficients = jpeg_read_coefficients(&in);
            jpeg_copy_critical_parameters(&in, &out);
            out.optimize_coding = TRUE;
            jpeg_mem_dest(&out, &written, &written_size);
            jpeg_write_coefficients(&out, coefficients);
            jpeg_finish_compress(&out);
            jpeg_finish_decompress(&in);
            done = true;
        }
    }
    jpeg_destroy_compress(&out);
    jpeg_destroy_decompress(&in);
    std::shared_ptr<Buffer> result;
    if (done && written && written_size < size) {
        result = std::make_shared<Buffer>(written_size);
        std::memcpy(result->getBuffer(), written, written_size);
    }
    std::free(written);
    return result;
}

} // namespace convertservice
