/*
 * Records fatal signals and handled errors as report files and posts the waiting files to the
 * server once collection is enabled. Install prepares what a signal handler cannot do for itself:
 * the folder path, the build id, a stack to run on and the context lines. Afterwards the setters
 * rebuild those lines under the mutex and publish them through an atomic index, while log lines go
 * into a ring of fixed slots; the handler reads both without locking. A crash file stays on disk
 * until SendPending runs in a later process, whereas a handled error can be sent at once.
 */
#include "platform/CrashReporter.h"

#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <ctime>
#include <exception>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "engine/core/Console.h"
#include "engine/core/ContentError.h"
#include "engine/core/EventLog.h"
#include "engine/data/AssetDatabase.h"
#include "engine/io/Application.h"
#include "engine/io/Paths.h"
#include "engine/io/WebRequest.h"
#include "platform/CrashReport.h"
#include "platform/NativeClassBuilder.h"
#include "platform/ServiceEndpoints.h"

namespace fs = std::filesystem;

namespace Platform {
namespace {

// [SECTION] what a signal handler may read: fixed buffers, published atomically

constexpr size_t kContextBytes = 32 * 1024;
// Includes the terminating zero, so a kept line has at most 255 bytes of text.
constexpr size_t kLogLineBytes = 256;
// A signal added here also needs its case in SignalName, or reports will carry an empty name.
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// A ready-made, zero-terminated copy of the folder path, because the handler must not build
// strings.
char gFolder[2048];
// Two copies of the context lines: the handler reads the one gCurrentContext names while
// PublishContext fills the other.
char gContext[2][kContextBytes];
size_t gContextLength[2];
std::atomic<int> gCurrentContext{0};
char gLog[CrashReporter::kLogLines][kLogLineBytes];
// Counts the lines ever kept, not those now in the ring. Line i lies in slot i % kLogLines.
std::atomic<uint64_t> gLogCount{0};
// Until the answer is known, reports are still written to disk but not sent.
std::atomic<int> gCollection{-1};  // -1 not said, 0 disabled, 1 enabled
// Set by the first signal and not cleared by the handler, so one process writes at most one crash
// report.
std::atomic<bool> gInHandler{false};
// When the normal stack has overflowed, a handler running on it would fault again at once.
char gAltStack[64 * 1024];

// [SECTION] the rest, main thread

struct State {
    std::mutex mutex;
    bool installed = false;
    std::map<std::string, std::string> keys;  // name -> "type\tvalue"
    std::string userId;
    std::string buildId;
    Engine::Connection logListener;
    // Requests under way. SendPending does nothing while this is above zero, so a file is not
    // posted a second time before its first answer.
    int sending = 0;
};
State& S() {
    static State s;
    return s;
}

// Searches the note segments of the executable in memory and returns the id as lower-case hex, two
// characters a byte (0x3f gives "3f"). The result is empty when the program was linked without a
// build id.
std::string ReadBuildId() {
    std::string id;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* out) -> int {
            // The first object is the executable itself.
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                const ElfW(Phdr)& ph = info->dlpi_phdr[i];
                if (ph.p_type != PT_NOTE) continue;
                auto* p = reinterpret_cast<const char*>(info->dlpi_addr + ph.p_vaddr);
                const char* end = p + ph.p_memsz;
                // The walk ends once no whole note header fits before the end of the segment.
                while (p + sizeof(ElfW(Nhdr)) <= end) {
                    auto* n = reinterpret_cast<const ElfW(Nhdr)*>(p);
                    const char* name = p + sizeof(ElfW(Nhdr));
                    // Names and descriptions are padded to multiples of 4: a name of 4 bytes takes
                    // 4, one of 5 takes 8.
                    const char* desc = name + ((n->n_namesz + 3) & ~3u);
                    // The name size of 4 counts the zero after "GNU", and memcmp compares that
                    // too.
                    if (n->n_type == NT_GNU_BUILD_ID && n->n_namesz == 4 &&
                        std::memcmp(name, "GNU", 4) == 0 && desc + n->n_descsz <= end) {
                        static const char* hex = "0123456789abcdef";
                        auto* s = static_cast<std::string*>(out);
                        for (unsigned k = 0; k < n->n_descsz; ++k) {
                            auto b = static_cast<unsigned char>(desc[k]);
                            *s += hex[b >> 4];
                            *s += hex[b & 15];
                        }
                        return 1;
                    }
                    p = desc + ((n->n_descsz + 3) & ~3u);
                }
            }
            // Any result but zero stops the iteration, so libraries loaded after the executable
            // are not searched even when it has no id.
            return 1;
        },
        &id);
    return id;
}

