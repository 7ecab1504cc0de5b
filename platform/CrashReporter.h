#pragma once
// The crash-reporting SDK on the desktop, behind the native class
// "com.tessaro.sdk.firebase.FCrashlytics" ("setCustomKey", "logMessage", "setUserId",
// "logException", "setCrashlyticsCollectionEnabled", "crashTest").
//
// Install puts handlers on the fatal signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT; a
// std::terminate ends in SIGABRT) on an alternate stack, so a stack overflow is caught too.
// A handler writes a report (CrashReport: signal, stack, build id, version, custom keys, user
// id, the last kLogLines log lines) into "crash-reports/" of the persistent data folder with
// write(2) only, then lets the signal end the process as it would have. A handled error
// ("logException") is written as a report of its own at once.
//
// Reports wait in the folder until collection is enabled ("setCrashlyticsCollectionEnabled"
// true, which the facade does once the analytics consent is granted): then each is posted to
// the backend's /crash-reports (ServiceEndpoints CrashReports) and removed once a 2xx came
// back (a 4xx other than 408 and 429 removes it too, with an error: it can never be taken).
// With collection disabled nothing new is written and waiting reports are deleted: the user
// said no. Until either is said, reports are written and wait.
//
// Main thread, except the handlers.

#include <string>

namespace Platform {

class CrashReporter {
public:
    static constexpr const char* kClassName = "com.tessaro.sdk.firebase.FCrashlytics";
    static constexpr const char* kFolderName = "crash-reports";
    static constexpr int kLogLines = 32;

    // Once per process, after the persistent data folder is known. Also keeps the last log
    // lines (a console listener).
    static void Install();
    static bool installed();

    static void SetCustomKey(const std::string& key, const std::string& value);
    static void SetCustomKey(const std::string& key, int64_t value);
    static void SetCustomKey(const std::string& key, double value);
    static void SetCustomKey(const std::string& key, bool value);
    static void LogMessage(const std::string& message);
    static void SetUserId(const std::string& identifier);
    // Writes a report of kind "exception" now (sent like the others).
    static void LogException(const std::string& description);
    static void SetCollectionEnabled(bool enabled);
    // Crashes the process with SIGSEGV (to try the reporting out).
    [[noreturn]] static void CrashTest();

    // The folder reports are written to; the build id of this executable (hex, or empty).
    static std::string Folder();
    static const std::string& BuildId();
    // Posts the waiting reports (collection must be enabled); for tests after writing one.
    static void SendPending();
    static void ResetForTesting();
};

}  // namespace Platform
