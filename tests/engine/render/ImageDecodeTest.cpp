// Images from outside (content, downloads, caches) decode through libpng and libjpeg-turbo;
// damaged ones are refused with a reason, reported once per file and drawn as the placeholder.

#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

#include "engine/io/IoTestSupport.h"
#include "engine/render/RenderTestSupport.h"
#include "engine/render/Texture.h"

using namespace Engine;

namespace {

using Bytes = std::vector<uint8_t>;

// A file that cannot be opened gives an empty vector, not an error.
Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), {});
}

void WriteFile(const std::string& path, const Bytes& bytes) {
    // The temporary stream closes at the end of the statement, so the bytes are on disk before the
    // caller loads the file.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A 16×16 gradient, so that its compressed data is more than a few bytes.
Bytes GradientPng() {
    Texture t(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) t.SetPixel(x, y, Color(x / 15.0f, y / 15.0f, 0.5f, 1));
    BillowTest::TempDir dir;
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and so
    // cannot be used in a function that returns one.
    EXPECT_TRUE(t.WritePng(dir.path() + "/g.png"));
    return ReadFile(dir.path() + "/g.png");
}

Bytes HalvesJpeg() {
    return ReadFile(BILLOW_SOURCE_DIR "/tests/engine/render/fixtures/halves.jpg");
}

// Offset of the data of the first chunk of this type (after its length and type).
size_t ChunkData(const Bytes& png, const char* type) {
    // A PNG starts with an 8-byte signature, followed by chunks of length (4), type (4), data and
    // checksum (4). The length counts the data only, hence the step of 12 + length: IHDR at 8
    // holds 13 bytes, so the next chunk is at 33. The condition keeps the reads of length and type
    // within the buffer.
    for (size_t at = 8; at + 8 <= png.size();) {
        uint32_t length =
            uint32_t(png[at]) << 24 | png[at + 1] << 16 | png[at + 2] << 8 | png[at + 3];
        if (std::equal(type, type + 4, png.begin() + long(at) + 4)) return at + 8;
        at += 12 + length;
    }
    // The test is marked as failed but goes on, with 0 as the offset.
    ADD_FAILURE() << "no " << type << " chunk";
    return 0;
}

// Takes a copy, so the caller's bytes stay whole. A size beyond the end would pad with zeros
// instead of cutting.
Bytes Cut(Bytes bytes, size_t size) {
    bytes.resize(size);
    return bytes;
}

struct DamageCase {
    const char* name;
    // Called in the test body, so no image is encoded or read while the static table is being
    // built.
    std::function<Bytes()> make;
};

// gtest finds this by argument type and prints the case name instead of the raw bytes of the
// struct.
void PrintTo(const DamageCase& c, std::ostream* os) {
    *os << c.name;
}

// The names serve as test names and as file names, so they must be unique and made of letters and
// digits. Cutting at 20 leaves the signature, the length and type of IHDR and just 4 of its 13
// data bytes.
const DamageCase kDamaged[] = {
    {"PngCutAfterSignature", [] { return Cut(GradientPng(), 8); }},
    {"PngCutInsideHeader", [] { return Cut(GradientPng(), 20); }},
    {"PngCutInsideData",
     [] {
         Bytes png = GradientPng();
         return Cut(png, ChunkData(png, "IDAT") + 10);
     }},
    {"PngDataByteChanged",
     [] {
         Bytes png = GradientPng();
         // Only one byte changes and the stored checksum stays, so the two no longer match.
         png[ChunkData(png, "IDAT") + 5] ^= 0x5A;
         return png;
     }},
    // A header claiming 100000 × 100000 pixels, with a correct checksum: refused before
    // 40 GB are asked for.
    {"PngHugeHeader",
     [] {
         Bytes png = GradientPng();
         size_t ihdr = ChunkData(png, "IHDR");
         for (size_t i : {ihdr, ihdr + 4}) {
             // Width and height are big-endian: 0x000186A0 is 65536 + 134 × 256 + 160 = 100000.
             png[i] = 0, png[i + 1] = 0x01, png[i + 2] = 0x86, png[i + 3] = 0xA0;
         }
         // The checksum covers type and data but not the length: 4 + 13 = 17 bytes, starting at
         // the type. Leaving the old one would get the file refused for its checksum and never
         // test the size limit.
         uLong crc = crc32(0, png.data() + ihdr - 4, 17);
         for (int k = 0; k < 4; ++k) png[ihdr + 13 + k] = uint8_t(crc >> (24 - 8 * k));
         return png;
     }},
    {"JpegCutInHalf",
     [] {
         Bytes jpg = HalvesJpeg();
         return Cut(jpg, jpg.size() / 2);
     }},
    {"JpegWithoutEnd",
     [] {
         Bytes jpg = HalvesJpeg();
         // A JPEG stream normally ends with a two-byte end marker.
         return Cut(jpg, jpg.size() - 2);
     }},
    {"Text", [] { return Bytes{'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'}; }},
};

class DamagedImage : public RenderTest::EngineFixture,
                     public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedImage, IsRefusedReportedOnceAndDrawnAsThePlaceholder) {
    Bytes bytes = GetParam().make();
    std::string why;
    EXPECT_EQ(Texture::Decode(bytes.data(), bytes.size(), &why), nullptr);
    EXPECT_FALSE(why.empty());

    BillowTest::TempDir dir;
    // The path is different for each case, so the count of log lines below cannot pick up another
    // case.
    const std::string path = dir.path() + "/" + GetParam().name + ".img";
    WriteFile(path, bytes);
    auto a = Texture::Load(path);
    // The second load must give a placeholder again without adding a second line to the log.
    auto b = Texture::Load(path);
    EXPECT_TRUE(a->isPlaceholder());
    EXPECT_TRUE(b->isPlaceholder());
    EXPECT_EQ(CountLines(path), 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedImage, ::testing::ValuesIn(kDamaged),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ImageDecode, JpegGivesItsPixels) {
    Bytes jpg = HalvesJpeg();
    std::string why;
    auto t = Texture::Decode(jpg.data(), jpg.size(), &why);
    ASSERT_NE(t, nullptr) << why;
    ASSERT_EQ(t->width(), 16);
    ASSERT_EQ(t->height(), 16);
    // Left half red, right half blue; JPEG is lossy, so near enough.
    for (auto [x, expected] : {std::pair{2, Color::Red()}, std::pair{13, Color::Blue()}}) {
        // Columns 2 and 13 lie well away from the seam in the middle, where compression may mix
        // the colours.
        Color c = t->GetPixel(x, 8);
        EXPECT_NEAR(c.r, expected.r, 0.1f) << x;
        EXPECT_NEAR(c.g, expected.g, 0.1f) << x;
        EXPECT_NEAR(c.b, expected.b, 0.1f) << x;
        EXPECT_EQ(c.a, 1.0f);
    }
}

TEST(ImageDecode, FileErrorsGiveTheSystemsReason) {
    std::string why;
    EXPECT_EQ(Texture::DecodeFile("/nonexistent/billow/a.png", &why), nullptr);
    EXPECT_NE(why.find("No such file"), std::string::npos) << why;
    BillowTest::TempDir dir;
    // On Linux a directory can be opened for reading and fails only at the first read, so errors
    // from reading need their reason passed on as well.
    EXPECT_EQ(Texture::DecodeFile(dir.path(), &why), nullptr);
    EXPECT_NE(why.find("Is a directory"), std::string::npos) << why;
}

}  // namespace
