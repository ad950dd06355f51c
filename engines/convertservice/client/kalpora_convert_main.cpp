// kalpora-convert: converts files in a terminal or a script through a private conversion service,
// the way the workbench does. Prints progress and outcomes; exits with 1 when any file failed and
// 2 for a bad command line.
//
// Every outcome line says in words what happened ("done", or "failed <file>: <sentence>"). A
// service that ends in the middle of a job fails that file alone: its temporary files are removed,
// a new service is started and the remaining files go on. Files whose names the protocol's text
// cannot carry, and protected PDFs opened with --password, reach the service as stand-ins in a
// private folder (staging.h); results are moved to the names printed. With --ocr, docx, xlsx and
// txt come from text recognised on this machine by ocrdoc.exe (local_ocr.h).

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "convertservice/client/command_line.h"
#include "convertservice/client/convert_client.h"
#include "convertservice/client/failure_words.h"
#include "convertservice/client/local_ocr.h"
#include "convertservice/client/native_names.h"
#include "convertservice/client/partial_files.h"
#include "convertservice/client/staging.h"
#include "convertservice/input_guard.h"
#include "foundation/install_settings.h"
#include "platform/encoding.h"
#include "platform/user_folders.h"
#include "service_link/service_codes.h"
#include "service_link/service_messages.h"

namespace {

namespace fs = std::filesystem;
using convertservice::convert_command;

std::string gbk(const fs::path& p) {
    return platform::gbk_path(fs::absolute(p));
}

int format_of(const std::string& command) {
    for (int code = FORMAT_DOC; code <= FORMAT_DXF; ++code)
        if (format_extension(code) == command)
            return code;
    return 0;
}

// The longest file name the system takes.
constexpr std::size_t kNameMax = 255;

// The service of this run, started again when it ends.
class service_holder {
public:
    explicit service_holder(convertservice::client_options options)
        : options_(std::move(options)) {}

    // The running service; nullptr with `error` set when none can be started.
    convertservice::convert_client* get(std::string& error) {
        if (client_ && client_->service_ended())
            client_.reset();
        if (!client_)
            client_ = convertservice::convert_client::start(options_, error);
        return client_.get();
    }
    bool ended() { return client_ && client_->service_ended(); }

private:
    convertservice::client_options options_;
    std::unique_ptr<convertservice::convert_client> client_;
};

class runner {
public:
    runner(service_holder& service, const convert_command& c)
        : service_(service), c_(c), timeout_(std::chrono::seconds(c.timeout_s)) {}

    int run() {
        if (c_.command == "merge")
            return report(c_.files.front(), merge());
        if (c_.command == "images-to-pdf")
            return report(c_.files.front(), images_to_pdf());
        int failures = 0;
        for (const auto& file : c_.files)
            failures += report(file, one(file));
        return failures;
    }

private:
    // What one job gave: the result, or the words of a failure found before or after it.
    struct outcome {
        std::optional<S_RPC_RESULT> result;
        fs::path output;
        bool counts = false;
        std::string error{}; // UTF-8; set: the job failed for this reason
    };

    static outcome failed(std::string why) { return {{}, {}, false, std::move(why)}; }

    // Whether the shared output names can work on the input's and the -o names: they work in
    // the protocol's text.
    bool names_carried(const fs::path& input) const {
        return convertservice::carriable(fs::absolute(input)) &&
               (c_.output.empty() || convertservice::carriable(fs::absolute(c_.output)));
    }

    // The output place of one input (never an existing name), or why there is none.
    fs::path place(const fs::path& input, const std::string& suffix, bool is_folder,
                   std::string& error) const {
        auto out = names_carried(input)
                       ? convertservice::output_for(c_, input, suffix, is_folder, error)
                       : convertservice::native_output_for(c_, input, suffix, is_folder, error);
        if (!out.empty() && out.filename().string().size() > kNameMax) {
            error = "file name too long";
            return {};
        }
        return out;
    }

