#include "RealInputForm.h"

#include "client/forms/ClientForm.h"
#include "support/WaitFor.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

namespace e3test {

void RealInputForm::SetUp()
{
    if (!X11SkipReason().empty())
        GTEST_SKIP() << "no X server for real input: " << X11SkipReason();
    ClientFixture::SetUp();
    list = std::make_unique<client::TEventList>(nullptr);
    client::SetEventListObject(list.get());
}

void RealInputForm::TearDown()
{
    if (!list)
        return;
    fw::TCustomForm::SetMainForm(nullptr);
    delete form;
    form = nullptr;
    ClientFixture::TearDown();
    list.reset();
}

void ManagedRealInputForm::SetUp()
{
    if (const std::string why = StartWindowManager(); !why.empty())
        GTEST_SKIP() << "no window manager: " << why;
    RealInputForm::SetUp();
}

client::Te3_ClientForm* RealInputForm::Show(const std::string& description)
{
    form = dynamic_cast<client::Te3_ClientForm*>(LoadLines(description));
    EXPECT_NE(form, nullptr) << "the description made no form";
    if (!form)
        return nullptr;
    theClient->SetCurrentForm(form);
    form->Show();
    QWidget* window = form->Widget();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window, 30000)) << "the form never showed";
    EXPECT_TRUE(WaitFor([window] { return window->isActiveWindow(); })) << "the form never became active";
    EXPECT_TRUE(real::Settle());
    TakeSent();
    return form;
}

QPoint RealInputForm::At(const fw::TControl* control, int x, int y)
{
    return control->Widget()->mapToGlobal(QPoint(x, y));
}

QPoint RealInputForm::Centre(const fw::TControl* control)
{
    return control->Widget()->mapToGlobal(control->Widget()->rect().center());
}

std::vector<std::string> RealInputForm::TakeSent()
{
    std::vector<std::string> out;
    const auto calls = engine->CallsOf("ExecuteEvent");
    for (size_t i = seen; i < calls.size(); ++i) {
        std::string text = calls[i].args.at(3) + ":";
        const std::string& body = calls[i].args.at(4);
        for (size_t start = 0; start < body.size();) {
            size_t end = body.find("\r\n", start);
            if (end == std::string::npos)
                end = body.size();
            text += " " + body.substr(start, end - start);
            start = end + 2;
        }
        out.push_back(text);
    }
    seen = calls.size();
    return out;
}

std::vector<std::string> RealInputForm::SentAfter(size_t count)
{
    EXPECT_TRUE(WaitFor([&] { return engine->CallsOf("ExecuteEvent").size() >= seen + count; }))
        << "fewer than " << count << " engine events arrived";
    EXPECT_TRUE(real::Settle()) << "the input never all arrived";
    return TakeSent();
}

} // namespace e3test
