// The sample engine's demo forms, built by the client from the files the engine
// serves and drawn offscreen: every control of the demo exists, and the picture
// is kept in the build folder for review.
#include "ClientFixture.h"

#include "client/commands/Client.h"
#include "client/forms/ClientForm.h"
#include "client/forms/FormReader.h"
#include "e3/bars/NavigationBar.h"
#include "e3/display/Label.h"
#include "e3/trees/TreeView.h"
#include "framework/Rtti.h"
#include "u3/Base64.h"
#include "u3/StrLib.h"

#include <QImage>
#include <QListWidget>
#include <QPixmap>
#include <QTreeWidget>
#include <QWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>

namespace e3test {
namespace {

const std::string kDemoForms = E3_SOURCE_DIR "/tools/sample-engine/demo/forms";

class DemoFormsTest : public EventListFixture {};

// Labels that the demo fills with what the user typed show it as typed: an
// "&" in "M\u00fcller & S\u00f6hne" is no accelerator mark.
TEST_F(DemoFormsTest, LabelsShowingUserDataShowAnAmpersandAsTyped)
{
    const std::pair<const char*, const char*> labels[] = {
        {"FormSummary", "lblApplicant"},         {"FormSummary", "lblKind"},
        {"FormSummary", "lblOptions"},           {"FormApplicant", "lblStatus"},
        {"FormApplication", "lblDetailsStatus"},
    };
    for (const char* name : {"FormApplicant", "FormSummary", "FormApplication"})
        engine->ServeFile("Form", name, ReadWholeFile(kDemoForms + "/" + name + ".txt"));
    engine->ServeFile("Image", "logo", u3::FileToBase64(kDemoForms + "/logo.png"));
    std::map<std::string, client::Te3_ClientForm*> forms;
    for (const auto& [formName, labelName] : labels) {
        SCOPED_TRACE(labelName);
        client::Te3_ClientForm*& form = forms[formName];
        if (!form)
            form = theClient->CreateEngineForm(formName, "");
        ASSERT_NE(form, nullptr);
        auto* label = dynamic_cast<e3::Te3_Label*>(form->FindComponent(labelName));
        ASSERT_NE(label, nullptr);
        EXPECT_FALSE(label->GetShowAccelChar());
    }
}

// The filing tree's root shows the demo's logo whole, shrunk to the tree's
// 16-pixel node pictures: a blue square with its white band across the
// middle, not the top left quarter of the 32-pixel logo (whose band lies at
// the bottom of that quarter).
TEST_F(DemoFormsTest, TheTreeRootShowsTheWholeLogo)
{
    engine->ServeFile("Form", "FormApplicant", ReadWholeFile(kDemoForms + "/FormApplicant.txt"));
    for (const auto& entry : std::filesystem::directory_iterator(kDemoForms))
        if (entry.path().extension() == ".png")
            engine->ServeFile("Image", entry.path().stem().string(), u3::FileToBase64(entry.path().string()));
    client::Te3_ClientForm* form = theClient->CreateEngineForm("FormApplicant", "");
    ASSERT_NE(form, nullptr);
    auto* tree = dynamic_cast<e3::Te3_TreeView*>(form->FindComponent("tvFiling"));
    ASSERT_NE(tree, nullptr);
    std::istringstream scenario(ReadWholeFile(E3_SOURCE_DIR "/tools/sample-engine/demo/scenario.txt"));
    for (std::string line; std::getline(scenario, line);) {
        line = u3::Trim(line);
        if (line.rfind("tvFiling.", 0) != 0)
            continue;
        const size_t eq = line.find(" = ");
        ASSERT_NE(eq, std::string::npos) << line;
        client::SetPropertyByPath(tree, line.substr(9, eq - 9), tree->ClassName(), line.substr(eq + 3));
    }
    EXPECT_TRUE(ClientErrors().empty()) << ::testing::PrintToString(ClientErrors());
    form->Widget()->show();
    QTreeWidget* view = tree->Tree();
    ASSERT_GT(view->topLevelItemCount(), 0);
    view->clearSelection();
    const QRect row = view->visualItemRect(view->topLevelItem(0));
    const QImage drawn = view->viewport()->grab(row).toImage();
    // The logo's blue, and where it lies in the row.
    const QRgb blue = qRgb(0x20, 0x50, 0xA0);
    QRect picture;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            if (drawn.pixel(x, y) == blue)
                picture |= QRect(x, y, 1, 1);
    ASSERT_FALSE(picture.isEmpty()) << "the root shows no logo";
    EXPECT_EQ(picture.size(), QSize(16, 16));
    const auto blueAt = [&](int x, int y) { return drawn.pixel(picture.x() + x, picture.y() + y) == blue; };
    EXPECT_FALSE(blueAt(8, 7)) << "no band across the middle";
    EXPECT_TRUE(blueAt(8, 13)) << "a band at the bottom: the logo's corner";
    EXPECT_TRUE(blueAt(1, 7)) << "the band reaches the edge";
    form->Widget()->hide();
}

TEST_F(DemoFormsTest, EveryDemoFormBuildsAndDraws)
{
    for (const char* name : {"FormApplicant", "FormSummary", "FormApplication", "FormApplications"})
        engine->ServeFile("Form", name, ReadWholeFile(kDemoForms + "/" + name + ".txt"));
    engine->ServeFile("Image", "logo", u3::FileToBase64(kDemoForms + "/logo.png"));

    for (const char* name : {"FormApplicant", "FormSummary", "FormApplication", "FormApplications"}) {
        SCOPED_TRACE(name);
        client::Te3_ClientForm* form = theClient->CreateEngineForm(name, "");
        ASSERT_NE(form, nullptr);
        EXPECT_TRUE(ClientErrors().empty()) << ::testing::PrintToString(ClientErrors());
        if (std::string(name) == "FormApplicant") {
            // The navigation bar and the tree that the engine fills once the form is made.
            auto* bar = form->FindComponent("nbMain");
            auto* tree = form->FindComponent("tvFiling");
            ASSERT_NE(bar, nullptr);
            ASSERT_NE(tree, nullptr);
            EXPECT_EQ(bar->ClassName(), "Te3_NavigationBar");
            EXPECT_EQ(tree->ClassName(), "Te3_TreeView");
            // The scenario's opening reply fills them.
            std::istringstream scenario(ReadWholeFile(E3_SOURCE_DIR "/tools/sample-engine/demo/scenario.txt"));
            std::string line;
            int applied = 0;
            while (std::getline(scenario, line)) {
                const size_t eq = line.find(" = ");
                const size_t dot = line.find('.');
                if (eq == std::string::npos || dot == std::string::npos || dot > eq)
                    continue;
                const std::string target = u3::Trim(line.substr(0, dot));
                fw::TComponent* c = target == "nbMain" ? bar : target == "tvFiling" ? tree : nullptr;
                if (!c)
                    continue;
                client::SetPropertyByPath(c, line.substr(dot + 1, eq - dot - 1), c->ClassName(), line.substr(eq + 3));
                ++applied;
            }
            EXPECT_GT(applied, 10);
            EXPECT_EQ(dynamic_cast<e3::Te3_NavigationBar*>(bar)->GroupCount(), 2);
            EXPECT_EQ(dynamic_cast<e3::Te3_TreeView*>(tree)->Tree()->topLevelItemCount(), 2);
            EXPECT_TRUE(ClientErrors().empty()) << ::testing::PrintToString(ClientErrors());
            // The index the description gives after the items shows selected.
            for (const char* indexed : {"lbCountries", "rgKind"}) {
                fw::TComponent* c = form->FindComponent(indexed);
                ASSERT_NE(c, nullptr) << indexed;
                const fw::TPropInfo* p = c->ClassType().FindProperty("ItemIndex");
                ASSERT_NE(p, nullptr) << indexed;
                EXPECT_EQ(std::get<int64_t>(p->get(*c)), 0) << indexed;
            }
        }
        QWidget* window = form->Widget();
        ASSERT_NE(window, nullptr);
        window->show();
        const QImage image = window->grab().toImage();
        ASSERT_FALSE(image.isNull());
        std::set<QRgb> colours;
        for (int y = 0; y < image.height(); y += 3)
            for (int x = 0; x < image.width(); x += 3)
                colours.insert(image.pixel(x, y));
        EXPECT_GT(colours.size(), 8u) << "the form draws almost nothing";
        if (std::string(name) == "FormApplicant") {
            // Shown, the list still has the described item selected.
            fw::TComponent* countries = form->FindComponent("lbCountries");
            const fw::TPropInfo* p = countries->ClassType().FindProperty("ItemIndex");
            EXPECT_EQ(std::get<int64_t>(p->get(*countries)), 0);
            auto* list = dynamic_cast<fw::TControl*>(countries)->Widget()->findChild<QListWidget*>();
            if (!list)
                list = qobject_cast<QListWidget*>(dynamic_cast<fw::TControl*>(countries)->Widget());
            ASSERT_NE(list, nullptr);
            EXPECT_EQ(list->selectedItems().size(), 1);
        }
        if (std::string(name) == "FormApplication") {
            // The registration numbers and dates start empty in their own shapes.
            const auto shown = [&](const char* control) {
                auto* c = dynamic_cast<fw::TControl*>(form->FindComponent(control));
                return c ? c->GetText() : std::string("(missing)");
            };
            EXPECT_EQ(shown("edtPriorityNo"), "0.0");
            EXPECT_EQ(shown("edtApplicantId"), "0-T");
            EXPECT_EQ(shown("dtPriority"), "TT.MM.JJJJ");
            EXPECT_EQ(shown("dtFiling"), "dd.mm.aaaa");
            EXPECT_EQ(shown("dtDeadline"), "YYYY-MM-DD");
            // The details pages with the splitter on the notes page.
            for (const char* control : {"pcDetails", "tsPriority", "tsNotes", "spNotes", "memDescription", "memClaims"})
                EXPECT_NE(dynamic_cast<fw::TControl*>(form->FindComponent(control)), nullptr) << control;
            // The drawings' open dialog, run by a button.
            fw::TComponent* dialog = form->FindComponent("odDrawings");
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->ClassName(), "Te3_OpenDialog");
            EXPECT_EQ(client::GetPropertyText("", "Filter", dialog),
                      "Drawings (*.pdf;*.tif)|*.pdf;*.tif|All files|*.*");
            EXPECT_EQ(form->EventMap.Value("FormApplication.btnAttach.OnClick"), "Main.Attach");
        }
        if (std::string(name) == "FormApplications") {
            // The list of applications: a data-list grid with its four titled columns.
            auto* grid = form->FindComponent("grdApps");
            ASSERT_NE(grid, nullptr);
            EXPECT_EQ(client::GetPropertyText("", "ColCount", grid), "4");
            EXPECT_EQ(client::GetPropertyText("", "Columns[1].Title.Caption", grid), "Applicant");
            EXPECT_EQ(client::GetPropertyText("", "TitleVisible", grid), "true");
        }
        window->hide();
    }
}

} // namespace
} // namespace e3test
