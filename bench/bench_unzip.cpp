// Unpacking a 200 MB archive of 2,000 files and an archive of 2,000 files of
// a few hundred bytes (both made at run time in a scratch folder) with our
// unpacking and with Info-ZIP's unzip -o, in the same run. The small files show
// the cost per file (opening, renaming, syncing) rather than the inflating.
#include "BenchTiming.h"
#include "pms/MZip.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

static int Run(const std::vector<std::string>& args)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::vector<char*> argv;
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

static benchtiming::Targets gTargets;

// Times our unpacking and unzip -o on zip (best of three each) and prints both
// with their ratio; ours is to be at least as fast.
static void Compare(const fs::path& dir, const std::string& zip, const char* label)
{
    const double ours = benchtiming::BestSeconds(3, [&] {
        fs::remove_all(dir / "ours");
        enginelink::UnzipArchive(zip, (dir / "ours").string(), "");
    });
    const double theirs = benchtiming::BestSeconds(3, [&] {
        fs::remove_all(dir / "theirs");
        Run({"unzip", "-o", "-qq", zip, "-d", (dir / "theirs").string()});
    });
    std::printf("unzip %s: ours %.3f s, unzip -o %.3f s\n", label, ours, theirs);
    gTargets.AtLeast((std::string("unzip ") + label + ", ratio (unzip/ours)").c_str(), theirs / ours, 1.0);
    fs::remove_all(dir / "ours");
    fs::remove_all(dir / "theirs");
}

static bool MakeZip(const fs::path& dir, const std::string& name, std::size_t fileSize, std::mt19937& random)
{
    const fs::path src = dir / ("src-" + name);
    fs::create_directories(src / "files");
    std::string data(fileSize, ' ');
    for (int i = 0; i < 2000; ++i) {
        // Half random bytes, half text: compressible like real documents.
        for (std::size_t k = 0; k < fileSize; ++k)
            data[k] = k % 2 ? static_cast<char>(random()) : static_cast<char>('a' + (k / 7) % 26);
        std::ofstream(src / "files" / ("f" + std::to_string(i) + ".bin"), std::ios::binary) << data;
    }
    const std::string zip = (dir / (name + ".zip")).string();
    const bool made = Run({"sh", "-c", "cd \"$1\" && zip -q -r \"$2\" files", "sh", src.string(), zip}) == 0;
    fs::remove_all(src);
    return made;
}

int main()
{
    char base[] = "/tmp/bench_unzip.XXXXXX";
    if (!::mkdtemp(base))
        return 1;
    const fs::path dir = base;
    std::mt19937 random(7);
    if (!MakeZip(dir, "large", 100 * 1024, random) || !MakeZip(dir, "small", 300, random)) {
        fs::remove_all(dir);
        return 1;
    }
    Compare(dir, (dir / "large.zip").string(), "200 MB / 2000 files");
    Compare(dir, (dir / "small.zip").string(), "2000 small files");
    fs::remove_all(dir);
    return gTargets.ExitStatus();
}
