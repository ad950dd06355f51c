#include "convertservice/pdf_tools_streams.h"

#include <functional>
#include <map>
#include <qpdf/Pl_Buffer.hh>
#include <qpdf/Pl_Flate.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <string_view>
#include <vector>

namespace convertservice {
namespace {

using redirections = std::map<QPDFObjGen, QPDFObjectHandle>;

// Points the references inside `object` (its direct parts, not what it refers to) that
// `to` names at their replacement.
void redirect(QPDFObjectHandle object, const redirections& to) {
    const auto replacement = [&](QPDFObjectHandle value) -> const QPDFObjectHandle* {
        if (!value.isIndirect())
            return nullptr;
        const auto found = to.find(value.getObjGen());
        return found == to.end() ? nullptr : &found->second;
    };
    if (object.isDictionary()) {
        for (const auto& key : object.getKeys()) {
            auto value = object.getKey(key);
            if (const auto* other = replacement(value))
                object.replaceKey(key, *other);
            else if (!value.isIndirect())
                redirect(value, to);
        }
    } else if (object.isArray()) {
        for (int i = 0; i < object.getArrayNItems(); ++i) {
            auto value = object.getArrayItem(i);
            if (const auto* other = replacement(value))
                object.setArrayItem(i, *other);
            else if (!value.isIndirect())
                redirect(value, to);
        }
    }
}

// The stream's dictionary without its length, which differs in form (direct or not) between
// copies.
std::string dictionary_text(QPDFObjectHandle stream) {
    auto dict = stream.getDict().shallowCopy();
    dict.removeKey("/Length");
    return dict.unparse();
}

// One pass: copies whose dictionaries name the same objects. Returns the copies found.
redirections find_duplicates(QPDF& pdf) {
    std::map<std::string, std::vector<std::pair<QPDFObjectHandle, std::shared_ptr<Buffer>>>> seen;
    redirections copies;
    for (auto& object : pdf.getAllObjects()) {
        if (!object.isStream())
            continue;
        std::shared_ptr<Buffer> data;
        try {
            data = object.getRawStreamData();
        } catch (const std::exception&) {
            continue;
        }
        const std::string_view bytes(reinterpret_cast<const char*>(data->getBuffer()),
                                     data->getSize());
        auto& same_key = seen[dictionary_text(object) + '\n' +
                              std::to_string(std::hash<std::string_view>{}(bytes))];
        bool copied = false;
        for (auto& [first, first_data] : same_key) {
            if (first_data->getSize() == data->getSize() &&
                std::string_view(reinterpret_cast<const char*>(first_data->getBuffer()),
                                 first_data->getSize()) == bytes) {
                copies.emplace(object.getObjGen(), first);
                copied = true;
                break;
            }
        }
        if (!copied)
            same_key.emplace_back(object, data);
    }
    return copies;
}

// Flate alone, without parameters.
bool plain_flate(QPDFObjectHandle dict) {
    auto filter = dict.getKey("/Filter");
    if (filter.isArray() && filter.getArrayNItems() == 1)
        filter = filter.getArrayItem(0);
    auto parms = dict.getKey("/DecodeParms");
    if (parms.isArray() && parms.getArrayNItems() == 1)
        parms = parms.getArrayItem(0);
    return filter.isNameAndEquals("/FlateDecode") &&
           (parms.isNull() || (parms.isDictionary() && parms.getKeys().empty()));
}

void recompress(QPDFObjectHandle stream) {
    auto dict = stream.getDict();
    if (!plain_flate(dict) || dict.getKey("/Subtype").isNameAndEquals("/Image") ||
        dict.getKey("/Type").isNameAndEquals("/XRef") ||
        dict.getKey("/Type").isNameAndEquals("/ObjStm"))
        return;
    // Streamed through: only the new compressed bytes are held, however large the data unpacks.
    Pl_Buffer buffer("recompressed");
    Pl_Flate flate("recompress", &buffer, Pl_Flate::a_deflate);
    bool filtered = false;
    if (!stream.pipeStreamData(&flate, &filtered, 0, qpdf_dl_generalized, true, true) || !filtered)
        return;
    auto data = buffer.getBufferSharedPointer();
    if (data->getSize() < stream.getRawStreamData()->getSize())
        stream.replaceStreamData(data, QPDFObjectHandle::newName("/FlateDecode"),
                                 QPDFObjectHandle::newNull());
}

} // namespace

void recompress_flate_streams(QPDF& pdf) {
    for (auto& object : pdf.getAllObjects()) {
        if (!object.isStream())
            continue;
        try {
            recompress(object);
        } catch (const std::exception&) {
            // a stream that cannot be read is written as it is
        }
    }
}

int merge_duplicate_streams(QPDF& pdf) {
    int merged = 0;
    // Copies of images with copies of soft masks only match once the masks are one: a few passes.
    for (int pass = 0; pass < 4; ++pass) {
        const auto copies = find_duplicates(pdf);
        if (copies.empty())
            break;
        merged += static_cast<int>(copies.size());
        for (auto& object : pdf.getAllObjects())
            redirect(object.isStream() ? object.getDict() : object, copies);
        redirect(pdf.getTrailer(), copies);
    }
    return merged;
}

void drop_unshown_data(QPDF& pdf) {
    pdf.getRoot().removeKey("/PieceInfo");
    QPDFPageDocumentHelper pages(pdf);
    for (auto& page : pages.getAllPages()) {
        auto object = page.getObjectHandle();
        object.removeKey("/Thumb");
        object.removeKey("/PieceInfo");
        for (auto& [name, form] : page.getFormXObjects())
            form.getDict().removeKey("/PieceInfo");
    }
    try {
        pages.removeUnreferencedResources();
    } catch (const std::exception&) {
        // resources stay where a content stream could not be read
    }
}

} // namespace convertservice
