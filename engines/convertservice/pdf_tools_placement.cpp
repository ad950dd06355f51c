#include "convertservice/pdf_tools_placement.h"

#include <array>
#include <cmath>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <set>
#include <vector>

namespace convertservice {
namespace {

using matrix = std::array<double, 6>; // a b c d e f, as PDF writes them

matrix multiply(const matrix& m, const matrix& n) { // m then n
    return {m[0] * n[0] + m[1] * n[2],        m[0] * n[1] + m[1] * n[3],
            m[2] * n[0] + m[3] * n[2],        m[2] * n[1] + m[3] * n[3],
            m[4] * n[0] + m[5] * n[2] + n[4], m[4] * n[1] + m[5] * n[3] + n[5]};
}

constexpr matrix identity{1, 0, 0, 1, 0, 0};
constexpr int kMaxFormDepth = 12; // forms drawing forms: deeper nesting is not followed

bool read_matrix(std::vector<QPDFObjectHandle> values, std::size_t first, matrix& m) {
    for (std::size_t i = 0; i < 6; ++i) {
        if (first + i >= values.size() || !values[first + i].isNumber())
            return false;
        m[i] = values[first + i].getNumericValue();
    }
    return true;
}

class placement_walker;

// Follows one content stream's graphics state and reports every XObject drawn.
class content_callbacks : public QPDFObjectHandle::ParserCallbacks {
public:
    content_callbacks(placement_walker& walker, QPDFObjectHandle resources, const matrix& base,
                      int depth)
        : walker_(walker), resources_(std::move(resources)), ctm_(base), depth_(depth) {}

    void handleObject(QPDFObjectHandle object) override;
    void handleEOF() override {}

private:
    void run_operator(const std::string& op);

    placement_walker& walker_;
    QPDFObjectHandle resources_;
    matrix ctm_;
    std::vector<matrix> saved_;
    std::vector<QPDFObjectHandle> operands_;
    int depth_;
};

class placement_walker {
public:
    std::map<QPDFObjGen, image_placement> found;

    void walk(QPDFObjectHandle contents, QPDFObjectHandle resources, const matrix& base,
              int depth) {
        content_callbacks callbacks(*this, std::move(resources), base, depth);
        try {
            QPDFObjectHandle::parseContentStream(contents, &callbacks);
        } catch (const std::exception&) {
            // a content stream that cannot be parsed: what was drawn before the fault counts
        }
    }

    void draw(QPDFObjectHandle xobject, QPDFObjectHandle resources, const matrix& ctm, int depth) {
        if (!xobject.isStream())
            return;
        auto dict = xobject.getDict();
        auto subtype = dict.getKey("/Subtype");
        if (subtype.isNameAndEquals("/Image")) {
            record(xobject, ctm);
            if (auto mask = dict.getKey("/SMask"); mask.isStream())
                record(mask, ctm);
        } else if (subtype.isNameAndEquals("/Form") && depth < kMaxFormDepth) {
            auto og = xobject.getObjGen();
            if (!active_forms_.insert(og).second)
                return; // a form drawing itself
            matrix form_matrix = identity;
            if (auto m = dict.getKey("/Matrix"); m.isArray())
                read_matrix(m.getArrayAsVector(), 0, form_matrix);
            auto own = dict.getKey("/Resources");
            walk(xobject, own.isDictionary() ? own : resources, multiply(form_matrix, ctm),
                 depth + 1);
            active_forms_.erase(og);
        }
    }

private:
    void record(QPDFObjectHandle image, const matrix& ctm) {
        auto& p = found[image.getObjGen()];
        p.width_points = std::max(p.width_points, std::hypot(ctm[0], ctm[1]));
        p.height_points = std::max(p.height_points, std::hypot(ctm[2], ctm[3]));
    }

    std::set<QPDFObjGen> active_forms_;
};

void content_callbacks::handleObject(QPDFObjectHandle object) {
    if (!object.isOperator()) {
        operands_.push_back(object);
        return;
    }
    run_operator(object.getOperatorValue());
    operands_.clear();
}

void content_callbacks::run_operator(const std::string& op) {
    if (op == "q") {
        saved_.push_back(ctm_);
    } else if (op == "Q") {
        if (!saved_.empty()) {
            ctm_ = saved_.back();
            saved_.pop_back();
        }
    } else if (op == "cm") {
        matrix m{};
        if (operands_.size() >= 6 && read_matrix(operands_, operands_.size() - 6, m))
            ctm_ = multiply(m, ctm_);
    } else if (op == "Do" && !operands_.empty() && operands_.back().isName() &&
               resources_.isDictionary()) {
        auto xobjects = resources_.getKey("/XObject");
        if (xobjects.isDictionary())
            walker_.draw(xobjects.getKey(operands_.back().getName()), resources_, ctm_, depth_);
    }
}

} // namespace

std::map<QPDFObjGen, image_placement> image_placements(QPDF& pdf) {
    placement_walker walker;
    for (auto& page : QPDFPageDocumentHelper(pdf).getAllPages()) {
        auto resources = page.getAttribute("/Resources", false);
        walker.walk(page.getObjectHandle().getKey("/Contents"), resources, identity, 0);
    }
    return walker.found;
}

} // namespace convertservice
