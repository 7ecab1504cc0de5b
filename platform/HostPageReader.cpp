/*
 * Turns the bytes of a page into a HostPage, or into a reason why not. ReadFile loads the bytes
 * and hands them to Read, which refuses what is plainly no page before libxml2 sees it, parses the
 * rest and lets Walk fill the result from the tree. The tree is freed when Read returns, so the
 * helpers copy text out of it as std::string.
 */
#include "platform/HostPageReader.h"

#include <cctype>
#include <fstream>
#include <memory>
#include <sstream>

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

namespace Platform {

namespace {

struct DocDeleter {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};

bool Is(const xmlNode* node, const char* name) {
    return node->type == XML_ELEMENT_NODE && node->name &&
           xmlStrcasecmp(node->name, reinterpret_cast<const xmlChar*>(name)) == 0;
}

// xmlGetProp hands over a copy that must be released with xmlFree. A missing attribute and an
// empty one both come back as the empty string.
std::string Attribute(xmlNode* node, const char* name) {
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    if (!value) return {};
    std::string text(reinterpret_cast<const char*>(value));
    xmlFree(value);
    return text;
}

// The element's text with white space folded, cut to the length an advert shows.
std::string TextOf(xmlNode* node) {
    xmlChar* raw = xmlNodeGetContent(node);
    if (!raw) return {};
    std::string folded;
    bool space = false;
    for (const xmlChar* p = raw; *p; ++p) {
        if (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f') {
            // A run of white space is only noted here and written when another character follows,
            // so leading and trailing space vanish: "  a   b " becomes "a b".
            space = !folded.empty();
            continue;
        }
        if (space) folded += ' ';
        space = false;
        folded += static_cast<char>(*p);
    }
    xmlFree(raw);
    if (folded.size() > HostPageReader::MaxTextLength) {
        size_t cut = HostPageReader::MaxTextLength;
        // Not inside a UTF-8 sequence.
        while (cut > 0 && (static_cast<unsigned char>(folded[cut]) & 0xC0) == 0x80) --cut;
        // A two-byte character at bytes 199 and 200 moves the cut back from 200 to 199, so it is
        // dropped whole.
        folded.resize(cut);
    }
    return folded;
}

// Goes through siblings in the loop and children by recursion, so depth counts nesting and not the
// number of nodes. Document order decides which element wins, and one whose text folds to nothing
// leaves its field open for the next of its kind.
void Walk(xmlNode* node, HostPage& page, int depth) {
    // Deeper than any page we make: the rest is not looked at.
    if (depth > 256) return;
    for (; node; node = node->next) {
        if (node->type == XML_ELEMENT_NODE) {
            if (Is(node, "title") && page.title.empty()) page.title = TextOf(node);
            if (Is(node, "h1") && page.heading.empty()) page.heading = TextOf(node);
            if (Is(node, "p") && page.text.empty()) page.text = TextOf(node);
            if ((Is(node, "a") || Is(node, "button")) && page.callToAction.empty())
                page.callToAction = TextOf(node);
            if ((Is(node, "video") || Is(node, "img") || Is(node, "source")) &&
                Attribute(node, "src") == "$asset_path_0$")
                page.hasVideoSlot = true;
            if (Is(node, "body")) {
                page.background = HostPageReader::ParseColor(Attribute(node, "data-background"));
                page.accent = HostPageReader::ParseColor(Attribute(node, "data-accent"));
            }
        }
        Walk(node->children, page, depth + 1);
    }
}

int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<Engine::Color> HostPageReader::ParseColor(std::string_view text) {
    if (text.size() != 7 && text.size() != 4) return std::nullopt;
    if (text[0] != '#') return std::nullopt;
    const bool shortForm = text.size() == 4;
    float channels[3];
    for (int i = 0; i < 3; ++i) {
        int value;
        if (shortForm) {
            int h = Hex(text[1 + i]);
            if (h < 0) return std::nullopt;
            // Times 17 doubles the digit: "a" is 10, and 10 * 17 = 170 = 0xaa, so "#fa0" equals
            // "#ffaa00".
            value = h * 17;
        } else {
            int hi = Hex(text[1 + 2 * i]), lo = Hex(text[2 + 2 * i]);
            if (hi < 0 || lo < 0) return std::nullopt;
            value = hi * 16 + lo;
        }
        channels[i] = static_cast<float>(value) / 255.0f;
    }
    return Engine::Color(channels[0], channels[1], channels[2]);
}

std::optional<HostPage> HostPageReader::Read(std::string_view html, std::string* error) {
    auto fail = [&](std::string why) -> std::optional<HostPage> {
        if (error) *error = std::move(why);
        return std::nullopt;
    };
    // This limit also keeps the cast of the size to int below from losing anything.
    if (html.size() > MaxPageBytes) return fail("the page is larger than 1 MiB");
    if (html.empty()) return fail("the page is empty");
    // libxml2 makes a page of anything (a video's bytes too); a host page says what it is.
    if (html.find('\0') != std::string_view::npos) return fail("the page is not text");
    // Only the first 4096 bytes are searched, in lower case because tag names may have any case; a
    // page whose marker comes later is refused.
    std::string head(html.substr(0, 4096));
    for (char& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (head.find("<html") == std::string::npos && head.find("<!doctype html") == std::string::npos)
        return fail("the page is not HTML");
    std::unique_ptr<xmlDoc, DocDeleter> doc(htmlReadMemory(
        html.data(), static_cast<int>(html.size()), nullptr, "UTF-8",
        HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET));
    if (!doc) return fail("the page is not HTML");
    xmlNode* root = xmlDocGetRootElement(doc.get());
    if (!root) return fail("the page has no elements");
    HostPage page;
    bool hasBody = false;
    for (xmlNode* n = root->children; n; n = n->next)
        if (Is(n, "body")) hasBody = true;
    if (!hasBody) return fail("the page has no body");
    Walk(root, page, 0);
    return page;
}

std::optional<HostPage> HostPageReader::ReadFile(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = "cannot open '" + path + "'";
        return std::nullopt;
    }
    std::string bytes;
    char buffer[16384];
    // The last block is usually short: read then fails, but gcount still tells how many bytes
    // arrived.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        bytes.append(buffer, static_cast<size_t>(in.gcount()));
        // One byte over the limit is enough for Read to refuse, so a huge file is not loaded
        // whole.
        if (bytes.size() > MaxPageBytes) break;
    }
    return Read(bytes, error);
}

}  // namespace Platform
