// billow-backend: the publisher's servers on loopback, for development and tests.
//
//     billow-backend --port 8480 --data /tmp/billow-backend
//
// Prints "listening on URL" once it accepts connections and serves until SIGINT or SIGTERM.

#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "tools/backend/BackendServer.h"

namespace {
// Falls through three choices, treating a variable that is set but empty as unset: with
// XDG_DATA_HOME="" and HOME=/home/u the result is /home/u/.local/share/billow-backend. The last
// resort is a relative path, so it depends on the working folder.
std::string DefaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return std::string(xdg) + "/billow-backend";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.local/share/billow-backend";
    return "billow-backend-data";
}
}  // namespace

int main(int argc, char** argv) {
    Backend::BackendConfig config;
    config.port = 8480;
    config.contentDir = BILLOW_BACKEND_EXAMPLE_DIR;
    config.dataDir = DefaultDataDir();
    // The options for both folders write into these strings, which are copied back into config
    // after parsing. They need their defaults now, because capture_default_str records the value
    // held when it is called.
    std::string contentDir = config.contentDir.string();
    std::string dataDir = config.dataDir.string();
    std::vector<std::string> tls;
    std::vector<std::string> faults;

    CLI::App cli{
        "billow-backend: remote configuration, waterfalls, creatives, click tracking, "
        "assets, impressions and analytics on one local server"};
    cli.add_option("--port", config.port, "Port to listen on; 0 picks a free one (printed)")
        ->check(CLI::Range(0, 65535))
        ->capture_default_str();
    cli.add_option("--bind", config.bind, "Address to listen on")->capture_default_str();
    cli.add_option("--data", dataDir, "Folder where what arrives is kept (SQLite)")
        ->capture_default_str();
    cli.add_option("--content", contentDir, "Folder of JSON and media files to serve")
        ->capture_default_str();
    // expected(2) refuses a certificate without a key, so after a successful parse tls holds
    // either nothing or one pair.
    cli.add_option("--tls", tls, "Serve HTTPS with this PEM certificate and key")
        ->expected(2)
        ->type_name("CERT KEY");
    cli.add_option("--max-body", config.maxBodyBytes, "Largest request body in bytes (413 above)")
        ->check(CLI::Range(size_t{1}, size_t{1} << 30))
        ->capture_default_str();
    cli.add_option("--threads", config.threads, "Worker threads (clients served at once)")
        ->check(CLI::Range(size_t{1}, size_t{4096}))
        ->capture_default_str();
    cli.add_option("--fault", faults,
                   "Inject a fault: ROUTE:key=value[,key=value...] (repeatable; see README)");
    cli.add_flag("--log-requests", config.logRequests, "Print one line per request on stderr");
    try {
        cli.parse(argc, argv);
        // Rules are parsed inside the try so that a bad one leaves the same way as a bad option:
        // ValidationError is a ParseError.
        for (const std::string& ruleText : faults) {
            std::string why;
            auto rule = Backend::FaultRule::Parse(ruleText, &why);
            if (!rule) throw CLI::ValidationError("--fault", ruleText + ": " + why);
            config.faults.push_back(*rule);
        }
    } catch (const CLI::ParseError& e) {
        // --help arrives here too, as a ParseError for which exit() prints the help and returns 0;
        // real errors give a nonzero code.
        return cli.exit(e);
    }
    config.contentDir = contentDir;
    config.dataDir = dataDir;
    if (tls.size() == 2) {
        config.tlsCert = tls[0];
        config.tlsKey = tls[1];
    }

    // Signals are taken by sigwait below, so block them before any thread starts.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // New threads inherit this mask. A thread started earlier could still take SIGINT with its
    // default action and end the process without Stop().
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // A client that goes away mid-answer must not end the server.
    signal(SIGPIPE, SIG_IGN);

    std::string error;
    auto server = Backend::BackendServer::Start(config, &error);
    if (!server) {
        std::fprintf(stderr, "billow-backend: error: %s\n", error.c_str());
        return 1;
    }
    std::printf("billow-backend listening on %s (content %s, data %s)\n", server->url().c_str(),
                config.contentDir.c_str(), config.dataDir.c_str());
    // Stdout to a pipe or file is fully buffered, so without the flush a script waiting for this
    // line would see nothing.
    std::fflush(stdout);
    int sig = 0;
    // A blocked signal stays pending, so one that arrived during Start is picked up here at once.
    // Stop() then runs as ordinary code, free of the limits on signal handlers.
    sigwait(&stopSignals, &sig);
    server->Stop();
    return 0;
}
