/*
 * Runs a billow-backend server inside the test's process, on a temporary folder of its own.
 * Construction copies the example content, parses the fault rules and writes a certificate if one
 * is asked for, and only then starts the server, because all of these go into the config it starts
 * from. After that the methods forward to the running server: reads come from its store of
 * received records, while faults, offline state and remote configuration are changed on it in
 * place. A refused fault, configuration or reset becomes an exception with the reason text that
 * came back.
 */
#include "support/BackendFixture.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace BillowTest {
namespace fs = std::filesystem;

namespace {
// mkdtemp replaces the X's in place, so it needs a writable, null-terminated copy of the pattern;
// the name it fills in is the one returned.
std::string MakeFolder() {
    std::string pattern = (fs::temp_directory_path() / "billow-backend-XXXXXX").string();
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!::mkdtemp(buf.data())) throw std::runtime_error("cannot make a temporary folder");
    return buf.data();
}

// The certificate is passed as both issuer and subject because it signs itself. X509_add_ext
// stores a copy, so the extension is freed here on success and on failure; freeing null is
// allowed, which covers text that OpenSSL could not turn into an extension.
void AddExtension(X509* cert, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext || !X509_add_ext(cert, ext, -1)) {
        X509_EXTENSION_free(ext);
        throw std::runtime_error("cannot add a certificate extension");
    }
    X509_EXTENSION_free(ext);
}
}  // namespace

std::pair<std::string, std::string> BackendFixture::MakeSelfSignedCertificate(
    const std::string& folder) {
    // Owning pointers, so that a throw from any later step still frees the key and the
    // certificate.
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_EC_gen("P-256"), EVP_PKEY_free);
    std::unique_ptr<X509, decltype(&X509_free)> cert(X509_new(), X509_free);
    if (!key || !cert) throw std::runtime_error("cannot make a key");
    // The version field counts from zero: 2 means X.509 v3, the version that allows the extensions
    // added below.
    X509_set_version(cert.get(), 2);
    unsigned char serial[8];
    RAND_bytes(serial, sizeof serial);
    // Clearing the top bit (0xff becomes 0x7f) keeps the serial below 2^63, so its DER form needs
    // no leading zero byte.
    serial[0] &= 0x7f;
    BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get()));
    BN_free(bn);
    // Valid from an hour ago, so a slightly slow clock does not find it not yet valid, until 7 *
    // 24 * 3600 = 604800 s from now.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 7 * 24 * 3600);
    X509_set_pubkey(cert.get(), key.get());
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("billow-backend test"), -1,
                               -1, 0);
    // Issuer equal to subject marks it as self-signed. The name is copied, so its entry has to be
    // in place first.
    X509_set_issuer_name(cert.get(), name);
    // Its own trust anchor: a CA certificate, valid for the loopback names.
    AddExtension(cert.get(), NID_basic_constraints, "critical,CA:TRUE");
    // digitalSignature is for the TLS handshake, keyCertSign for the certificate's signature on
    // itself.
    AddExtension(cert.get(), NID_key_usage, "critical,digitalSignature,keyCertSign");
    AddExtension(cert.get(), NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    // Signing comes last because the signature covers every field and extension set above.
    if (!X509_sign(cert.get(), key.get(), EVP_sha256()))
        throw std::runtime_error("cannot sign the certificate");

    std::string certPath = folder + "/cert.pem";
    std::string keyPath = folder + "/key.pem";
    auto write = [](const std::string& path, auto writer) {
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) throw std::runtime_error("cannot write " + path);
        bool ok = writer(f);
        // fclose comes first in the expression so that it runs even after a failed write. Its
        // result counts too, since buffered bytes may fail only when they are flushed.
        ok = std::fclose(f) == 0 && ok;
        if (!ok) throw std::runtime_error("cannot write " + path);
    };
    write(certPath, [&](FILE* f) { return PEM_write_X509(f, cert.get()) == 1; });
    // No cipher and no passphrase: the key is stored unencrypted, so it can be loaded without a
    // prompt.
    write(keyPath, [&](FILE* f) {
        return PEM_write_PrivateKey(f, key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1;
    });
    return {certPath, keyPath};
}

BackendFixture::BackendFixture() : BackendFixture(Options{}) {}

