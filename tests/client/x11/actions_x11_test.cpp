// Each real mouse action on an engine control and the engine events it
// sends, in order, each once: press, click and release for a click; the
// second press of a double click with its double-click event; the right
// button without a click.
#include "RealInputForm.h"

#include "support/WaitFor.h"

using namespace e3test;

namespace {

class ActionsX11 : public RealInputForm {};

std::string Event(const std::string& name, const std::string& rest)
{
    return "Main." + name + ": { ; Sender Other ; " + rest + "}";
}

std::string Mouse(const std::string& name, int button, int shift)
{
    return Event(name, "Button " + std::to_string(button) + " ; Shift " + std::to_string(shift) + " ; X 6 ; Y 5 ; ");
}

TEST_F(ActionsX11, AClickADoubleClickAndARightClickSendEachEventOnce)
{
    constexpr int left = 8, dbl = 8 | 64;
    const std::vector<std::string> click {Mouse("MouseDown", 0, left), Event("Click", ""), Mouse("MouseUp", 0, 0)};
    const std::vector<std::string> right {Mouse("MouseDown", 1, 16), Mouse("MouseUp", 1, 0)};
    const struct {
        const char* cls;
        const char* extra;
        bool rightClick; // whether the row checks the right button
    } families[] = {
        {"Te3_Panel", "", true},
        // The edit's own context menu follows its right button.
        {"Te3_Edit", "", false},
    };
    for (const auto& f : families) {
        SCOPED_TRACE(f.cls);
        Show("desc | [ | 0 | Te3_ClientForm | Parent | NIL | NAME | FormA | LEFT | 20 | TOP | 20 | WIDTH | 420 | "
             "HEIGHT | 300 | ] | "
             "[ | 1 | Te3_Edit | Parent | FormA | NAME | Edit1 | LEFT | 10 | TOP | 10 | ] | "
             "[ | 1 | " + std::string(f.cls) + " | Parent | FormA | NAME | Other | LEFT | 10 | TOP | 60 | WIDTH | 160 | " +
             f.extra + "] | "
             "} | x | { | Other.OnMouseDown | Main.MouseDown | x | Other.OnMouseUp | Main.MouseUp | x | "
             "Other.OnClick | Main.Click | x | Other.OnDblClick | Main.DblClick | x | } | x | { | }");
        ASSERT_NE(form, nullptr);
        auto* other = Find<fw::TControl>("Other");
        ASSERT_NE(other, nullptr);

        real::Click(At(other, 6, 5));
        EXPECT_EQ(SentAfter(click.size()), click);

        if (f.rightClick) {
            real::Click(At(other, 6, 5), 3);
            EXPECT_EQ(SentAfter(right.size()), right);
        }

        // Well apart from the clicks above, so that its first press is no
        // double click of its own.
        real::DoubleClick(At(other, 6, 5));
        std::vector<std::string> twice = click;
        twice.push_back(Event("DblClick", ""));
        twice.push_back(Mouse("MouseDown", 0, dbl));
        twice.push_back(Mouse("MouseUp", 0, 0));
        EXPECT_EQ(SentAfter(twice.size()), twice);
        TearDown();
        SetUp();
    }
}

} // namespace