    // Sends one request and waits for its final result. A service that ended during the job
    // leaves the job failed, its temporary files removed; the next call starts a new service.
    template <typename Request>
    outcome call(int func, const Request& request, const fs::path& file, const fs::path& output,
                 bool output_is_folder) {
        if (auto why = convertservice::output_replaces_input(s_service_request{0, func, request});
            !why.empty())
            return failed(why);
        std::string error;
        auto* client = service_.get(error);
        if (client == nullptr)
            return failed("the conversion service cannot be started (" + error + ")");
        auto result = client->call(func, request, timeout_, [&file](const S_RPC_RESULT&) {
            std::cout << "started " << file.string() << std::endl;
        });
        if (!result && !output.empty())
            convertservice::remove_partial_files(output, output_is_folder);
        if (!result && service_.ended())
            return failed("the conversion service ended in the middle of this file; the "
                          "remaining files go on with a new service");
        if (!result)
            return failed("no answer within " + std::to_string(c_.timeout_s) + " seconds");
        return {result, {}, false};
    }

    // The path the service is given for an input: the file itself, a stand-in under a name the
    // protocol can carry, or (with --password) a decrypted copy. Empty with `error` set.
    fs::path service_input(const fs::path& f, bool opened_as_pdf, std::string& error) {
        std::error_code ec;
        if (!fs::exists(f, ec)) {
            error = "the file does not exist";
            return {};
        }
        fs::path in = fs::absolute(f);
        if (!convertservice::carriable(in)) {
            in = staging_.link(in, convertservice::carriable_name(in.filename(), ++stand_ins_),
                               error);
            if (in.empty())
                return {};
        }
        if (!opened_as_pdf || c_.password.empty())
            return in;
        // Protected PDFs are opened once, with the password, into a private decrypted copy.
        const auto dir = staging_.folder(error);
        if (dir.empty())
            return {};
        const auto open = dir / in.filename();
        s_pdf_tool_options o;
        o.password = platform::utf8_to_gbk(c_.password);
        const auto r = call(RPC_PDF_OPERATION,
                            s_pdf_operation_request{PDF_OP_DECRYPT, gbk(in), gbk(open), {}, o}, f,
                            open, false);
        if (!r.error.empty() || r.result->iReturnValue != 0) {
            error = r.error.empty()
                        ? convertservice::failure_words(r.result->iReturnValue,
                                                        platform::gbk_to_utf8(r.result->strMsg))
                        : r.error;
            return {};
        }
        return open;
    }

    // Where the service writes an output: the place itself when it can be carried, else a
    // stand-in (a folder in the private folder, or a file in one).
    fs::path service_output(const fs::path& out, bool is_folder, std::string& error) {
        if (convertservice::carriable(out))
            return out;
        const auto dir = staging_.folder(error);
        if (dir.empty() || is_folder)
            return dir;
        return dir / convertservice::carriable_name(out.filename(), ++stand_ins_);
    }

    // Moves a stand-in's results to their real place: a file, or every file of a folder with
    // the input stand-in's stem turned back into the input's own.
    bool bring_back(const fs::path& from, const fs::path& to, bool is_folder,
                    const std::string& from_stem, const std::string& to_stem, std::string& error) {
        if (from == to)
            return true;
        if (!is_folder)
            return convertservice::deliver(from, to, error);
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(from, ec)) {
            std::string name = entry.path().filename().string();
            if (name.rfind(from_stem, 0) == 0)
                name = to_stem + name.substr(from_stem.size());
            if (!convertservice::deliver(entry.path(), to / name, error))
                return false;
        }
        return !ec;
    }

