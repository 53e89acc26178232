// A 100 MiB text from the engine set into an edit by a reply (Edit1.Text):
// prints the time and the growth of the peak memory for the reply applied to
// an engine form, and for the peer, the same reply only read (split into lines
// and its value taken), which any client must do; then their ratio.
#include "client/commands/Client.h"
#include "client/forms/ClientForm.h"
#include "client/road/ClientSender.h"
#include "client/forms/FormReader.h"
#include "client/road/Globals.h"
#include "client/road/MemoryTextStream.h"
#include "e3/edits/Edit.h"
#include "u3/Files.h"

#include <QApplication>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

long PeakMiB()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

double Seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string Reply(const std::string& value)
{
    return "{\r\n;\r\nEdit1.Text\r\n" + value + "\r\n;\r\n}\r\n";
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    char scratch[] = "/tmp/e3bench.XXXXXX";
    if (!::mkdtemp(scratch))
        return 2;
    ::setenv("TMPDIR", scratch, 1);
    u3::SetExeNameOverride(std::string(scratch) + "/bench");
    auto theClient = std::make_unique<client::TClient>("Bench");
    client::SetClient(theClient.get());

    constexpr size_t size = 100u << 20;
    std::string value(size, 'x');
    for (size_t i = 0; i < size; i += 4096)
        value[i] = static_cast<char>('a' + i / 4096 % 26);

    // The peer first: reading alone, so that the peak it leaves is below ours.
    long base = PeakMiB();
    auto start = Clock::now();
    size_t read = 0;
    {
        client::TMemoryTextStream stream(Reply(value));
        stream.Seek(3, 0);
        read = stream.ReadString().size();
    }
    const double peerSeconds = Seconds(start);
    const long peerGrowth = PeakMiB() - base;

    client::TMemoryTextStream description(
        "FORM\r\n[\r\n0\r\nTe3_ClientForm\r\nParent\r\nNIL\r\nNAME\r\nFormMain\r\n]\r\n"
        "[\r\n0\r\nTe3_Edit\r\nParent\r\nFormMain\r\nNAME\r\nEdit1\r\n]\r\n}\r\n0\r\n{\r\n}\r\n0\r\n{\r\n}\r\n");
    std::unique_ptr<client::Te3_ClientForm> form(
        dynamic_cast<client::Te3_ClientForm*>(client::LoadFormDescription(description)));
    if (!form || read != size)
        return 2;
    client::Client()->SetCurrentForm(form.get());
    auto* edit = dynamic_cast<e3::Te3_Edit*>(form->FindComponent("Edit1"));
    base = PeakMiB();
    start = Clock::now();
    {
        auto sender = client::TClientSender::CreateForClient("Bench");
        client::TMemoryTextStream reply(Reply(value));
        sender.ApplyReply(reply);
    }
    const bool whole = edit && edit->GetText() == value;
    const double ourSeconds = Seconds(start);
    const long ourGrowth = PeakMiB() - base;

    std::printf("100 MiB into Edit1.Text by a reply: %.2f s, peak memory +%ld MiB (text kept whole: %s)\n", ourSeconds,
                ourGrowth, whole ? "yes" : "NO");
    std::printf("peer, the same reply only read:     %.2f s, peak memory +%ld MiB\n", peerSeconds, peerGrowth);
    std::printf("ratio: time %.2f, memory %.2f\n", ourSeconds / peerSeconds,
                peerGrowth > 0 ? static_cast<double>(ourGrowth) / peerGrowth : 0.0);

    client::Client()->SetCurrentForm(nullptr);
    form.reset();
    client::SetClient(nullptr);
    theClient.reset();
    u3::SetExeNameOverride("");
    u3::DeleteDirectoryTree(scratch, true);
    return whole ? 0 : 1;
}
