// The engine's way to the submission component: made by class name, its
// events bound to the client's event list.
#include "client/submission/EFIPRegistration.h"

#include "submission/efip/EFIPProtocol.h"

#include "client/forms/ClassRegistry.h"
#include "client/road/EventList.h"
#include "client/forms/FormReader.h"
#include "client/road/Globals.h"
#include "support/ProcessHooksGuard.h"

#include <gtest/gtest.h>

#include <memory>

TEST(EFIPRegistration, EngineCreatesTheComponentAndBindsItsEvents)
{
    // Declared first, so it is destroyed last, after made and events have gone.
    const e3test::ProcessHooksGuard hooks;
    // Registration has to happen before the lookup by class name below, which the test requires to
    // succeed.
    efip::RegisterEFIPClasses();
    client::TEventList events(nullptr);
    // Installs the local list as the client's event list, so the bindings below have a list to
    // land in.
    client::SetEventListObject(&events);

    // The requested name "Te3EFIPProtocol" differs from the class name the component reports,
    // "Te3_EFIPProtocol", which is checked next.
    std::unique_ptr<fw::TComponent> made(client::CreateComponentByClassName("Te3EFIPProtocol", nullptr));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->ClassName(), "Te3_EFIPProtocol");
    for (const char* name :
         {"OnEFIPDebug", "OnEFIPError", "OnEFIPExit", "OnEFIPReceipt", "OnEFIPWaitRequest", "OnEFIPWaitCommand"}) {
        // The event name is streamed into the failure message, so a throwing binding names itself.
        EXPECT_NO_THROW(client::BindEventProperty("Te3_EFIPProtocol", name, made.get())) << name;
    }
    // Only two of the six bound handlers are checked for being set after binding.
    auto& p = static_cast<efip::TCustomEFIPProtocol&>(*made);
    EXPECT_TRUE(p.OnEFIPExit);
    EXPECT_TRUE(p.OnEFIPReceipt);
}
