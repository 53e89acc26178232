// A form's own keyboard and wheel events under real input: OnShortCut sees a
// key before the menu's shortcut and may take it from the menu and the focused
// edit; a wheel turn over the form's surface reaches its wheel events.
#include "RealInputForm.h"

#include "e3/edits/Edit.h"
#include "e3/menus/Menus.h"
#include "framework/Rtti.h"
#include "support/WaitFor.h"

#include <algorithm>
#include <any>
#include <string>
#include <vector>

using namespace e3test;

namespace {

class FormEventsX11 : public RealInputForm {};

// Sets a handler through the form's published name, as a description would.
template <class Handler>
void SetEvent(fw::TObject& object, const char* name, Handler handler)
{
    const fw::TPropInfo* p = object.ClassType().FindProperty(name);
    ASSERT_NE(p, nullptr) << name << " is not published";
    ASSERT_EQ(p->kind, fw::TypeKind::Method);
    p->set(object, fw::PropValue(std::any(handler)));
}

constexpr int32_t kCtrlS = 0x4000 | 'S';

TEST_F(FormEventsX11, OnShortCutSeesAKeyBeforeTheMenuAndMayTakeIt)
{
    for (const bool take : {false, true}) {
        SCOPED_TRACE(take ? "taken" : "passed on");
        Show("desc | [ | 0 | Te3_ClientForm | Parent | NIL | NAME | FormK | LEFT | 20 | TOP | 20 | WIDTH | 360 | "
             "HEIGHT | 200 | ] | "
             "[ | 1 | Te3_Edit | Parent | FormK | NAME | Edit1 | LEFT | 10 | TOP | 10 | ] | "
             "} | x | { | } | x | { | }");
        ASSERT_NE(form, nullptr);
        auto* menu = new e3::Te3_MainMenu(form);
        auto* save = new e3::Te3MenuItem(form);
        save->SetCaption("Save");
        save->SetShortCut(kCtrlS);
        menu->Items()->Add(save);
        form->SetMenu(menu);
        int saved = 0;
        save->OnClick = [&](fw::TObject*) { ++saved; };
        std::vector<std::string> seen;
        SetEvent(*form, "OnShortCut", fw::TShortCutEvent([&](uint16_t key, fw::TShiftState shift, bool& handled) {
            seen.push_back(std::to_string(key) + "/" + std::to_string(shift));
            handled = take && key == 'S';
        }));
        auto* edit = Find<e3::Te3_Edit>("Edit1");
        ASSERT_NE(edit, nullptr);

        real::Key("ctrl+s");
        real::Type("x");
        ASSERT_TRUE(WaitFor([&] { return edit->GetText() == "x"; }));
        ASSERT_TRUE(real::Settle());
        EXPECT_EQ(saved, take ? 0 : 1);
        // Ctrl itself, then S with Ctrl held, then x.
        const std::string ctrlS = std::to_string('S') + "/" + std::to_string(1u << fw::ssCtrl);
        ASSERT_GE(seen.size(), 2u);
        EXPECT_NE(std::find(seen.begin(), seen.end(), ctrlS), seen.end());
        EXPECT_EQ(seen.back(), std::to_string('X') + "/0");
        TearDown();
        SetUp();
    }
}

TEST_F(FormEventsX11, AWheelTurnOverTheFormsSurfaceReachesItsWheelEvents)
{
    Show("desc | [ | 0 | Te3_ClientForm | Parent | NIL | NAME | FormW | LEFT | 20 | TOP | 20 | WIDTH | 360 | "
         "HEIGHT | 200 | ] | "
         "[ | 1 | Te3_Edit | Parent | FormW | NAME | Edit1 | LEFT | 10 | TOP | 10 | ] | "
         "} | x | { | } | x | { | }");
    ASSERT_NE(form, nullptr);
    std::vector<std::string> events;
    SetEvent(*form, "OnMouseWheel",
             fw::TMouseWheelEvent([&](fw::TObject* sender, fw::TShiftState, int32_t delta, fw::TPoint, bool&) {
                 events.push_back((sender == form ? "form " : "other ") + std::to_string(delta));
             }));
    SetEvent(*form, "OnMouseWheelDown",
             fw::TMouseWheelUpDownEvent([&](fw::TObject*, fw::TShiftState, fw::TPoint, bool& handled) {
                 events.push_back("down");
                 handled = true;
             }));
    SetEvent(*form, "OnMouseWheelUp",
             fw::TMouseWheelUpDownEvent([&](fw::TObject*, fw::TShiftState, fw::TPoint, bool& handled) {
                 events.push_back("up");
                 handled = true;
             }));
    const QPoint surface = At(form, 200, 120);
    real::Wheel(surface, 1);
    ASSERT_TRUE(WaitFor([&] { return events.size() >= 2; }));
    // Settling takes the pointer away, so that the next turn's move to the
    // same point is a real move.
    ASSERT_TRUE(real::Settle());
    real::Wheel(surface, -1);
    ASSERT_TRUE(WaitFor([&] { return events.size() >= 4; }));
    ASSERT_TRUE(real::Settle());
    EXPECT_EQ(events, (std::vector<std::string> {"form 120", "up", "form -120", "down"}));
}

} // namespace