// Rebuilds the lines every report carries and publishes them for the handler.
void PublishContext() {
    // The caller must hold the mutex: this reads the shared keys and ids, and two calls at once
    // would write the same spare buffer.
    std::string text = "build " + S().buildId + "\nversion " +
                       CrashReport::OneLine(Engine::Application::version()) + "\n";
    if (!S().userId.empty()) text += "user " + S().userId + "\n";
    for (const auto& [name, typed] : S().keys) {
        std::string line = "key " + name + "\t" + typed + "\n";
        // A key line that no longer fits is left out whole, and a shorter one after it may still
        // go in. Cutting a line in the middle would spoil the line that follows.
        if (text.size() + line.size() < kContextBytes) text += line;
    }
    // Fills the copy not in use, so with index 0 current the new text goes into 1. The index is
    // switched last, after text and length are in place, so a crash in between still finds the
    // older lines intact.
    int next = 1 - gCurrentContext.load();
    std::memcpy(gContext[next], text.data(), text.size());
    gContextLength[next] = text.size();
    gCurrentContext.store(next);
}

// A path longer than the buffer is cut to 2047 bytes so that the terminating zero always fits.
void SetFolder() {
    std::string folder =
        (fs::path(Engine::Paths::persistentDataPath()) / CrashReporter::kFolderName).string();
    size_t n = std::min(folder.size(), sizeof gFolder - 1);
    std::memcpy(gFolder, folder.data(), n);
    gFolder[n] = '\0';
}

// Keeps one line in the ring, where it replaces the oldest once the ring is full. Both the console
// listener and LogMessage end up here.
void KeepLogLine(std::string_view line) {
    std::string text = CrashReport::OneLine(line).substr(0, kLogLineBytes - 1);
    // Lines are logged on any thread: two at once must not copy into one slot. (The handler
    // reads without the lock; it cannot take one.)
    static std::mutex writers;
    std::lock_guard lock(writers);
    uint64_t slot = gLogCount.load() % CrashReporter::kLogLines;
    std::memcpy(gLog[slot], text.c_str(), text.size() + 1);
    // Raised after the copy, so a reader does not count a slot before its text is there.
    gLogCount.fetch_add(1);
}

// [SECTION] the handler: write(2), no allocation

