// The colour and font colour that a control puts on its widget's palette.
#include "framework/Control.h"

#include <QFont>
#include <QPalette>
#include <QWidget>

#include <cstdlib>
#include <iterator>
#include <optional>
#include <string>

#include <gtest/gtest.h>

using namespace fw;

namespace {

constexpr QPalette::ColorRole kBackground[] {QPalette::Window, QPalette::Base, QPalette::Button};
constexpr QPalette::ColorRole kForeground[] {QPalette::WindowText, QPalette::Text, QPalette::ButtonText};
constexpr QPalette::ColorGroup kGroups[] {QPalette::Active, QPalette::Inactive, QPalette::Disabled};

// Whether every group of the widget's palette has colour in these roles, set
// on the widget itself (not inherited).
template <std::size_t N>
bool Shows(const QWidget* widget, const QPalette::ColorRole (&roles)[N], const QColor& colour)
{
    const QPalette palette = widget->palette();
    for (QPalette::ColorRole role : roles)
        for (QPalette::ColorGroup group : kGroups)
            if (palette.color(group, role) != colour || !palette.isBrushSet(group, role))
                return false;
    return true;
}

template <std::size_t N>
bool SetsNone(const QWidget* widget, const QPalette::ColorRole (&roles)[N])
{
    for (QPalette::ColorRole role : roles)
        for (QPalette::ColorGroup group : kGroups)
            if (widget->palette().isBrushSet(group, role))
                return false;
    return true;
}

// How a family takes colour and font: through the framework, one or both
// painted its own way, or reading the palette once the colour is on it.
enum class Look { framework, ownBackground, ownPainting, readsPalette };
// What of a new control may wait for its parent under a hold.
enum class Wait { nothing, colour, font };

class TLookBox : public TWinControl {
public:
    TLookBox(TComponent* owner, Look look, TColor colour = clWindow, TColor fontColour = clWindowText,
             Wait wait = Wait::nothing)
        : TWinControl(owner)
        , look_(look)
    {
        SetColor(colour);
        GetFont()->SetColor(fontColour);
        if (wait == Wait::colour)
            LetColourWaitForParent();
        if (wait == Wait::font)
            LetFontWaitForParent();
        SetWidget(new QWidget);
    }

