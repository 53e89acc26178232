#pragma once
// A print server (cupsd) of the test's own in its scratch folder, listening on
// a local socket there; while it lives, the process's print requests go to it.
// The caller skips when it cannot run here (Ready, Why). It runs its helpers
// as the lp user, which only root can arrange.
#include "support/ChildProcess.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cups/cups.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace e3test {

class PrivatePrintServer {
public:
    // tools: the programs the test needs besides the server, each with the
    // package that brings it.
    PrivatePrintServer(const TempDir& dir, const std::vector<std::pair<std::string, std::string>>& tools)
        : root_(dir.str())
    {
        if (::access("/usr/sbin/cupsd", X_OK) != 0) {
            why_ = "/usr/sbin/cupsd is not installed (package cups-daemon)";
            return;
        }
        for (const auto& [tool, package] : tools)
            if (::access(tool.c_str(), X_OK) != 0) {
                why_ = tool + " is not installed (package " + package + ")";
                return;
            }
        if (::geteuid() != 0) {
            why_ = "the print server runs its helpers as the lp user, which only root can arrange";
            return;
        }
        // The helpers run as lp and must reach the spool and output folders.
        ::chmod(root_.c_str(), 0755);
        for (const char* sub : {"spool", "cache", "state", "log", "out"})
            std::filesystem::create_directories(root_ + "/" + sub);
        ::chmod((root_ + "/out").c_str(), 01777);
        socket_ = root_ + "/cups.sock";
        Write(root_ + "/cupsd.conf",
              "Listen " + socket_ +
                  "\nBrowsing No\nWebInterface No\nDefaultAuthType None\n"
                  "<Location />\nOrder allow,deny\nAllow all\n</Location>\n"
                  "<Policy default>\n<Limit All>\nOrder deny,allow\n</Limit>\n</Policy>\n");
        Write(root_ + "/cups-files.conf",
              "ServerRoot " + root_ + "\nRequestRoot " + root_ + "/spool\nCacheDir " + root_ + "/cache\nStateDir " +
                  root_ + "/state\nTempDir " + root_ + "/spool\nErrorLog " + root_ + "/log/error_log\nAccessLog " +
                  root_ + "/log/access_log\nPageLog " + root_ +
                  "/log/page_log\nFileDevice Yes\nUser lp\nGroup lp\nSystemGroup root\n");
        server_ = std::make_unique<ChildProcess>(std::vector<std::string> {"/usr/sbin/cupsd", "-f", "-c",
                                                                           root_ + "/cupsd.conf", "-s",
                                                                           root_ + "/cups-files.conf"},
                                                 SIGTERM);
        const char* old = std::getenv("CUPS_SERVER");
        oldServer_ = old ? old : "";
        hadServer_ = old != nullptr;
        ::setenv("CUPS_SERVER", socket_.c_str(), 1);
        cupsSetServer(socket_.c_str());
        // Ready once it takes connections. A loaded machine may take long to
        // start it; only a server that never answers is a fault.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(10);
        while (!server_->Exited()) {
            if (Answers()) {
                ready_ = true;
                return;
            }
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "the private print server runs but takes no connection after 10 minutes";
                break;
            }
            ::usleep(50000);
        }
        why_ = "the private print server did not start: " + ReadWholeFile(root_ + "/log/error_log");
    }
    ~PrivatePrintServer()
    {
        if (!server_)
            return;
        server_->Stop();
        cupsSetServer(nullptr);
        if (hadServer_)
            ::setenv("CUPS_SERVER", oldServer_.c_str(), 1);
        else
            ::unsetenv("CUPS_SERVER");
    }
    PrivatePrintServer(const PrivatePrintServer&) = delete;
    PrivatePrintServer& operator=(const PrivatePrintServer&) = delete;

    bool Ready() const { return ready_; }
    const std::string& Why() const { return why_; }
    const std::string& Root() const { return root_; }

    // Runs an administration program (lpadmin, cupsaccept, ...) against the
    // server; false, with the server's log in Why, when it fails.
    bool Admin(const std::vector<std::string>& args)
    {
        if (RunProgram(args).first == 0)
            return true;
        why_ = args[0] + " failed: " + ReadWholeFile(root_ + "/log/error_log");
        return false;
    }

private:
    static void Write(const std::string& path, const std::string& text)
    {
        std::ofstream(path, std::ios::binary) << text;
    }
    bool Answers() const
    {
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        if (socket_.size() >= sizeof address.sun_path)
            return false;
        socket_.copy(address.sun_path, socket_.size());
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd < 0)
            return false;
        const bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        ::close(fd);
        return connected;
    }

    std::string root_, socket_, why_, oldServer_;
    bool hadServer_ = false;
    bool ready_ = false;
    std::unique_ptr<ChildProcess> server_;
};

} // namespace e3test