void Put(int fd, const char* s, size_t n) {
    // write may take fewer bytes than offered, so the loop goes on with the rest. On an error it
    // gives up quietly, as a handler has nobody to tell.
    while (n > 0) {
        ssize_t w = ::write(fd, s, n);
        if (w <= 0) return;
        s += w;
        n -= static_cast<size_t>(w);
    }
}
void Put(int fd, const char* s) {
    Put(fd, s, std::strlen(s));
}
// Decimal digits of `v` into `out` (at least 21 bytes); returns the length.
size_t Digits(uint64_t v, char* out) {
    // The digits come out lowest first and are then reversed: 405 gives '5', '0', '4' and is
    // copied as "405". The do loop makes 0 come out as "0". The largest value has 20 digits, which
    // with the zero makes the 21 bytes asked for.
    char tmp[24];
    size_t n = 0;
    do {
        tmp[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v);
    for (size_t i = 0; i < n; ++i) out[i] = tmp[n - 1 - i];
    out[n] = '\0';
    return n;
}

// Returns literals, so the handler needs no memory for them.
const char* SignalName(int sig) {
    switch (sig) {
        case SIGSEGV:
            return "SIGSEGV";
        case SIGBUS:
            return "SIGBUS";
        case SIGFPE:
            return "SIGFPE";
        case SIGILL:
            return "SIGILL";
        case SIGABRT:
            return "SIGABRT";
    }
    return "";
}

// Runs inside the signal handler: no allocation, no locks and no streams, just fixed buffers and
// system calls. Keep it that way, since the crash may have happened inside malloc or with a lock
// held.
void WriteCrash(int sig) {
    // The addition is at most 7 for "/crash-", 20 + 1 + 20 for the time, dash and process id, and
    // 5 for ".txt" with its zero: 53 of the 64 spare bytes.
    char path[sizeof gFolder + 64];
    char num[24];
    size_t len = std::strlen(gFolder);
    std::memcpy(path, gFolder, len);
    std::memcpy(path + len, "/crash-", 7);
    len += 7;
    len += Digits(static_cast<uint64_t>(::time(nullptr)), path + len);
    path[len++] = '-';
    len += Digits(static_cast<uint64_t>(::getpid()), path + len);
    std::memcpy(path + len, ".txt", 5);
    // O_EXCL makes the open fail when the name is already taken, so an earlier report is not
    // overwritten. The mode lets only the owner read it.
    int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return;
    Put(fd, CrashReport::kHeader);
    Put(fd, "\nkind crash\nsignal ");
    // The arguments are evaluated before the call, so Digits has filled num by the time Put reads
    // it. Signal 11 gives "11" and length 2.
    Put(fd, num, Digits(static_cast<uint64_t>(sig), num));
    Put(fd, " ");
    Put(fd, SignalName(sig));
    Put(fd, "\ntime ");
    Put(fd, num, Digits(static_cast<uint64_t>(::time(nullptr)), num));
    Put(fd, "\n");
    int c = gCurrentContext.load();
    // The published lines end with their own line break, so the first frame starts on a new line.
    Put(fd, gContext[c], gContextLength[c]);
    void* frames[64];
    int count = ::backtrace(frames, 64);
    // The first frames are this handler and the signal trampoline.
    for (int i = 2; i < count; ++i) {
        // backtrace_symbols_fd writes straight to the file without allocating and adds the line
        // break itself. Frames are passed one at a time so that each gets its field name in front.
        Put(fd, "frame ");
        ::backtrace_symbols_fd(&frames[i], 1, fd);
    }
    uint64_t logged = gLogCount.load();
    // Starts at the oldest line still in the ring: with fewer than kLogLines lines logged that is
    // 0, afterwards the count less the size of the ring.
    uint64_t first = logged > CrashReporter::kLogLines ? logged - CrashReporter::kLogLines : 0;
    for (uint64_t i = first; i < logged; ++i) {
        Put(fd, "log ");
        const char* line = gLog[i % CrashReporter::kLogLines];
        // Another thread may be writing this slot, as the handler takes no lock. The bound keeps
        // the read inside the slot even if the terminating zero is not there.
        Put(fd, line, strnlen(line, kLogLineBytes - 1));
        Put(fd, "\n");
    }
    // Written last, so that its presence tells the reader nothing was cut short.
    Put(fd, "end\n");
    ::fsync(fd);
    ::close(fd);
}

// An unanswered collection (-1) writes the report too; only a clear no (0) prevents it. The signal
// is blocked while its own handler runs, so the one raised at the end takes effect on return, with
// the default action restored.
void OnSignal(int sig, siginfo_t*, void*) {
    // A fault while writing (or in another thread at the same time) is not reported again.
    if (!gInHandler.exchange(true) && gCollection.load() != 0) WriteCrash(sig);
    // The signal ends the process as it would have without us.
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

// [SECTION] sending

void SendFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::vector<std::string> problems;
    auto report = CrashReport::Parse(text.str(), &problems);
    std::error_code ec;
    // A file that cannot be read as a report is deleted, or it would come up again at every
    // sending.
    if (!report) {
        Engine::Console::LogWarning("Crash reports: " + file.filename().string() +
                                    " is not a crash report; removed");
        fs::remove(file, ec);
        return;
    }
    (*report)["file"] = file.filename().string();
    std::string url = ServiceEndpoints::Get(ServiceEndpoint::CrashReports);
    auto request = Engine::WebRequest::Post(
        url, report->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    request->SetTimeout(30);
    // Counted before Send, so that the completion cannot lower the count first.
    ++S().sending;
    // Captures the path by value, because the answer comes after this function has returned.
    request->Completed.Add([file](Engine::WebRequest& r) {
        --S().sending;
        long code = r.responseCode();
        bool taken = r.result() == Engine::WebRequestResult::Success && code >= 200 && code < 300;
        // A refusal is final and the file goes. 408 (time-out) and 429 (too many requests) are
        // passing troubles, so those files stay for a later try, as they do after a 5xx status or
        // a failed connection.
        bool refused = code >= 400 && code < 500 && code != 408 && code != 429;
        std::error_code ec;
        if (taken || refused) fs::remove(file, ec);
        if (refused)
            Engine::Console::LogError("Crash reports: the server refused " +
                                      file.filename().string() + " (status " +
                                      std::to_string(code) + "); removed");
        Engine::EventLog::Write(
            "crash_report_sent",
            {{"file", file.filename().string()}, {"status", code}, {"taken", taken}});
    });
    request->Send();
}

}  // namespace

// [SECTION] installing

void CrashReporter::Install() {
    std::lock_guard lock(S().mutex);
    // Done on a repeated call too, so the folder follows a changed data path; the steps after the
    // installed check run once.
    SetFolder();
    std::error_code ec;
    fs::create_directories(gFolder, ec);
    if (S().installed) return;
    S().installed = true;
    // Must come before PublishContext, which copies the id into the context lines.
    S().buildId = ReadBuildId();
    PublishContext();
    // backtrace loads its unwinder on first use, which allocates: not in a handler.
    void* warm[1];
    ::backtrace(warm, 1);
    // Registered before the handlers that ask for it with SA_ONSTACK. An alternate stack belongs
    // to the thread that registers it, here the one calling Install.
    stack_t alt{};
    alt.ss_sp = gAltStack;
    alt.ss_size = sizeof gAltStack;
    ::sigaltstack(&alt, nullptr);
    struct sigaction sa {};
    sa.sa_sigaction = OnSignal;
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&sa.sa_mask);
    for (int sig : kSignals) ::sigaction(sig, &sa, nullptr);
    S().logListener = Engine::Console::AddListener(
        [](Engine::LogLevel, std::string_view line) { KeepLogLine(line); });
}