    QColor textSeenByColour;

protected:
    void ApplyColor() override
    {
        if (look_ == Look::ownBackground || look_ == Look::ownPainting)
            return;
        TWinControl::ApplyColor();
        if (look_ == Look::readsPalette && Widget())
            textSeenByColour = Widget()->palette().color(QPalette::Text);
    }
    void ApplyFont() override
    {
        if (look_ != Look::ownPainting)
            TWinControl::ApplyFont();
    }

private:
    Look look_;
};

// A new widget gets exactly what its family applies, and the family that
// reads the palette after its colour sees the font's colour already there.
TEST(ControlLook, NewWidgetTakesWhatItsFamilyApplies)
{
    const QColor colour = ToQColor(0x123456), text = ToQColor(0x00FF00);
    const QWidget natural;
    for (Look look : {Look::framework, Look::ownBackground, Look::ownPainting, Look::readsPalette}) {
        SCOPED_TRACE(int(look));
        TLookBox box(nullptr, look, 0x123456, 0x00FF00);
        const QWidget* w = box.Widget();
        if (look == Look::framework || look == Look::readsPalette)
            EXPECT_TRUE(Shows(w, kBackground, colour));
        else
            EXPECT_TRUE(SetsNone(w, kBackground));
        if (look == Look::ownPainting) {
            EXPECT_TRUE(SetsNone(w, kForeground));
            EXPECT_EQ(w->palette(), natural.palette());
        } else {
            EXPECT_TRUE(Shows(w, kForeground, text));
        }
        if (look == Look::readsPalette) {
            EXPECT_EQ(box.textSeenByColour, text);
        }
    }
}

// Controls made alike share how they started, yet each one's later colour or
// font colour reaches its own widget only; a parent's font colour reaches a
// child that follows the parent's font, and not one with a font of its own.
TEST(ControlLook, EachControlKeepsItsOwnColours)
{
    TLookBox parent(nullptr, Look::framework);
    std::vector<TLookBox*> boxes;
    for (int i = 0; i < 4; ++i) {
        boxes.push_back(new TLookBox(&parent, Look::framework));
        boxes.back()->SetParent(&parent);
    }
    boxes[0]->SetColor(clRed);
    boxes[1]->GetFont()->SetColor(clBlue);
    parent.GetFont()->SetColor(clLime);

    const QColor window = ToQColor(clWindow), red = ToQColor(clRed), blue = ToQColor(clBlue), lime = ToQColor(clLime);
    EXPECT_TRUE(Shows(boxes[0]->Widget(), kBackground, red));
    EXPECT_TRUE(Shows(boxes[0]->Widget(), kForeground, lime));
    EXPECT_TRUE(Shows(boxes[1]->Widget(), kBackground, window));
    EXPECT_TRUE(Shows(boxes[1]->Widget(), kForeground, blue));
    for (TLookBox* box : {boxes[2], boxes[3]}) {
        EXPECT_TRUE(Shows(box->Widget(), kBackground, window));
        EXPECT_TRUE(Shows(box->Widget(), kForeground, lime));
    }
    EXPECT_TRUE(Shows(parent.Widget(), kForeground, lime));
}

// Controls of equal colours made alike keep one palette between them, placed
// before or after they take their colours; one of another colour keeps its
// own. The roles a control does not set hold what its widget would inherit,
// and a family that paints its own background still takes its parent's colour.
TEST(ControlLook, EqualColoursShareOnePaletteThatInheritsTheRest)
{
    TLookBox parent(nullptr, Look::framework, clYellow, clMaroon);
    const auto make = [&parent](Look look, TColor colour, bool hold) {
        std::optional<TControl::ColourHold> colourHold;
        if (hold)
            colourHold.emplace();
        auto* box = new TLookBox(&parent, look, colour, 0x00FF00, hold ? Wait::colour : Wait::nothing);
        box->SetParent(&parent);
        return box;
    };
    TLookBox* coloured[] {make(Look::framework, 0x123456, false), make(Look::framework, 0x123456, false)};
    TLookBox* waited[] {make(Look::framework, 0x123456, true), make(Look::framework, 0x123456, true)};
    TLookBox* other = make(Look::framework, clRed, true);
    TLookBox* own = make(Look::ownBackground, 0x123456, true);

    EXPECT_EQ(coloured[0]->Widget()->palette().cacheKey(), coloured[1]->Widget()->palette().cacheKey());
    EXPECT_EQ(waited[0]->Widget()->palette().cacheKey(), waited[1]->Widget()->palette().cacheKey());
    EXPECT_EQ(waited[0]->Widget()->palette(), coloured[0]->Widget()->palette());
    EXPECT_NE(waited[0]->Widget()->palette().cacheKey(), other->Widget()->palette().cacheKey());

    const QPalette inherited = QWidget(parent.Widget()).palette();
    const QPalette shown = waited[0]->Widget()->palette();
    for (QPalette::ColorGroup group : kGroups)
        for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText, QPalette::Light,
                                         QPalette::Dark, QPalette::Shadow, QPalette::Link})
            EXPECT_EQ(shown.brush(group, role), inherited.brush(group, role)) << group << "/" << role;
    EXPECT_TRUE(Shows(waited[0]->Widget(), kBackground, ToQColor(0x123456)));
    EXPECT_TRUE(Shows(waited[0]->Widget(), kForeground, ToQColor(0x00FF00)));

    EXPECT_TRUE(SetsNone(own->Widget(), kBackground));
    parent.SetColor(clAqua);
    EXPECT_EQ(own->Widget()->palette().color(QPalette::Window), ToQColor(clAqua));
}

// A control whose colour (or only its font) waits under a hold ends with the
// palette of one made without it: placed under its parent, left unplaced
// until the hold ends, or given another colour or font colour while it waits.
TEST(ControlLook, ColourThatWaitsForTheParentEndsTheSame)
{
    enum class Step { place, leaveUnplaced, recolour, newFontColour };
    const auto make = [](TLookBox& parent, Look look, Wait wait, Step step, bool hold) {
        std::optional<TControl::ColourHold> colourHold;
        if (hold)
            colourHold.emplace();
        auto* box = new TLookBox(&parent, look, 0x123456, 0x00FF00, wait);
        if (step == Step::recolour)
            box->SetColor(clRed);
        if (step == Step::newFontColour)
            box->GetFont()->SetColor(clBlue);
        if (step != Step::leaveUnplaced)
            box->SetParent(&parent);
        return box;
    };
    TLookBox parent(nullptr, Look::framework, clYellow, clMaroon);
    const std::pair<Look, Wait> kinds[] {{Look::framework, Wait::colour},
                                         {Look::framework, Wait::font},
                                         {Look::ownBackground, Wait::colour},
                                         {Look::readsPalette, Wait::colour}};
    for (const auto& [look, wait] : kinds)
        for (Step step : {Step::place, Step::leaveUnplaced, Step::recolour, Step::newFontColour}) {
            SCOPED_TRACE(std::to_string(int(look)) + "/" + std::to_string(int(wait)) + "/" + std::to_string(int(step)));
            TLookBox* held = make(parent, look, wait, step, true);
            TLookBox* plain = make(parent, look, wait, step, false);
            EXPECT_EQ(held->Widget()->palette(), plain->Widget()->palette());
            EXPECT_EQ(held->Widget()->palette().resolveMask(), plain->Widget()->palette().resolveMask());
            const QColor background = ToQColor(step == Step::recolour ? clRed : 0x123456);
            const QColor text = ToQColor(step == Step::newFontColour ? clBlue : 0x00FF00);
            if (look != Look::ownBackground) {
                EXPECT_TRUE(Shows(held->Widget(), kBackground, background));
            }
            EXPECT_TRUE(Shows(held->Widget(), kForeground, text));
            // A family that reads the palette after its colour sees the font
            // colour in force when the colour lands.
            if (look == Look::readsPalette) {
                EXPECT_EQ(held->textSeenByColour, text);
            }
        }
}

