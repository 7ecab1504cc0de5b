#include "sdk/PropertyList.h"

#include <plist/plist.h>

#include <cstdlib>
#include <limits>
#include <memory>
#include <sstream>

namespace Tessaro::HyperCasual {
namespace {

struct PlistFree {
    void operator()(plist_t p) const { plist_free(p); }
};
using PlistPtr = std::unique_ptr<void, PlistFree>;

std::string Take(char* s) {
    std::string out = s ? s : "";
    std::free(s);
    return out;
}

}  // namespace

std::optional<PropertyList::Dictionary> PropertyList::Parse(std::string_view bytes,
                                                            std::vector<std::string>* problems) {
    auto problem = [&](std::string text) {
        if (problems) problems->push_back(std::move(text));
    };
    if (bytes.empty() || bytes.size() > std::numeric_limits<uint32_t>::max()) {
        problem(bytes.empty() ? "the file is empty" : "the file is too large");
        return std::nullopt;
    }
    // The file is a text resource: an XML property list. A NUL byte means it is something else
    // (a binary list, whose strings libplist may read with NULs inside and then assert on).
    if (bytes.find('\0') != std::string_view::npos) {
        problem("the file is not a text property list (it holds a NUL byte)");
        return std::nullopt;
    }
    plist_t raw = nullptr;
    plist_from_xml(bytes.data(), static_cast<uint32_t>(bytes.size()), &raw);
    PlistPtr root(raw);
    if (!root) {
        problem("the file is not a property list");
        return std::nullopt;
    }
    // libplist reads a file cut inside its closing tag as whole. What it read is kept, but a file
    // cut short is a damaged install the log must show.
    const size_t end = bytes.find_last_not_of(" \t\r\n");
    if (end == std::string_view::npos || !bytes.substr(0, end + 1).ends_with("</plist>"))
        problem("the file does not end with its closing </plist> tag: it may be cut short");
    if (plist_get_node_type(root.get()) != PLIST_DICT) {
        problem("the root of the property list is not a dictionary");
        return std::nullopt;
    }
    Dictionary out;
    plist_dict_iter it = nullptr;
    plist_dict_new_iter(root.get(), &it);
    for (;;) {
        char* rawKey = nullptr;
        plist_t value = nullptr;
        plist_dict_next_item(root.get(), it, &rawKey, &value);
        if (!value) {
            std::free(rawKey);
            break;
        }
        std::string key = Take(rawKey);
        std::string text;
        switch (plist_get_node_type(value)) {
            case PLIST_STRING: {
                uint64_t length = 0;
                const char* s = plist_get_string_ptr(value, &length);
                if (s) text.assign(s, static_cast<size_t>(length));
                break;
            }
            case PLIST_BOOLEAN: {
                uint8_t b = 0;
                plist_get_bool_val(value, &b);
                text = b ? "True" : "False";
                problem("\"" + key + "\" is a boolean; the file writes flags as the text \"TRUE\"");
                break;
            }
            case PLIST_UINT: {
                uint64_t u = 0;
                plist_get_uint_val(value, &u);
                // libplist keeps negative integers as their two's complement.
                text = std::to_string(static_cast<int64_t>(u));
                break;
            }
            case PLIST_REAL: {
                double d = 0;
                plist_get_real_val(value, &d);
                std::ostringstream s;
                s << d;
                text = s.str();
                break;
            }
            default:
                problem("\"" + key + "\" is not a text, a number or a boolean; it reads as empty");
                break;
        }
        out[std::move(key)] = std::move(text);
    }
    std::free(it);
    return out;
}

}  // namespace Tessaro::HyperCasual
