// A submission of a 100 MB package to the test reception server over TLS
// with a client certificate, against curl uploading the same bytes over TLS
// to the same server in the same run: once as the same divisions of the
// default block size, each its own POST over one kept-alive connection, as
// ours sends them, and once as one POST of the whole package.
#include "submission/efip/EFIPProtocol.h"
#include "submission/efiphttps/EFIPHttpsConnection.h"
#include "submission/ssl/SSLContext.h"

#include "BenchTiming.h"
#include "TestPki.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

// The package is 100,000,000 bytes, so the megabyte figures printed below are decimal and mb comes
// out at exactly 100.
constexpr size_t kPackageBytes = 100u * 1000u * 1000u;

// Runs a server program as a child process, learns its port from the first line it prints, and on
// destruction stops it with SIGTERM and reaps it.
struct Server {
    pid_t pid = -1;
    int port = 0;

    // args[0] goes to execv as it stands, so it must be a path rather than a name looked up on
    // PATH; returns false when the pipe fails or the first line is not "PORT n" with n above zero.
    bool Start(const std::vector<std::string>& args)
    {
        int fds[2];
        if (pipe(fds) != 0)
            return false;
        pid = fork();
        if (pid == 0) {
            // The child's standard output becomes the pipe's write end, so the port line it prints
            // reaches the parent's read loop.
            dup2(fds[1], 1);
            close(fds[0]);
            std::vector<char*> argv;
            for (const auto& a : args)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            // If execv fails the child exits at once, the parent reads end-of-file with an empty
            // line, and Start returns false.
            _exit(127);
        }
        // The parent drops its write end so that a child exiting without a newline ends the read
        // with end-of-file.
        close(fds[1]);
        std::string line;
        char c;
        // Reads one byte at a time and stops at the first newline, so nothing past the port line
        // is consumed.
        while (read(fds[0], &c, 1) == 1 && c != '\n')
            line += c;
        close(fds[0]);
        if (line.rfind("PORT ", 0) == 0)
            port = std::atoi(line.c_str() + 5);
        return port > 0;
    }
    ~Server()
    {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};

} // namespace

