#include "convertservice/pdf_text.h"

#include <algorithm>
#include <cerrno>
#include <numeric>
#include <string>
#include <vector>

#include "common/mupdf_render.h"
#include "common/whole_file.h"
#include "convertservice/mupdf_document.h"
#include "service_link/service_codes.h"

namespace convertservice {
namespace {

engine::stext_ptr page_text(fz_context* ctx, fz_document* doc, int index, int flags) {
    fz_stext_page* text = nullptr;
    engine::mupdf_attempt(ctx, [&]() noexcept {
        fz_stext_options options{};
        options.flags = flags;
        text = fz_new_stext_page_from_page_number(ctx, doc, index, &options);
    });
    return engine::own<engine::stext_ptr>(ctx, text);
}

struct text_block {
    fz_rect box;
    std::string text;
};

std::string block_text(fz_stext_block* block) {
    std::string out;
    for (fz_stext_line* line = block->u.t.first_line; line; line = line->next) {
        for (fz_stext_char* ch = line->first_char; ch; ch = ch->next) {
            char utf8[8];
            const int n = fz_runetochar(utf8, ch->c);
            out.append(utf8, static_cast<std::size_t>(n));
        }
        out += '\n';
    }
    return out;
}

std::vector<text_block> text_blocks(fz_stext_page* page) {
    std::vector<text_block> blocks;
    for (fz_stext_block* b = page->first_block; b; b = b->next)
        if (b->type == FZ_STEXT_BLOCK_TEXT)
            blocks.push_back({b->bbox, block_text(b)});
    return blocks;
}

bool overlaps(const fz_rect& a, const fz_rect& b) {
    return a.x0 < b.x1 && b.x0 < a.x1;
}

// Orders one band of narrow blocks: columns (groups of horizontally overlapping blocks) left to
// right, each read top to bottom.
void order_band(std::vector<text_block>& band, std::string& out) {
    std::vector<int> column(band.size());
    std::iota(column.begin(), column.end(), 0);
    const auto root = [&column](int i) {
        while (column[i] != i)
            i = column[i] = column[column[i]];
        return i;
    };
    for (std::size_t i = 0; i < band.size(); ++i)
        for (std::size_t j = i + 1; j < band.size(); ++j)
            if (overlaps(band[i].box, band[j].box))
                column[root(static_cast<int>(j))] = root(static_cast<int>(i));
    std::vector<std::pair<float, int>> columns; // left edge, root
    for (std::size_t i = 0; i < band.size(); ++i) {
        const int r = root(static_cast<int>(i));
        auto found = std::find_if(columns.begin(), columns.end(),
                                  [r](const auto& c) { return c.second == r; });
        if (found == columns.end())
            columns.emplace_back(band[i].box.x0, r);
        else
            found->first = std::min(found->first, band[i].box.x0);
    }
    std::sort(columns.begin(), columns.end());
    for (const auto& c : columns)
        for (std::size_t i = 0; i < band.size(); ++i) // band is sorted by top edge
            if (root(static_cast<int>(i)) == c.second)
                out += band[i].text;
}

std::string reading_order(std::vector<text_block> blocks, float page_width) {
    std::stable_sort(blocks.begin(), blocks.end(),
                     [](const auto& a, const auto& b) { return a.box.y0 < b.box.y0; });
    std::string out;
    std::vector<text_block> band;
    for (auto& block : blocks) {
        if (block.box.x1 - block.box.x0 > 0.6f * page_width) {
            order_band(band, out);
            band.clear();
            out += block.text;
        } else {
            band.push_back(std::move(block));
        }
    }
    order_band(band, out);
    return out;
}

job_result write_output(const std::filesystem::path& output, const std::string& contents) {
    if (!engine::write_whole_file(output, contents))
        return job_result::failure(output_not_writable, engine::write_failure_text(errno));
    return job_result::success();
}

// Images go into HTML at no more than their place on the page needs: a 20,000 by 20,000 image
// would otherwise be decoded whole and written as a PNG of gigabytes.
constexpr float kHtmlImageDpi = 150;
constexpr double kHtmlImagePixels = 16'000'000;

// Throws MuPDF errors (called inside mupdf_attempt): an image that cannot be reduced fails the
// page.
void fit_images(fz_context* ctx, fz_stext_page* text) {
    for (fz_stext_block* b = text->first_block; b; b = b->next) {
        if (b->type != FZ_STEXT_BLOCK_IMAGE || b->u.i.image == nullptr)
            continue;
        // Raw from here: MuPDF's longjmp must not skip a destructor.
        fz_image* fitted =
            engine::fit_image(ctx, b->u.i.image, b->bbox, kHtmlImageDpi, kHtmlImagePixels)
                .release();
        if (fitted == nullptr) { // the error again, with its words (an allocation failure says so)
            char why[256];
            fz_strlcpy(why, fz_caught_message(ctx), sizeof why);
            fz_throw(ctx, fz_caught(ctx), "%s", why);
        }
        fz_drop_image(ctx, b->u.i.image);
        b->u.i.image = fitted;
    }
}

std::string html_of(mupdf_document& d, const std::vector<int>& pages, bool& ok) {
    fz_context* ctx = d.ctx();
    fz_buffer* buffer = nullptr;
    fz_output* out = nullptr;
    fz_stext_page* text = nullptr;
    std::size_t size = 0;
    unsigned char* data = nullptr;
    ok = engine::mupdf_attempt(ctx, [&]() noexcept {
        buffer = fz_new_buffer(ctx, 4096);
        out = fz_new_output_with_buffer(ctx, buffer);
        fz_print_stext_header_as_html(ctx, out);
        for (const int index : pages) {
            fz_stext_options options{};
            options.flags = FZ_STEXT_PRESERVE_IMAGES;
            text = fz_new_stext_page_from_page_number(ctx, d.doc(), index, &options);
            fit_images(ctx, text);
            fz_print_stext_page_as_html(ctx, out, text, index + 1);
            fz_drop_stext_page(ctx, text);
            text = nullptr;
        }
        fz_print_stext_trailer_as_html(ctx, out);
        fz_close_output(ctx, out);
        size = fz_buffer_storage(ctx, buffer, &data);
    });
    std::string html = ok ? std::string(reinterpret_cast<const char*>(data), size) : std::string();
    fz_drop_stext_page(ctx, text);
    fz_drop_output(ctx, out);
    fz_drop_buffer(ctx, buffer);
    return html;
}

// A count's answer for a document that does not open: the password case has a value of its own.
job_result count_failure(const job_result& why) {
    return {why.value == password_needed ? PAGE_COUNT_PASSWORD : PAGE_COUNT_UNREADABLE,
            why.message};
}

} // namespace

job_result pdf_to_text(const std::filesystem::path& input, const std::vector<int>& excluded,
                       const std::filesystem::path& output) {
    job_result why;
    const auto selection = open_selection(input, excluded, why);
    if (!selection.document)
        return why;
    const auto& d = *selection.document;
    std::string text;
    for (const int index : selection.pages) {
        const auto page = page_text(d.ctx(), d.doc(), index, 0);
        if (!page)
            return job_result::failure(engine_failure, "the text of page " +
                                                           std::to_string(index + 1) +
                                                           " cannot be read: " + d.last_error());
        const float width = page->mediabox.x1 - page->mediabox.x0;
        text += reading_order(text_blocks(page.get()), width);
        text += '\f';
    }
    return write_output(output, text);
}

job_result pdf_to_html(const std::filesystem::path& input, const std::vector<int>& excluded,
                       const std::filesystem::path& output) {
    job_result why;
    const auto selection = open_selection(input, excluded, why);
    if (!selection.document)
        return why;
    auto& d = *selection.document;
    bool ok = true;
    const std::string html = html_of(d, selection.pages, ok);
    if (!ok)
        return job_result::failure(engine_failure, "the pages cannot be read: " + d.last_error());
    return write_output(output, html);
}

job_result pdf_page_count(const std::filesystem::path& input) {
    job_result why;
    auto d = mupdf_document::open(input, "", why);
    if (d)
        return {d->page_count(), {}};
    return count_failure(why);
}

// A scanned page has at least one image and no text a reader could select.
job_result pdf_is_scanned(const std::filesystem::path& input) {
    job_result why;
    auto d = mupdf_document::open(input, "", why);
    if (!d)
        return count_failure(why);
    for (int i = 0; i < d->page_count(); ++i) {
        const auto page = page_text(d->ctx(), d->doc(), i, FZ_STEXT_PRESERVE_IMAGES);
        if (!page)
            return {PAGE_COUNT_UNREADABLE, "a page cannot be read"};
        bool image = false;
        for (fz_stext_block* b = page->first_block; b; b = b->next) {
            if (b->type == FZ_STEXT_BLOCK_TEXT && b->u.t.first_line != nullptr)
                return {0, {}};
            image = image || b->type == FZ_STEXT_BLOCK_IMAGE;
        }
        if (!image)
            return {0, {}};
    }
    return {1, {}};
}

} // namespace convertservice
