#include "dwg/file_sections.h"

#include "dwg_bits/bit_writer.h"
#include "dwg_bits/crc.h"

namespace dwg {
namespace {

constexpr std::uint16_t kCrcSeed = 0xC0C1;
constexpr char kHeaderEnd[] = "\x95\xA0\x4E\x28\x99\x82\x1A\xE5\x5E\x41\xE0\x5F\x9D\x3A\x4D\x00";
constexpr char kClassesStart[] = "\x8D\xA1\xC4\xB8\xC4\xA9\xF8\xC5\xC0\xDC\xF4\x5F\xE7\xCF\xB6\x8A";
constexpr char kClassesEnd[] = "\x72\x5E\x3B\x47\x3B\x56\x07\x3A\x3F\x23\x0B\xA0\x18\x30\x49\x75";
constexpr char kSecondStart[] = "\xD4\x7B\x21\xCE\x28\x93\x9F\xBF\x53\x24\x40\x09\x12\x3C\xAA\x01";
constexpr char kSecondEnd[] = "\x2B\x84\xDE\x31\xD7\x6C\x60\x40\xAC\xDB\xBF\xF6\xED\xC3\x55\xFE";
// An object map section holds at most this many bytes, its size included.
constexpr std::size_t kMapSectionLimit = 2032;

void append_le16(std::string& out, std::uint16_t value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>(value >> 8));
}

void append_be16(std::string& out, std::uint16_t value) {
    out.push_back(static_cast<char>(value >> 8));
    out.push_back(static_cast<char>(value & 0xFF));
}

std::string map_section(const std::string& pairs) {
    std::string out;
    append_be16(out, static_cast<std::uint16_t>(pairs.size() + 2));
    out += pairs;
    append_be16(out, dwg_bits::crc8(kCrcSeed, out));
    return out;
}

// One handle of the second header: its byte count, its number in the list, then its bytes, most
// significant first.
void append_handle_record(dwg_bits::bit_writer& w, std::uint8_t number, std::uint32_t handle) {
    std::uint8_t count = 1;
    while (count < 4 && (handle >> (8 * count)) != 0)
        ++count;
    w.rc(count);
    w.rc(number);
    for (int i = count - 1; i >= 0; --i)
        w.rc(static_cast<std::uint8_t>(handle >> (8 * i)));
}

} // namespace

std::string file_header(const section_locator (&sections)[3], std::uint16_t code_page) {
    dwg_bits::bit_writer w;
    w.bytes("AC1015");
    w.bytes(std::string(5, '\0'));
    w.rc(0); // maintenance release
    w.rc(1);
    w.rl(0); // no preview image
    w.rc(0);
    w.rc(0);
    w.rs(code_page);
    w.rl(3); // section locators
    for (std::uint8_t i = 0; i < 3; ++i) {
        w.rc(i);
        w.rl(sections[i].seeker);
        w.rl(sections[i].size);
    }
    std::string out = w.take();
    // The CRC of three locators is folded with the value the format gives for that count.
    const auto crc = static_cast<std::uint16_t>(dwg_bits::crc8(0, out) ^ 0xA598);
    append_le16(out, crc);
    out.append(kHeaderEnd, 16);
    return out;
}

// One class, the dictionary variable that every drawing may hold (readers take a section without
// classes for a damaged one).
std::string classes_section() {
    dwg_bits::bit_writer classes;
    classes.bs(500); // the first class number
    classes.bs(0);   // no proxy capabilities
    classes.text("ObjectDBX Classes");
    classes.text("AcDbDictionaryVar");
    classes.text("DICTIONARYVAR");
    classes.b(false);  // not a zombie
    classes.bs(0x1F3); // an object, not an entity
    const std::string data = classes.take();
    dwg_bits::bit_writer sized;
    sized.rl(static_cast<std::uint32_t>(data.size()));
    const std::string body = sized.take() + data;
    std::string out(kClassesStart, 16);
    out += body;
    append_le16(out, dwg_bits::crc8(kCrcSeed, body));
    out.append(kClassesEnd, 16);
    return out;
}

// Each section lists handle and position as differences from the previous pair of the same
// section (modular chars); an empty section ends the map.
std::string object_map(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& positions) {
    std::string out, pairs;
    std::int64_t last_handle = 0, last_position = 0;
    for (const auto& [handle, position] : positions) {
        dwg_bits::bit_writer pair;
        pair.mc(static_cast<std::int64_t>(handle) - last_handle);
        pair.mc(static_cast<std::int64_t>(position) - last_position);
        if (pairs.size() + pair.data().size() + 2 > kMapSectionLimit) {
            out += map_section(pairs);
            pairs.clear();
            pair = {};
            pair.mc(handle);
            pair.mc(position);
        }
        pairs += pair.data();
        last_handle = handle;
        last_position = position;
    }
    if (!pairs.empty())
        out += map_section(pairs);
    out += map_section({});
    return out;
}

// The size counts the bytes after its own field up to the CRC, as the header and classes sections
// count theirs; readers reject a size that runs past the end of the file.
std::string second_header(std::uint32_t address, const section_locator (&sections)[3],
                          std::uint16_t code_page, const second_header_handles& handles) {
    dwg_bits::bit_writer w;
    w.rl(0); // the size, set below
    w.bl(static_cast<std::int32_t>(address));
    w.bytes("AC1015");
    w.bytes(std::string(5, '\0'));
    w.rc(0); // maintenance release, as in the file header
    w.rc(1);
    w.bs(0); // the file header's two version bytes (both 0)
    w.rs(code_page);
    w.bs(3);
    for (std::uint8_t i = 0; i < 3; ++i) {
        w.rc(i);
        w.bl(static_cast<std::int32_t>(sections[i].seeker));
        w.bl(static_cast<std::int32_t>(sections[i].size));
    }
    w.bs(static_cast<std::int16_t>(handles.size()));
    for (std::uint8_t i = 0; i < handles.size(); ++i)
        append_handle_record(w, i, handles[i]);
    const auto size = static_cast<std::uint32_t>(w.data().size() - 4);
    w.patch_rl(0, size);
    std::string body = w.take();
    std::string out(kSecondStart, 16);
    out += body;
    append_le16(out, dwg_bits::crc8(kCrcSeed, body));
    out.append(8, '\0'); // eight bytes that R14 and R2000 files carry after the CRC
    out.append(kSecondEnd, 16);
    return out;
}

} // namespace dwg