    // A job whose output is `out` (a file, or a folder of files named after the input): the
    // request is made by `make` from the service's input and output paths.
    // With `inner_ext` the service is told a file in the folder named after its input, whose
    // stem its page files take.
    template <typename Make>
    outcome job(const fs::path& f, fs::path out, bool is_folder, bool opened_as_pdf, Make make,
                const std::string& inner_ext = {}) {
        std::string error;
        const auto in = service_input(f, opened_as_pdf, error);
        if (in.empty())
            return failed(error);
        const auto target = service_output(out, is_folder, error);
        if (target.empty())
            return failed(error);
        const auto service_out =
            inner_ext.empty() ? target : target / (in.stem().string() + inner_ext);
        auto o = make(in, service_out);
        if (!o.error.empty() || !o.result || o.result->iReturnValue != 0) {
            std::error_code ignored;
            if (is_folder && fs::is_empty(out, ignored))
                fs::remove(out, ignored); // the folder made for this job
            return o;
        }
        if (!bring_back(target, out, is_folder, in.stem().string(), f.stem().string(), error))
            return failed(error);
        o.output = inner_ext.empty() ? out : out / (f.stem().string() + inner_ext);
        return o;
    }

    outcome one(const fs::path& f) {
        const auto& cmd = c_.command;
        std::string error;
        if (c_.ocr)
            return ocr(f);
        if (cmd == "count" || cmd == "scanned" || cmd == "office-count") {
            const auto in = service_input(f, false, error);
            if (in.empty())
                return failed(error);
            auto o = cmd == "office-count"
                         ? call(RPC_OFFICE_PAGE_COUNT,
                                s_office_page_count_request{office_kind(f), gbk(in)}, f, {}, false)
                         : call(cmd == "count" ? RPC_PDF_PAGE_COUNT : RPC_PDF_IS_SCANNED,
                                s_pdf_path_request{gbk(in)}, f, {}, false);
            o.counts = true;
            return o;
        }
        if (const int format = format_of(cmd)) {
            const bool image = format >= FORMAT_JPG && format <= FORMAT_TIFF;
            const fs::path out = place(f, image ? "_" + cmd : "." + cmd, image, error);
            if (out.empty())
                return failed(error);
            s_pdf_to_other_options options{c_.easy_edit, c_.one_sheet, c_.one_image, c_.dpi};
            return job(
                f, out, image, true,
                [&](const fs::path& in, const fs::path& to) {
                    return call(
                        RPC_PDF_TO_OTHER,
                        s_pdf_to_other_request{format, gbk(in), gbk(to), c_.excluded, options}, f,
                        image ? to.parent_path() : to, image);
                },
                image ? "." + cmd : "");
        }
        if (cmd == "pages-to-jpeg") {
            const auto out = place(f, "_pages", true, error);
            if (out.empty())
                return failed(error);
            return job(f, out, true, true, [&](const fs::path& in, const fs::path& to) {
                return call(RPC_PDF_TO_JPEG_PAGES,
                            s_pdf_to_jpeg_pages_request{gbk(in), gbk(to), c_.excluded}, f, to,
                            true);
            });
        }
        if (cmd == "image-to-jpeg" || cmd == "office") {
            const bool office = cmd == "office";
            const auto out = place(f, office ? ".pdf" : ".jpg", false, error);
            if (out.empty())
                return failed(error);
            return job(f, out, false, false, [&](const fs::path& in, const fs::path& to) {
                if (office)
                    return call(RPC_OFFICE_TO_PDF,
                                s_office_to_pdf_request{office_kind(f), gbk(in), gbk(to),
                                                        c_.excluded, "", c_.one_page},
                                f, to, false);
                return call(RPC_IMAGE_TO_JPEG, s_image_to_jpeg_request{gbk(in), gbk(to)}, f, to,
                            false);
            });
        }
        return operation(f);
    }

    // The page images of an --ocr input: the image itself, or the pages the service renders
    // for recognition into a private folder. Empty, with the outcome of the failure in `o`.
    std::vector<fs::path> ocr_pages(const fs::path& f, outcome& o) {
        std::string error;
        const bool image = convertservice::is_page_image(f);
        const auto in = service_input(f, !image, error);
        if (in.empty()) {
            o = failed(error);
            return {};
        }
        if (image)
            return {in};
        const auto folder = staging_.folder(error);
        if (folder.empty()) {
            o = failed(error);
            return {};
        }
        o = call(RPC_PDF_TO_JPEG_PAGES,
                 s_pdf_to_jpeg_pages_request{gbk(in), gbk(folder), c_.excluded}, f, folder, true);
        if (!o.error.empty() || o.result->iReturnValue != 0)
            return {};
        auto pages = convertservice::page_images_in(folder);
        if (pages.empty())
            o = failed("the service made no page image of this file");
        return pages;
    }