bool CrashReporter::installed() {
    std::lock_guard lock(S().mutex);
    return S().installed;
}

// Worked out anew at each call from the current data path, whereas the handler uses the copy
// SetFolder made.
std::string CrashReporter::Folder() {
    return (fs::path(Engine::Paths::persistentDataPath()) / kFolderName).string();
}

// Works before Install as well, by reading the id on demand. When the executable has none, the
// string stays empty and each call searches again.
const std::string& CrashReporter::BuildId() {
    std::lock_guard lock(S().mutex);
    if (S().buildId.empty()) S().buildId = ReadBuildId();
    return S().buildId;
}

// [SECTION] the native calls

namespace {
// The shared end of the SetCustomKey overloads: it cleans the name, stores the value with its type
// letter and republishes the context, so a crash right afterwards already carries the key.
void SetKey(const std::string& key, char type, const std::string& value) {
    std::string name = CrashReport::OneLine(key);
    for (char& c : name)
        if (c == '\t') c = ' ';
    // The report reader rejects a key without a name.
    if (name.empty()) return;
    std::lock_guard lock(S().mutex);
    // As many keys as the real service keeps; a new one past that is dropped.
    if (S().keys.size() >= 64 && !S().keys.count(name)) return;
    // Stored as in the file, for example "i\t5", so PublishContext only has to put the name in
    // front.
    S().keys[name] = std::string(1, type) + "\t" + CrashReport::OneLine(value).substr(0, 1024);
    PublishContext();
}
}  // namespace

void CrashReporter::SetCustomKey(const std::string& key, const std::string& value) {
    SetKey(key, 's', value);
}
void CrashReporter::SetCustomKey(const std::string& key, int64_t value) {
    SetKey(key, 'i', std::to_string(value));
}
void CrashReporter::SetCustomKey(const std::string& key, double value) {
    // The JSON form keeps enough digits to read back the same value and does not depend on the
    // locale, so the decimal sign is a point.
    SetKey(key, 'f', nlohmann::json(value).dump());
}
void CrashReporter::SetCustomKey(const std::string& key, bool value) {
    SetKey(key, 'b', value ? "true" : "false");
}

void CrashReporter::LogMessage(const std::string& message) {
    KeepLogLine(message);
}

// An empty identifier takes the user line out of later reports.
void CrashReporter::SetUserId(const std::string& identifier) {
    std::lock_guard lock(S().mutex);
    S().userId = CrashReport::OneLine(identifier).substr(0, 1024);
    PublishContext();
}

// Writes a handled error as a file of its own, in the same format as a crash, and sends it at once
// if collection is enabled. With collection unanswered the file waits on disk.
void CrashReporter::LogException(const std::string& description) {
    if (gCollection.load() == 0) return;
    nlohmann::json report;
    {
        // Holding the lock keeps PublishContext from refilling this buffer while it is being read.
        std::lock_guard lock(S().mutex);
        int c = gCurrentContext.load();
        // The context lines are in the file form already: read them as a report's.
        std::string text =
            std::string(CrashReport::kHeader) + "\n" + std::string(gContext[c], gContextLength[c]);
        // The text begins with the header, so Parse always returns a report here and can be
        // dereferenced.
        report = *CrashReport::Parse(text);
    }
    report["kind"] = "exception";
    report["exception"] = description;
    report["time"] = static_cast<int64_t>(::time(nullptr));
    uint64_t logged = gLogCount.load();
    for (uint64_t i = logged > kLogLines ? logged - kLogLines : 0; i < logged; ++i)
        report["log"].push_back(std::string(gLog[i % kLogLines]));
    // Tells apart errors logged by one process within the same second, whose time and process id
    // are equal.
    static std::atomic<int> sequence{0};
    fs::path file = fs::path(Folder()) /
                    ("exception-" + std::to_string(::time(nullptr)) + "-" +
                     std::to_string(::getpid()) + "-" + std::to_string(sequence++) + ".txt");
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    // A full disk or a missing folder must not turn an error already handled into a new one for
    // the caller, so it ends as a warning.
    try {
        Engine::AssetDatabase::WriteTextAtomically(file.string(), CrashReport::Format(report));
    } catch (const Engine::ContentError& e) {
        Engine::Console::LogWarning(std::string("Crash reports: cannot keep a handled error: ") +
                                    e.what());
    }
    if (gCollection.load() == 1) SendPending();
}