int main()
{
    char scratchTemplate[] = "/tmp/bench_efip.XXXXXX";
    if (!mkdtemp(scratchTemplate))
        return 1;
    const std::string dir = scratchTemplate;
    // Declared after dir, so the scratch folder is removed on every return from here on, the early
    // failure returns included.
    struct Cleanup {
        std::string dir;
        ~Cleanup() { std::filesystem::remove_all(dir); }
    } cleanup {dir};

    efipserver::TestPki pki;
    std::string error;
    if (!pki.Make(dir, error)) {
        std::fprintf(stderr, "cannot make the test certificates: %s\n", error.c_str());
        return 1;
    }
    const std::string package = dir + "/package.wasp";
    {
        // Fixed seed: every run writes the same pseudo-random bytes.
        std::mt19937 gen(1);
        std::string block(1 << 20, '\0');
        std::ofstream out(package, std::ios::binary);
        // Whole 1 MiB blocks until the last: 95 blocks make 99,614,720 bytes, and the 96th is cut
        // to the remaining 385,280.
        for (size_t done = 0; done < kPackageBytes; done += block.size()) {
            for (char& c : block)
                c = static_cast<char>(gen() & 0xFF);
            out.write(block.data(), static_cast<std::streamsize>(std::min(block.size(), kPackageBytes - done)));
        }
    }
    std::ofstream(dir + "/package.hdr") << "package header";
    std::ofstream(dir + "/receipt.xml") << "<receipt/>";

    Server server;
    if (!server.Start({E3_EFIP_SERVER, "--cert", pki.serverCert, "--key", pki.serverKey, "--ca", pki.caPem, "--receipt",
                       dir + "/receipt.xml"})) {
        std::fprintf(stderr, "the reception server did not start\n");
        return 1;
    }
    const std::string base = "https://localhost:" + std::to_string(server.port) + "/";

    // Both settings come before the timed runs, so setup is outside the measured time.
    efip::UseHttpsConnections();
    e3ssl::SetSSLCADir(pki.caDerFolder);
    int failures = 0;
    // Failures add up over all three runs of each side, so even a single failed run shows in the
    // exit status.
    const double ours = benchtiming::BestSeconds(3, [&] {
        efip::Te3_EFIPProtocol c(nullptr);
        c.SetServerURL(base);
        c.SetHeaderFile(dir + "/package.hdr");
        c.SetBlobFile(package);
        c.SetReceiptFile(dir + "/got-receipt.xml");
        c.SetSoftwareSecurity(true);
        c.SetSoftwareKeyFileName(pki.clientP12);
        c.SetSecurityPassword(pki.password);
        c.SetHidden(true);
        c.SetKeepAlive(true);
        c.SetHTTPVersion("1.1");
        c.Execute();
        failures += c.GetError() != 0;
    });
    const double peer = benchtiming::BestSeconds(3, [&] {
        // The empty Expect header stops curl waiting for a 100-continue reply before sending the
        // body, and -X POST turns the -T upload from PUT into POST.
        failures += efipserver::RunQuietly(
                        {"curl",        "-sS",     "-o",      "/dev/null",    "--fail",
                         "--cacert",    pki.caPem, "--cert",  pki.clientCert, "--key",
                         pki.clientKey, "-H",      "Expect:", "-H",           "Content-Type: application/octet-stream",
                         "-X",          "POST",    "-T",      package,        base + "sink"}) != 0;
    });
    // The same divisions as the same POSTs, one after the other over one
    // kept-alive connection: curl reads the list from a config file.
    const std::string divisions = dir + "/divisions";
    std::filesystem::create_directory(divisions);
    const std::string config = dir + "/divisions.curl";
    {
        std::ifstream in(package, std::ios::binary);
        std::ofstream list(config);
        std::string block(static_cast<size_t>(efip::kDefaultBlockSize), '\0');
        // Keeps going after a short final read because gcount is still above zero, so the last
        // piece holds only the leftover bytes.
        for (int n = 0; in.read(block.data(), static_cast<std::streamsize>(block.size())) || in.gcount() > 0; ++n) {
            const std::string piece = divisions + "/" + std::to_string(n);
            std::ofstream(piece, std::ios::binary).write(block.data(), in.gcount());
            // Each piece becomes a url, upload-file and output entry in curl's config, and one
            // curl process sends them all in order.
            list << "url = \"" << base << "sink\"\nupload-file = \"" << piece << "\"\noutput = \"/dev/null\"\n";
        }
    }
    const double peerDivisions = benchtiming::BestSeconds(3, [&] {
        failures +=
            efipserver::RunQuietly({"curl", "-sS", "--fail", "--cacert", pki.caPem, "--cert", pki.clientCert, "--key",
                                    pki.clientKey, "-H", "Expect:", "-H", "Content-Type: application/octet-stream",
                                    "-X", "POST", "--config", config}) != 0;
    });
    const double mb = double(kPackageBytes) / 1e6;
    std::printf("submission of a %.0f MB package over TLS (best of 3)\n", mb);
    std::printf("  ours (BlockSize %d, one POST per division): %8.3f s  %8.1f MB/s\n", efip::kDefaultBlockSize, ours,
                mb / ours);
    std::printf("  curl (the same divisions, one POST each)  : %8.3f s  %8.1f MB/s\n", peerDivisions,
                mb / peerDivisions);
    std::printf("  curl (one POST of the whole package)      : %8.3f s  %8.1f MB/s\n", peer, mb / peer);
    // Both sides move the same bytes, so dividing curl's time by ours gives our throughput over
    // curl's.
    std::printf("  ratio of throughputs (ours / curl, whole package): %.2f\n", peer / ours);
    benchtiming::Targets targets;
    // Passes when our throughput is at least 0.9 of curl's over the same divisions.
    targets.AtLeast("ratio of throughputs (ours / curl, same divisions)", peerDivisions / ours, 0.9);
    if (failures)
        std::printf("  %d runs failed\n", failures);
    // Any failed run makes the exit status 1, whatever the targets say.
    return failures ? 1 : targets.ExitStatus();
}