    outcome ocr(const fs::path& f) {
        std::string error;
        const auto out = place(f, "." + c_.command, false, error);
        if (out.empty())
            return failed(error);
        outcome o;
        const auto pages = ocr_pages(f, o);
        if (pages.empty())
            return o;
        const auto target = service_output(out, false, error);
        if (target.empty())
            return failed(error);
        std::cout << "started " << f.string() << std::endl;
        const auto run =
            convertservice::run_ocrdoc(platform::executable_path().parent_path() / "ocrdoc.exe",
                                       c_.command, target, c_.one_sheet, pages, timeout_);
        if (auto why = convertservice::ocr_failure_words(run); !why.empty()) {
            // A helper killed in the middle of writing leaves its temporary file.
            convertservice::remove_partial_files(target, false);
            return failed(why);
        }
        if (target != out && !convertservice::deliver(target, out, error))
            return failed(error);
        return {S_RPC_RESULT{}, out, false};
    }

    outcome operation(const fs::path& f) {
        const auto& cmd = c_.command;
        s_pdf_tool_options o;
        o.password = platform::utf8_to_gbk(c_.password);
        o.advanced_compression = c_.advanced;
        o.quality = c_.quality;
        o.split_mode = c_.split_mode;
        o.pages_per_file = c_.every;
        o.split_positions = c_.at;
        std::string error;
        const bool folder = cmd == "split" || cmd == "extract";
        const int op = cmd == "split"      ? PDF_OP_SPLIT
                       : cmd == "extract"  ? PDF_OP_EXTRACT_IMAGES
                       : cmd == "compress" ? PDF_OP_COMPRESS
                       : cmd == "encrypt"  ? PDF_OP_ENCRYPT
                                           : PDF_OP_DECRYPT;
        const auto out = folder ? place(f, cmd == "split" ? "_split" : "_images", true, error)
                                : place(f, "_" + cmd + "ed.pdf", false, error);
        if (out.empty())
            return failed(error);
        // Decrypting and encrypting take the password themselves; the others open a decrypted
        // copy, and a compressed copy of a protected file is protected again.
        const bool own_password = op == PDF_OP_DECRYPT || op == PDF_OP_ENCRYPT;
        const bool relock = op == PDF_OP_COMPRESS && !c_.password.empty();
        return job(f, out, folder, !own_password, [&](const fs::path& in, const fs::path& to) {
            const auto request_to = folder ? to / (in.stem().string() + ".pdf") : to;
            if (!relock)
                return call(RPC_PDF_OPERATION,
                            s_pdf_operation_request{op, gbk(in), gbk(request_to), c_.excluded, o},
                            f, to, folder);
            std::string why;
            const auto dir = staging_.folder(why);
            if (dir.empty())
                return failed(why);
            const auto small = dir / in.filename();
            auto r = call(RPC_PDF_OPERATION,
                          s_pdf_operation_request{op, gbk(in), gbk(small), c_.excluded, o}, f,
                          small, false);
            if (!r.error.empty() || r.result->iReturnValue != 0)
                return r;
            return call(RPC_PDF_OPERATION,
                        s_pdf_operation_request{PDF_OP_ENCRYPT, gbk(small), gbk(to), {}, o}, f, to,
                        false);
        });
    }

    // Merging and images to PDF: several inputs, one output.
    template <typename Make>
    outcome combined(const std::string& suffix, bool opened_as_pdf, Make make) {
        std::string error;
        const auto out = names_carried(c_.files.front())
                             ? convertservice::combined_output_for(c_, suffix, error)
                             : convertservice::native_combined_output_for(c_, suffix, error);
        if (out.empty())
            return failed(error);
        if (out.filename().string().size() > kNameMax)
            return failed("file name too long");
        std::vector<std::string> inputs;
        for (const auto& f : c_.files) {
            const auto in = service_input(f, opened_as_pdf, error);
            if (in.empty())
                return failed(f.filename().string() + ": " + error);
            inputs.push_back(gbk(in));
        }
        const auto target = service_output(out, false, error);
        if (target.empty())
            return failed(error);
        auto o = make(inputs, target);
        if (!o.error.empty() || !o.result || o.result->iReturnValue != 0)
            return o;
        if (target != out && !convertservice::deliver(target, out, error))
            return failed(error);
        o.output = out;
        return o;
    }

