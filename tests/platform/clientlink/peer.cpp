// A second client process on the link: registers, says "READY <cookie>",
// prints every message it receives as one line of fields joined by "|", and
// when it receives "Close_PDF_Preview" answers with the message "Reply" and ends.
// With "--commands" it instead reads lines from its standard input:
// "broadcast" answers "SENT" or "FAILED <why>", "unregister" answers
// "UNREGISTERED" or "FAILED <why>", "quit" ends it.
#include "platform/GUICOMClient.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

class PrintingSink : public platform::IGUIClientAdvise {
public:
    void OnClientMessage(const std::string& nameEngine, const std::string& uid, int32_t localID, const std::string& mid,
                         const std::string& mString, const std::string& mType) override
    {
        std::printf("MSG %s|%s|%d|%s|%s|%s\n", nameEngine.c_str(), uid.c_str(), localID, mid.c_str(), mString.c_str(),
                    mType.c_str());
        std::fflush(stdout);
        if (mString == "Close_PDF_Preview" && onClose)
            onClose();
    }
    std::function<void()> onClose;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::unique_ptr<platform::IGUICOMClient> link;
    try {
        link = platform::CoGUICOMClient::Create();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
    auto sink = std::make_shared<PrintingSink>();
    const int32_t cookie = link->RegisterClient("PeerEngine", "", sink);
    sink->onClose = [&] {
        link->BroadcastMessage("PeerEngine", "peer-uid", cookie, "m2", "Reply", "1");
        link->UnregisterClient(cookie);
        QTimer::singleShot(0, &app, [&] { app.exit(0); });
    };
    std::printf("READY %d\n", cookie);
    std::fflush(stdout);
    // Commands read so far; it lives as long as the event loop that fills it.
    std::string pending;
    if (argc > 1 && std::strcmp(argv[1], "--commands") == 0) {
        sink->onClose = nullptr;
        auto* input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, &app);
        QObject::connect(input, &QSocketNotifier::activated, &app, [&] {
            char buffer[256];
            const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (n <= 0) {
                app.exit(4);
                return;
            }
            pending.append(buffer, static_cast<size_t>(n));
            for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
                const std::string command = pending.substr(0, end);
                pending.erase(0, end + 1);
                try {
                    if (command == "broadcast") {
                        link->BroadcastMessage("PeerEngine", "", cookie, "", "Ping", "1");
                        std::printf("SENT\n");
                    } else if (command == "unregister") {
                        link->UnregisterClient(cookie);
                        std::printf("UNREGISTERED\n");
                    } else if (command == "quit") {
                        app.exit(0);
                    }
                } catch (const std::exception& e) {
                    std::printf("FAILED %s\n", e.what());
                }
                std::fflush(stdout);
            }
        });
    }
    // A safety net only: the test ends the peer long before.
    QTimer::singleShot(60000, &app, [&] { app.exit(3); });
    return app.exec();
}
