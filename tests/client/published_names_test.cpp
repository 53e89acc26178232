// Every published name of every class the engine can create, and of each class
// on the way to it, against one golden list. The engine sees nothing else of a
// control, so a name that disappears is a property it can no longer set and a
// name that appears is one a form description could set by mistake. Both fail.
//
// To regenerate the list after a deliberate change:
//   E3_WRITE_PUBLISHED_NAMES=/path/to/published_names.txt client_tests --gtest_filter='PublishedNames.*'
#include "client/forms/ClassRegistry.h"
#include "client/forms/ClientForm.h"
#include "e3/collection/Collection.h"
#include "e3/grids/DBGrid.h"
#include "e3/grids/DLDrawGrid.h"
#include "e3/grids/HeaderControl.h"
#include "e3/translation/DebugWordDialog.h"
#include "e3/translation/MultiLanguage.h"
#include "framework/Rtti.h"
#include "submission/efip/EFIPProtocol.h"
#include "submission/sign/Sign.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char* KindName(fw::TypeKind kind)
{
    switch (kind) {
    case fw::TypeKind::Integer: return "Integer";
    case fw::TypeKind::Int64: return "Int64";
    case fw::TypeKind::Float: return "Float";
    case fw::TypeKind::String: return "String";
    case fw::TypeKind::Boolean: return "Boolean";
    case fw::TypeKind::Char: return "Char";
    case fw::TypeKind::Enumeration: return "Enumeration";
    case fw::TypeKind::Set: return "Set";
    case fw::TypeKind::Class: return "Class";
    case fw::TypeKind::Method: return "Method";
    }
    return "?";
}

// One line per published name: the name, what it holds and how it is reached.
std::string Describe(const fw::TPropInfo& p)
{
    std::string line = p.name + " " + KindName(p.kind);
    if (p.enumType)
        line += " " + p.enumType->name;
    if (p.classType)
        line += " " + p.classType->Name();
    if (p.eventType)
        line += " " + p.eventType->name;
    line += p.IsReadable() ? " r" : " -";
    line += p.IsWritable() ? "w" : "-";
    // An action runs on every write; a form description applies it once.
    if (p.IsAction())
        line += " action";
    return line;
}

// Class header ("Name : Parent") -> its published lines.
using Listing = std::map<std::string, std::set<std::string>>;

std::string Header(const fw::TClassInfo& c)
{
    return c.Name() + " : " + (c.Parent() ? c.Parent()->Name() : std::string("-"));
}

void Collect(const fw::TClassInfo* c, Listing& out)
{
    for (; c && !out.contains(Header(*c)); c = c->Parent()) {
        std::set<std::string>& lines = out[Header(*c)];
        for (const fw::TPropInfo* p : c->AllProperties())
            lines.insert(Describe(*p));
    }
}

Listing FromCode()
{
    Listing listing;
    // Whatever the registry can create, so that no registered class escapes
    // the list.
    const std::vector<const fw::TClassInfo*> registered = client::RegisteredClasses();
    EXPECT_GT(registered.size(), 60u);
    for (const fw::TClassInfo* c : registered)
        Collect(c, listing);
    // Controls of the library that the engine does not create by name but
    // meets in the client's own dialogs.
    Collect(&e3::TMultiLanguage::StaticClass(), listing);
    Collect(&e3::TfrmDebugWordML::StaticClass(), listing);
    Collect(&e3::TDebugButton::StaticClass(), listing);
    // The items that a grid's "Columns[i]" paths reach.
    Collect(&e3::TDLColumn::StaticClass(), listing);
    // The buttons of a collection panel's bar.
    Collect(&e3::Te3_CollSpeedButton::StaticClass(), listing);
    Collect(&e3::TDLColumnTitle::StaticClass(), listing);
    // The items that a header control's "Sections[i]" paths reach.
    Collect(&e3::THeaderSection::StaticClass(), listing);
    // The columns and titles that a database grid's "Columns[i]" paths reach.
    Collect(&e3::TColumn::StaticClass(), listing);
    Collect(&e3::TColumnTitle::StaticClass(), listing);
    // The submission and signing components, which the program registers at
    // start rather than the registry on its own.
    Collect(&efip::Te3_EFIPProtocol::StaticClass(), listing);
    Collect(&submission::Te3_Sign::StaticClass(), listing);
    return listing;
}

std::string Write(const Listing& listing)
{
    std::ostringstream out;
    for (const auto& [header, lines] : listing) {
        out << "class " << header << "\n";
        for (const std::string& line : lines)
            out << "  " << line << "\n";
    }
    return out.str();
}

