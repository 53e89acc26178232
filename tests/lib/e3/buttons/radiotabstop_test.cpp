#include "e3/buttons/RadioButton.h"
#include "e3/containers/Panel.h"
#include "framework/Form.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Three radio buttons A, B, C of one form, none checked at first, and a panel
// beside them. The group's Tab stop is the checked showing and enabled button,
// else the first showing and enabled one in tab order; a walk through the tab
// order may keep that answer for its length only, so after every change the
// stop must follow.
class RadioTabStopTest : public ::testing::Test {
protected:
    RadioTabStopTest()
    {
        form.SetBounds(0, 0, 300, 200);
        for (int i = 0; i < 3; ++i) {
            radios.push_back(new e3::Te3_RadioButton(&form));
            radios.back()->SetParent(&form);
            radios.back()->SetBounds(10, 10 + 25 * i, 120, 20);
        }
        panel = new e3::Te3_Panel(&form);
        panel->SetParent(&form);
        panel->SetBounds(150, 10, 120, 100);
        form.Widget()->show();
    }

    // Which of A, B, C say they are a stop, e.g. "A" or "-" for none.
    std::string Stops() const
    {
        std::string out;
        for (size_t i = 0; i < radios.size(); ++i)
            if (radios[i]->IsTabStop())
                out += static_cast<char>('A' + i);
        return out.empty() ? "-" : out;
    }

    std::string Name(const fw::TWinControl* c) const
    {
        for (size_t i = 0; i < radios.size(); ++i)
            if (c == radios[i])
                return std::string(1, static_cast<char>('A' + i));
        return c ? "other" : "-";
    }

    fw::TCustomForm form {nullptr};
    std::vector<e3::Te3_RadioButton*> radios;
    e3::Te3_Panel* panel;
};

TEST_F(RadioTabStopTest, TheGroupsStopFollowsEveryChangeOfCheckedStateVisibilityEnablingOrderAndParent)
{
    auto& a = *radios[0];
    auto& b = *radios[1];
    auto& c = *radios[2];
    struct Step {
        const char* change;
        std::function<void()> apply;
        std::string stops;
        std::string firstByTab;
    };
    const std::vector<Step> steps {
        {"none checked", [] {}, "A", "A"},
        {"A hidden", [&] { a.SetVisible(false); }, "B", "B"},
        {"B disabled", [&] { b.SetEnabled(false); }, "C", "C"},
        {"A shown again", [&] { a.SetVisible(true); }, "A", "A"},
        {"C checked", [&] { c.SetChecked(true); }, "C", "C"},
        {"C hidden while checked", [&] { c.SetVisible(false); }, "AC", "A"},
        {"C shown again", [&] { c.SetVisible(true); }, "C", "C"},
        {"B enabled and checked",
         [&] {
             b.SetEnabled(true);
             b.SetChecked(true);
         },
         "B", "B"},
        {"B unchecked", [&] { b.SetChecked(false); }, "A", "A"},
        {"C first in tab order", [&] { c.SetTabOrder(0); }, "C", "C"},
        {"C moved onto the panel", [&] { c.SetParent(panel); }, "AC", "A"},
        {"A disabled", [&] { a.SetEnabled(false); }, "BC", "B"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.change);
        step.apply();
        EXPECT_EQ(Stops(), step.stops) << "asked one by one";
        {
            const fw::TabWalk walk;
            EXPECT_EQ(Stops(), step.stops) << "asked within one walk";
            EXPECT_EQ(Stops(), step.stops) << "asked again within the same walk";
        }
        EXPECT_EQ(Name(form.FindNextControl(nullptr, true)), step.firstByTab) << "the first stop Tab reaches";
    }
}

} // namespace
