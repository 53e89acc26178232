#include "submission/attachdialog/AttachmentDialog.h"

#include "e3/dialogs/FileDialogs.h"
#include "support/DialogScript.h"
#include "support/TempDir.h"

#include <QDir>

#include <filesystem>

using namespace e3test;

namespace {

// Every chosen file is tested before the dialog closes; a choice with a file
// that fails shows each failure and leaves the dialog open for the next one.
TEST(AttachmentDialog, TheDialogStaysOpenUntilEveryChosenFilePasses)
{
    TempDir dir;
    dir.write("notes.txt", "text");
    dir.write("fake.zip", "no signature");
    const std::string real = dir.write("real.zip", std::string("PK\x03\x04", 4));
    e3::Te3_OpenDialog dialog(nullptr);
    dialog.SetInitialDir(dir.str());
    dialog.SetFilter("Signed|*.spdf|Archives|*.zip");
    dialog.SetOptions(dialog.GetOptions() | e3::OpenOption(e3::ofAllowMultiSelect));

    std::vector<std::string> shown;
    const attach::ShowVerdict show = [&](const std::string& title, const std::string& text) {
        shown.push_back(title + ": " + text);
    };
    const attach::LangText lang = [](const std::string& key, const std::string& text) {
        if (key == "g3Dialog.pas.Message.13")
            return std::string("Die Datei %s gibt es nicht.");
        return key == "g3Dialog.pas.Message.8" ? "%s is no archive (%s)" : text;
    };
    std::vector<bool> openAfter;
    DialogScript script({[&](QFileDialog& d) {
                             Choose(d, {"notes.txt", "fake.zip", "real.zip"});
                             openAfter.push_back(d.isVisible());
                             Choose(d, {"missing.zip"});
                             openAfter.push_back(d.isVisible());
                             Choose(d, {"real.zip"});
                             openAfter.push_back(d.isVisible());
                         },
                         [](QFileDialog& d) { d.reject(); }});

    std::string lastFolder;
    EXPECT_TRUE(attach::ExecuteAttachmentDialog(dialog, lastFolder, lang, show));
    EXPECT_EQ(script.Runs(), 1);
    EXPECT_EQ(openAfter, std::vector<bool>({true, true, false}));
    EXPECT_EQ(dialog.GetFilter(), "Signed|*.pdf|Archives|*.zip");
    EXPECT_EQ(dialog.Files(), std::vector<std::string>({real}));
    EXPECT_EQ(lastFolder, dir.str());
    const std::string folder = dir.str() + "/";
    const std::vector<std::string> expected = {
        "Error: Chosen " + folder + "notes.txt file is invalid extension. Please choose another file.",
        "Error: " + folder + "fake.zip is no archive (" + folder + "fake.zip)",
        "Error: Die Datei " + folder + "missing.zip gibt es nicht.",
    };
    EXPECT_EQ(shown, expected);

    // Cancelled: nothing tested, and the folder stays the one last used.
    shown.clear();
    lastFolder = "/kept";
    EXPECT_FALSE(attach::ExecuteAttachmentDialog(dialog, lastFolder, lang, show));
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(lastFolder, "/kept");
}

// The dialog opens in the folder last used, else in its InitialDir, else in
// the home folder; a folder that is gone counts as none, and a file name
// kept from an earlier run does not take the dialog to its own folder.
TEST(AttachmentDialog, OpensInTheLastFolderElseTheInitialOneElseHome)
{
    TempDir dir;
    std::filesystem::create_directories(dir.path() / "initial");
    std::filesystem::create_directories(dir.path() / "last");
    const std::string initial = (dir.path() / "initial").string(), last = (dir.path() / "last").string();
    const std::string gone = (dir.path() / "gone").string();
    const std::string home = QDir::homePath().toStdString();
    const struct {
        std::string lastFolder, initialDir, fileName, opened;
    } cases[] = {
        {"", "", "", home},
        {"", initial, "", initial},
        {last, initial, "", last},
        {last, "", "", last},
        {gone, initial, "", initial},
        {gone, gone, "", home},
        {last, initial, dir.write("initial/earlier.zip", "x"), last},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("last " + c.lastFolder + ", initial " + c.initialDir + ", file " + c.fileName);
        e3::Te3_OpenDialog dialog(nullptr);
        dialog.SetInitialDir(c.initialDir);
        dialog.SetFileName(c.fileName);
        std::string opened;
        DialogScript script({[&](QFileDialog& d) {
            opened = d.directory().absolutePath().toStdString();
            d.reject();
        }});
        std::string lastFolder = c.lastFolder;
        EXPECT_FALSE(attach::ExecuteAttachmentDialog(dialog, lastFolder, {}, {}));
        EXPECT_EQ(opened, c.opened);
    }
}

} // namespace