// Whether the widget shows the control's font (name, size, style).
::testing::AssertionResult ShowsItsFont(const TControl* control)
{
    const QFont want = control->GetFont()->ToQFont(), shown = control->Widget()->font();
    if (shown.family() == want.family() && shown.pixelSize() == want.pixelSize() && shown.bold() == want.bold() &&
        shown.italic() == want.italic())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << control->GetName() << " shows " << shown.family().toStdString() << " "
                                         << shown.pixelSize() << "px, its font is " << want.family().toStdString()
                                         << " " << want.pixelSize() << "px";
}

// A control made under a hold may show its font by inheriting it from the
// window above, when that window carries the same font. Whatever happens above
// it later, each widget shows its own control's font: the parent's font
// changes (a child that follows it, one with a font of its own, a panel of its
// own font holding a child that follows the panel), the control moves to a
// parent of another font, or it is never placed.
TEST(ControlLook, EachWidgetShowsItsControlsFont)
{
    enum class Step { parentFontChanges, movesToAnotherFont, neverPlaced };
    for (Wait wait : {Wait::colour, Wait::font})
        for (bool followsParent : {true, false})
            for (Step step : {Step::parentFontChanges, Step::movesToAnotherFont, Step::neverPlaced}) {
                SCOPED_TRACE(std::to_string(int(wait)) + "/" + std::to_string(followsParent) + "/" +
                             std::to_string(int(step)));
                TLookBox form(nullptr, Look::framework), other(nullptr, Look::framework);
                other.GetFont()->SetSize(14);
                TLookBox* panel = nullptr;
                TLookBox* box = nullptr;
                TLookBox* inner = nullptr;
                {
                    TControl::ColourHold hold;
                    panel = new TLookBox(&form, Look::framework, clWindow, clWindowText, wait);
                    panel->SetName("panel");
                    panel->SetParent(&form);
                    panel->SetParentFont(followsParent);
                }
                {
                    TControl::ColourHold hold;
                    box = new TLookBox(&form, Look::framework, clWindow, clWindowText, wait);
                    box->SetName("box");
                    if (step != Step::neverPlaced)
                        box->SetParent(&form);
                    box->SetParentFont(followsParent);
                }
                {
                    TControl::ColourHold hold;
                    inner = new TLookBox(&form, Look::framework, clWindow, clWindowText, wait);
                    inner->SetName("inner");
                    inner->SetParent(panel);
                }
                if (step == Step::parentFontChanges)
                    form.GetFont()->SetSize(20);
                if (step == Step::movesToAnotherFont) {
                    box->SetParent(&other);
                    panel->SetParent(&other);
                }
                for (TControl* c : std::initializer_list<TControl*> {panel, box, inner})
                    EXPECT_TRUE(ShowsItsFont(c));
                delete box;
                delete panel;
            }
}

// Fonts made in turn, more of them than are kept for reuse, and then again in
// another order: each comes out with its own face, size and style, also when
// a font differs from one made before only in its style or its size.
TEST(ControlLook, FontsMadeInTurnKeepTheirOwnFaceSizeAndStyle)
{
    struct Want {
        const char* name;
        int32_t height;
        TFontStyles style;
    };
    const Want kFonts[] {
        {"MS Sans Serif", -11, 0},
        {"Courier New", -11, 0},
        {"MS Sans Serif", -11, 1u << fsBold},
        {"MS Sans Serif", -13, 0},
        {"Arial", 12, (1u << fsItalic) | (1u << fsUnderline)},
        {"Courier New", -11, 1u << fsStrikeOut},
        {"Arial", -12, 0},
    };
    TFont font;
    for (int pass = 0; pass < 3; ++pass)
        for (std::size_t i = 0; i < std::size(kFonts); ++i) {
            const Want& want = kFonts[pass == 1 ? std::size(kFonts) - 1 - i : (i * 3) % std::size(kFonts)];
            SCOPED_TRACE(std::to_string(pass) + "/" + want.name + "/" + std::to_string(want.height) + "/" +
                         std::to_string(want.style));
            font.SetName(want.name);
            font.SetHeight(want.height);
            font.SetStyle(want.style);
            const QFont made = font.ToQFont();
            EXPECT_EQ(made.family(), QString::fromLatin1(want.name));
            EXPECT_EQ(made.pixelSize(), std::abs(want.height));
            EXPECT_EQ(made.bold(), (want.style & (1u << fsBold)) != 0);
            EXPECT_EQ(made.italic(), (want.style & (1u << fsItalic)) != 0);
            EXPECT_EQ(made.underline(), (want.style & (1u << fsUnderline)) != 0);
            EXPECT_EQ(made.strikeOut(), (want.style & (1u << fsStrikeOut)) != 0);
        }
}

} // namespace