Listing Read(std::istream& in)
{
    Listing listing;
    std::set<std::string>* current = nullptr;
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("class ", 0) == 0)
            current = &listing[line.substr(6)];
        else if (line.rfind("  ", 0) == 0 && current)
            current->insert(line.substr(2));
        else if (!line.empty())
            ADD_FAILURE() << "unreadable golden line: " << line;
    }
    return listing;
}

TEST(PublishedNames, EveryClassPublishesExactlyItsGoldenList)
{
    const Listing code = FromCode();
    if (const char* target = std::getenv("E3_WRITE_PUBLISHED_NAMES")) {
        std::ofstream(target) << Write(code);
        GTEST_SKIP() << "wrote " << target;
    }
    std::ifstream file(E3_TEST_DATA_DIR "/published_names.txt");
    ASSERT_TRUE(file) << "golden list missing";
    const Listing golden = Read(file);
    ASSERT_GT(golden.size(), 60u); // a truncated file is not a pass

    for (const auto& [header, lines] : golden)
        if (!code.contains(header))
            ADD_FAILURE() << "class missing or reparented: " << header;
    for (const auto& [header, lines] : code) {
        auto it = golden.find(header);
        if (it == golden.end()) {
            ADD_FAILURE() << "class not in the golden list: " << header;
            continue;
        }
        for (const std::string& line : lines)
            if (!it->second.contains(line))
                ADD_FAILURE() << header << ": extra or changed name: " << line;
        for (const std::string& line : it->second)
            if (!lines.contains(line))
                ADD_FAILURE() << header << ": missing or changed name: " << line;
    }
}

// The engine form publishes what a form of the framework publishes, every
// name of it, and the form's own additions: state it reports, the docking
// settings and the actions. Nothing else.
TEST(PublishedNames, TheEngineFormPublishesEveryFrameworkFormNameAndItsOwn)
{
    // clang-format off
    const std::set<std::string> frameworkForm {
        "Action", "ActiveControl", "Align", "AlphaBlend", "AlphaBlendValue", "Anchors", "AutoScroll", "AutoSize",
        "BiDiMode", "BorderIcons", "BorderStyle", "BorderWidth", "Caption", "ClientHeight", "ClientWidth", "Color",
        "Constraints", "Ctl3D", "DefaultMonitor", "DockSite", "DragKind", "DragMode", "Enabled", "Font", "FormStyle",
        "Height", "HelpContext", "HelpFile", "Hint", "HorzScrollBar", "Icon", "KeyPreview", "Left", "Menu", "Name",
        "ObjectMenuItem", "OldCreateOrder", "ParentBiDiMode", "ParentFont", "PixelsPerInch", "PopupMenu", "Position",
        "PrintScale", "Scaled", "ScreenSnap", "ShowHint", "SnapBuffer", "Tag", "Top", "TransparentColor",
        "TransparentColorValue", "UseDockManager", "VertScrollBar", "Visible", "Width", "WindowMenu", "WindowState",
        "OnActivate", "OnCanResize", "OnClick", "OnClose", "OnCloseQuery", "OnConstrainedResize", "OnContextPopup",
        "OnCreate", "OnDblClick", "OnDeactivate", "OnDestroy", "OnDockDrop", "OnDockOver", "OnDragDrop", "OnDragOver",
        "OnEndDock", "OnGetSiteInfo", "OnHelp", "OnHide", "OnKeyDown", "OnKeyPress", "OnKeyUp", "OnMouseDown",
        "OnMouseMove", "OnMouseUp", "OnMouseWheel", "OnMouseWheelDown", "OnMouseWheelUp", "OnPaint", "OnResize",
        "OnShortCut", "OnShow", "OnStartDock", "OnUnDock",
    };
    // clang-format on
    // clang-format off
    const std::set<std::string> ownAdditions {
        "Active", "ActiveMDIChild", "ClientHandle", "DockManager", "MDIChildCount", "TileMode", "Floating",
        "ModalResult", "DockWidth", "ResizeDock", "_ShowModal", "_Show", "_Close", "_KeyFilter", "_OverrideMenuEdit",
        "_MenuEditVisible", "_ManualFloat", "_ManualDock", "_BringToFront",
    };
    // clang-format on
    std::set<std::string> published;
    for (const fw::TPropInfo* p : client::Te3_ClientForm::StaticClass().AllProperties())
        published.insert(p->name);
    for (const std::set<std::string>* names : {&frameworkForm, &ownAdditions})
        for (const std::string& name : *names)
            EXPECT_TRUE(published.contains(name)) << "not published: " << name;
    for (const std::string& name : published)
        EXPECT_TRUE(frameworkForm.contains(name) || ownAdditions.contains(name))
            << "published beyond the list: " << name;
}

} // namespace
