// The viewer among the client's forms: the engine finds it by its name while
// it exists.
#include "client/Client.h"
#include "client/ClientSender.h"
#include "client/FormReader.h"
#include "client/Globals.h"
#include "client/submission/ViewerConnection.h"
#include "framework/Form.h"
#include "submission/viewer/FormPDFView.h"
#include "support/ScriptedEngine.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

const char* const kName = "ClientFormPDFView";

class ViewerFormList : public ::testing::Test {
protected:
    void SetUp() override
    {
        client::ConnectDocumentViewer();
        theClient = std::make_unique<client::TClient>("Test");
        theClient->SetEngine(&engine);
        client::SetClient(theClient.get());
    }
    void TearDown() override
    {
        viewer::ClosePDFView();
        theClient.reset();
        client::SetClient(nullptr);
        fw::TComponent::DeleteReleased();
    }

    int Listed(const std::string& name) const
    {
        int n = 0;
        for (const auto& item : theClient->Forms().Items())
            n += fw::SameText(item.name, name);
        return n;
    }

    e3test::ScriptedEngine engine;
    std::unique_ptr<client::TClient> theClient;
};

TEST_F(ViewerFormList, ListedUnderItsNameWhileTheViewerExists)
{
    ASSERT_TRUE(viewer::CreatePDFView(10, 10, 600, 500));
    fw::TCustomForm* entry = theClient->Forms().Find(kName);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->GetName(), kName);
    // The engine's names ignore case.
    EXPECT_EQ(client::FindComponentByName(nullptr, "CLIENTFORMPDFVIEW", false), entry);

    // A new viewer takes the old one's place in the list, never a second one beside it.
    ASSERT_TRUE(viewer::CreatePDFView(10, 10, 600, 500));
    EXPECT_EQ(Listed(kName), 1);

    viewer::ClosePDFView();
    EXPECT_EQ(Listed(kName), 0);
    EXPECT_EQ(client::FindComponentByName(nullptr, kName, false), nullptr);
}

// The engine may free the entry, and the client may end before the viewer;
// the viewer then closes without freeing the entry a second time.
TEST_F(ViewerFormList, EntryFreedByOthersLeavesTheViewerToCloseAlone)
{
    ASSERT_TRUE(viewer::CreatePDFView(10, 10, 600, 500));
    client::FreeEngineComponent(theClient->Forms().Find(kName));
    EXPECT_EQ(Listed(kName), 0);
    fw::TComponent::DeleteReleased();
    viewer::ClosePDFView();

    ASSERT_TRUE(viewer::CreatePDFView(10, 10, 600, 500));
    theClient.reset();
    client::SetClient(nullptr);
    viewer::ClosePDFView();
    EXPECT_EQ(viewer::CurrentPDFView(), nullptr);
}

} // namespace