// Yes sends what is waiting, including reports written before the answer; no deletes everything in
// the folder.
void CrashReporter::SetCollectionEnabled(bool enabled) {
    gCollection.store(enabled ? 1 : 0);
    Engine::EventLog::Write("crash_reporting_collection", {{"enabled", enabled}});
    if (enabled) {
        SendPending();
        return;
    }
    std::error_code ec;
    // With the error code passed in, a missing folder gives an empty loop instead of an exception.
    for (const auto& entry : fs::directory_iterator(Folder(), ec)) fs::remove(entry.path(), ec);
}

// Does nothing unless collection is enabled and the previous batch has been answered. A file
// written while a batch is under way waits for a later call.
void CrashReporter::SendPending() {
    if (gCollection.load() != 1 || S().sending > 0) return;
    std::error_code ec;
    std::vector<fs::path> files;
    // The list is complete before the first file is sent, because SendFile may delete from the
    // folder being walked.
    for (const auto& entry : fs::directory_iterator(Folder(), ec))
        if (entry.is_regular_file(ec) && entry.path().extension() == ".txt")
            files.push_back(entry.path());
    // By name, crashes come before exceptions, and within each kind the time in the name puts the
    // older first.
    std::sort(files.begin(), files.end());
    for (const fs::path& f : files) SendFile(f);
}

// With the handler installed, the signal writes a report and then ends the process. The abort is
// reached only if the signal did not end it.
void CrashReporter::CrashTest() {
    Engine::Console::Log("Crash reports: crashing on purpose (crash test)");
    ::raise(SIGSEGV);
    std::abort();
}

// Clears the recorded data but leaves the handlers, the console listener and the build id in
// place. SetFolder runs again because a test may have changed the data path.
void CrashReporter::ResetForTesting() {
    std::lock_guard lock(S().mutex);
    S().keys.clear();
    S().userId.clear();
    S().sending = 0;
    SetFolder();
    PublishContext();
    gCollection.store(-1);
    // Enough to empty the ring: readers go by the count, so the old text in the slots is no longer
    // reached.
    gLogCount.store(0);
    gInHandler.store(false);
}

namespace {
// Initialising this constant registers the class while static objects are set up. setCustomKey
// unpacks its arguments by hand because the type of the value picks the overload and so the type
// letter in the report; the methods with a single signature are passed directly.
const bool registered =
    NativeClassBuilder<>(CrashReporter::kClassName)
        .StaticMethod("setCustomKey",
                      [](const NativeArgs& args) -> NativeResult {
                          if (args.size() != 2 || !std::holds_alternative<std::string>(args[0]))
                              return NativeResult::Fail(NativeError::BadArguments,
                                                        "setCustomKey(key, value)");
                          const std::string& key = std::get<std::string>(args[0]);
                          const NativeValue& v = args[1];
                          if (auto* s = std::get_if<std::string>(&v))
                              CrashReporter::SetCustomKey(key, *s);
                          else if (auto* b = std::get_if<bool>(&v))
                              CrashReporter::SetCustomKey(key, *b);
                          else if (auto* i = std::get_if<int64_t>(&v))
                              CrashReporter::SetCustomKey(key, *i);
                          else if (auto* d = std::get_if<double>(&v))
                              CrashReporter::SetCustomKey(key, *d);
                          else
                              return NativeResult::Fail(NativeError::BadArguments,
                                                        "the value must be text, a number or a "
                                                        "boolean");
                          return NativeResult::Ok();
                      })
        .StaticMethod("logMessage", &CrashReporter::LogMessage)
        .StaticMethod("setUserId", &CrashReporter::SetUserId)
        .StaticMethod("logException", &CrashReporter::LogException)
        .StaticMethod("setCrashlyticsCollectionEnabled", &CrashReporter::SetCollectionEnabled)
        .StaticMethod("crashTest", [] { CrashReporter::CrashTest(); })
        .Register();
}  // namespace

}  // namespace Platform
