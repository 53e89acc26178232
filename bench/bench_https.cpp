// Reading over HTTPS from `openssl s_server -WWW` on loopback with our HTTPS
// client (the submission's transport: non-blocking socket, TLS session, HTTP
// client, driven by the polling loop) against curl fetching the same files
// from the same server in the same run: one file of 100 MB, and 100 files of
// 1 MB, each on its own connection as the server closes after every reply.
// curl writes to /dev/null; our client keeps each reply body in memory.
// Prints both throughputs and our share of curl's.
#include "BenchTiming.h"

#include "submission/ssl/HttpSCli.h"
#include "submission/ssl/SSLContext.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

// Writes a 100 MiB file and a 1 MiB file into a new temporary folder, makes a throwaway key and
// certificate with openssl req, and starts openssl s_server in that folder on a free loopback
// port. It then polls until the server accepts connections. Each workload is timed as the best of
// three runs, first with OurFetch and then with curl spawned through posix_spawnp; environ passes
// this process's environment to every child. The server is stopped and the folder removed before
// the byte counts are checked, so a failed run also cleans up.
extern char** environ;

namespace {

// 100 << 20 is 104,857,600 bytes.
constexpr size_t kBytes = 100u << 20;

// The argv pointers point into args, which must outlive the spawn. The child optionally changes
// into folder and sends its output and errors to /dev/null. Returns -1 when the spawn fails.
pid_t Spawn(const std::vector<std::string>& args, const std::string& folder, bool quiet)
{
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!folder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    if (quiet) {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    pid_t pid = -1;
    // posix_spawnp looks argv[0] up on PATH.
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Returns the child's exit code, or -1 if the spawn or the wait failed or the child did not exit
// normally.
int RunToEnd(const std::vector<std::string>& args)
{
    const pid_t pid = Spawn(args, "", true);
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) < 0)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Binding to port 0 lets the kernel pick a free loopback port, which is read back and released for
// the server to take.
int FreePort()
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    close(fd);
    return ntohs(addr.sin_port);
}

// A completed connect means the server is accepting; each probe closes its connection at once.
bool Listening(int port)
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    close(fd);
    return ok;
}

// The callback ends the wait and keeps the body size; an error yields 0 bytes, which main's size
// check reports.
size_t OurFetch(const std::string& url)
{
    e3ssl::THttpSCli client;
    bool done = false;
    size_t got = 0;
    client.OnRequestDone = [&](e3net::THttpCli& c, e3net::THttpRequest, int error) {
        done = true;
        got = error == 0 ? c.RcvdStream.size() : 0;
    };
    client.URL = url;
    client.GetASync();
    // The submission loop's turn: wait for the sockets up to 10 ms.
    while (!done)
        e3net::WSocketProcessMessages(10);
    return got;
}

} // namespace

int main()
{
    char folderTemplate[] = "/tmp/bench_https.XXXXXX";
    if (!mkdtemp(folderTemplate))
        return 1;
    const std::string folder = folderTemplate;
    {
        std::ofstream big(folder + "/big.bin", std::ios::binary);
        std::string block(1 << 20, '\0');
        // Byte i is i * 131 + 7 cut to a char, e.g. byte 1 is 138.
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = static_cast<char>(i * 131 + 7);
        // kBytes / block.size() is 100 blocks of 1 MiB.
        for (size_t i = 0; i < kBytes / block.size(); ++i)
            big << block;
        std::ofstream(folder + "/one.bin", std::ios::binary) << block;
    }
    // -nodes leaves the key unencrypted, so the server reads it without a passphrase.
    if (RunToEnd({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes",
                  "-keyout", folder + "/key.pem", "-out", folder + "/cert.pem", "-subj", "/CN=localhost", "-days",
                  "1"}) != 0)
        return 1;
    const int port = FreePort();
    // Started in folder, so -WWW serves big.bin and one.bin by their names.
    const pid_t server = Spawn({"openssl", "s_server", "-accept", "127.0.0.1:" + std::to_string(port), "-cert",
                                folder + "/cert.pem", "-key", folder + "/key.pem", "-WWW", "-quiet"},
                               folder, true);
    // Up to 300 probes 20 ms apart, about 6 s; a server that never listens shows up later as a
    // byte mismatch.
    for (int i = 0; i < 300 && !Listening(port); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));

    e3ssl::InitSSLContext("SSLv23");
    e3ssl::SetSSLVerify(false); // a throwaway certificate; both sides skip the check
    const std::string url = "https://127.0.0.1:" + std::to_string(port) + "/big.bin";

    size_t ourBytes = 0;
    const double ours = benchtiming::BestSeconds(3, [&] { ourBytes = OurFetch(url); });
    const double curl = benchtiming::BestSeconds(3, [&] {
        RunToEnd({"curl", "-k", "-s", "-o", "/dev/null", "--http1.0", url});
    });

    const std::string smallUrl = "https://127.0.0.1:" + std::to_string(port) + "/one.bin";
    constexpr int kFiles = 100;
    size_t ourSmallBytes = 0;
    const double oursSmall = benchtiming::BestSeconds(3, [&] {
        ourSmallBytes = 0;
        for (int i = 0; i < kFiles; ++i)
            ourSmallBytes += OurFetch(smallUrl);
    });
    std::vector<std::string> curlArgs = {"curl", "-k", "-s", "--http1.0"};
    for (int i = 0; i < kFiles; ++i)
        curlArgs.insert(curlArgs.end(), {"-o", "/dev/null", smallUrl});
    const double curlSmall = benchtiming::BestSeconds(3, [&] { RunToEnd(curlArgs); });

    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
    std::filesystem::remove_all(folder);
    // The small run must total 100 × 1,048,576 bytes.
    if (ourBytes != kBytes || ourSmallBytes != kFiles * (size_t(1) << 20)) {
        std::printf("our client fetched %zu bytes of %zu\n", ourBytes, kBytes);
        return 1;
    }
    const double mb = double(kBytes) / (1 << 20);
    std::printf("HTTPS fetch of %.0f MB from openssl s_server, best of 3\n", mb);
    std::printf("  THttpSCli: %8.1f MB/s (%.3f s)\n", mb / ours, ours);
    std::printf("  curl:      %8.1f MB/s (%.3f s)\n", mb / curl, curl);
    benchtiming::Targets targets;
    // Both moved the same bytes, so curl / ours is our throughput as a share of curl's: curl 0.5 s
    // against ours 0.6 s gives 0.83, meeting 0.8.
    targets.AtLeast("HTTPS fetch of 100 MB, throughput ratio (ours / curl)", curl / ours, 0.8);
    std::printf("HTTPS fetch of %d files of 1 MB, one connection each, best of 3\n", kFiles);
    // Each file is 1 MB, so files per second equals MB/s.
    std::printf("  THttpSCli: %8.1f MB/s (%.3f s)\n", kFiles / oursSmall, oursSmall);
    std::printf("  curl:      %8.1f MB/s (%.3f s)\n", kFiles / curlSmall, curlSmall);
    // Printed only; no target checks the small-file ratio.
    std::printf("  ratio (ours / curl): %.2f\n", curlSmall / oursSmall);
    return targets.ExitStatus();
}