BackendFixture::BackendFixture(Options options) {
    // Outside the try block, as there is nothing to remove if this fails.
    folder_ = MakeFolder();
    contentDir_ = folder_ + "/content";
    dataDir_ = folder_ + "/data";
    try {
        // Tests change the copy through WriteContent, so the shipped example stays as it is.
        fs::copy(BILLOW_BACKEND_EXAMPLE_DIR, contentDir_, fs::copy_options::recursive);
        Backend::BackendConfig config;
        config.contentDir = contentDir_;
        config.dataDir = dataDir_;
        config.maxBodyBytes = options.maxBodyBytes;
        config.threads = options.threads;
        config.keepAliveSeconds = options.keepAliveSeconds;
        for (const std::string& ruleText : options.faults) {
            std::string why;
            // A rule that does not parse stops construction before any server runs, and the
            // message names the rule.
            auto rule = Backend::FaultRule::Parse(ruleText, &why);
            if (!rule) throw std::invalid_argument(ruleText + ": " + why);
            config.faults.push_back(*rule);
        }
        if (options.tls) {
            auto [cert, key] = MakeSelfSignedCertificate(folder_);
            config.tlsCert = cert;
            config.tlsKey = key;
            // The certificate is its own authority, so the file the server presents is also the
            // one clients trust.
            caFile_ = cert;
        }
        std::string why;
        server_ = Backend::BackendServer::Start(config, &why);
        if (!server_) throw std::runtime_error("billow-backend did not start: " + why);
    } catch (...) {
        // The destructor does not run for an object whose constructor threw, so the folder is
        // removed here. The error_code form keeps a failed removal from replacing the original
        // exception.
        std::error_code ec;
        fs::remove_all(folder_, ec);
        throw;
    }
}

BackendFixture::~BackendFixture() {
    // The server goes before the folder it serves from and writes to. Removal again uses
    // error_code, because an exception leaving a destructor would end the test program.
    server_.reset();
    std::error_code ec;
    fs::remove_all(folder_, ec);
}

const std::string& BackendFixture::url() const {
    return server_->url();
}

// Plain concatenation: `path` must bring its own leading slash, as in "/remote-config".
std::string BackendFixture::url(std::string_view path) const {
    return server_->url() + std::string(path);
}

int BackendFixture::port() const {
    return server_->port();
}

void BackendFixture::WriteContent(const std::string& relativePath, const std::string& bytes) const {
    // `relativePath` must really be relative: joining an absolute path would discard contentDir_.
    fs::path path = fs::path(contentDir_) / relativePath;
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    // Flushed explicitly because the stream's destructor would hide a write error; a failed open
    // is caught by the same test.
    if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

std::vector<nlohmann::json> BackendFixture::Bodies(std::string_view kind) const {
    std::vector<nlohmann::json> out;
    // Parsing throws on a body that is not JSON, so such a record fails the test instead of being
    // skipped.
    for (auto& r : server_->received().Read(kind)) out.push_back(nlohmann::json::parse(r.body));
    return out;
}

std::vector<nlohmann::json> BackendFixture::Impressions() const {
    return Bodies(Backend::ReceivedStore::kImpressions);
}
std::vector<nlohmann::json> BackendFixture::AnalyticsEvents() const {
    return Bodies(Backend::ReceivedStore::kAnalytics);
}
std::vector<nlohmann::json> BackendFixture::Clicks() const {
    return Bodies(Backend::ReceivedStore::kClicks);
}
std::vector<nlohmann::json> BackendFixture::CrashReports() const {
    return Bodies(Backend::ReceivedStore::kCrashReports);
}

std::vector<Backend::ReceivedStore::Record> BackendFixture::Received(std::string_view kind) const {
    return server_->received().Read(kind);
}

std::vector<Backend::BackendServer::LoggedRequest> BackendFixture::Requests() const {
    return server_->Requests();
}

bool BackendFixture::WaitForReceived(std::string_view kind, size_t count,
                                     std::chrono::milliseconds limit) const {
    return server_->received().WaitForCount(kind, count, limit);
}

void BackendFixture::SetFault(const std::string& ruleText) {
    std::string why;
    auto rule = Backend::FaultRule::Parse(ruleText, &why);
    // Either step can refuse the rule, the parser or the server, and both report through the same
    // `why`.
    if (!rule || !server_->SetFault(*rule, &why))
        throw std::invalid_argument(ruleText + ": " + why);
}

void BackendFixture::ClearFaults() {
    server_->ClearFaults();
}

void BackendFixture::SetOffline(bool offline) {
    server_->SetOffline(offline);
}

// Only builds the document; it takes effect when passed to SetRemoteConfig. Every value is text,
// even the numbers and the flag.
nlohmann::json BackendFixture::FrequentAdverts() {
    return {{"interstitial_display_type", "interval"},
            {"interstitial_interval", "2"},
            {"banners_active", "true"},
            {"BannerRefreshTime", "20"},
            {"XpigBannerInterval", "2"},
            {"XpigInterstitialInterval", "3"}};
}

void BackendFixture::SetRemoteConfig(const nlohmann::json& document) {
    std::string why;
    if (!server_->SetRemoteConfig(document.dump(), &why)) throw std::invalid_argument(why);
}

void BackendFixture::Reset() {
    std::string why;
    if (!server_->Reset(&why)) throw std::runtime_error("cannot reset the backend: " + why);
}

}  // namespace BillowTest