    outcome merge() {
        return combined(
            "_merged.pdf", true, [&](const std::vector<std::string>& inputs, const fs::path& to) {
                std::vector<std::vector<int>> excluded(inputs.size());
                return call(RPC_PDF_MERGE, s_pdf_merge_request{inputs, gbk(to), excluded},
                            c_.files.front(), to, false);
            });
    }

    outcome images_to_pdf() {
        return combined(".pdf", false,
                        [&](const std::vector<std::string>& inputs, const fs::path& to) {
                            return call(RPC_IMAGES_TO_PDF,
                                        s_images_to_pdf_request{inputs, gbk(to), c_.uniform,
                                                                c_.uniform_mode, c_.compress},
                                        c_.files.front(), to, false);
                        });
    }

    static int office_kind(const fs::path& f) {
        const auto ext = f.extension().string();
        if (ext == ".xls" || ext == ".xlsx" || ext == ".ods" || ext == ".csv")
            return INPUT_EXCEL;
        if (ext == ".ppt" || ext == ".pptx" || ext == ".odp")
            return INPUT_POWERPOINT;
        return INPUT_WORD;
    }

    int report(const fs::path& file, const outcome& o) const {
        if (!o.error.empty()) {
            std::cout << "failed " << file.string() << ": " << o.error << std::endl;
            return 1;
        }
        const auto& r = *o.result;
        const std::string msg = platform::gbk_to_utf8(r.strMsg);
        if (o.counts) {
            std::cout << file.string() << ": "
                      << (c_.command == "scanned" ? convertservice::scanned_words(r.iReturnValue)
                                                  : convertservice::count_words(r.iReturnValue))
                      << std::endl;
            return r.iReturnValue < 0 ? 1 : 0;
        }
        if (r.iReturnValue != 0) {
            std::cout << "failed " << file.string() << ": "
                      << convertservice::failure_words(r.iReturnValue, msg) << std::endl;
            return 1;
        }
        std::cout << "done " << file.string() << " => " << o.output.string()
                  << (msg.empty() ? "" : " (" + msg + ")") << std::endl;
        return 0;
    }

    service_holder& service_;
    const convert_command& c_;
    const std::chrono::milliseconds timeout_;
    convertservice::staging staging_;
    int stand_ins_ = 0;
};

} // namespace

int main(int argc, char** argv) {
    try {
        std::string error;
        const auto command = convertservice::parse_command_line(
            std::vector<std::string>(argv + 1, argv + argc), error);
        if (!command) {
            std::cerr << "kalpora-convert: " << error << "\n" << convertservice::kUsage;
            return 2;
        }
        convertservice::client_options options;
        options.service = platform::executable_path().parent_path() / "service/convertservice.exe";
        if (command->workers > 0)
            options.extra = {"--workers", std::to_string(command->workers)};
        options.extra.insert(options.extra.end(),
                             {"--job-timeout-ms", std::to_string(command->timeout_s * 1000)});
        // The installation's bound on a worker's memory, as the workbench passes it.
        if (const long long mb = foundation::install_settings().worker_memory_mb; mb > 0)
            options.extra.insert(options.extra.end(), {"--worker-memory-mb", std::to_string(mb)});
        service_holder service(options);
        if (!service.get(error)) {
            std::cerr << "kalpora-convert: the conversion service cannot be started (" << error
                      << ")\n";
            return 1;
        }
        return runner(service, *command).run() == 0 ? 0 : 1;
    } catch (const std::exception& e) {
        std::cerr << "kalpora-convert: " << e.what() << "\n";
        return 1;
    }
}
