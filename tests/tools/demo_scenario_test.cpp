// The demo's scenario reads, and every form and file it names is there.
#include "Scenario.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

using namespace sampleengine;

// The demo scenario is read from the source tree, three folders above the test data folder, so the
// rules checked here are the ones the demo itself ships.
TEST(DemoScenarioTest, OpensTheApplicantFormModallyAndNamesOnlyFormsThatExist)
{
    const std::string demo = std::string(E3_TEST_DATA_DIR) + "/../../../tools/sample-engine/demo";
    const Scenario scenario = Scenario::Load(demo + "/scenario.txt");
    // The lookup uses the scenario's own start state, so the init rule must match before any
    // 'goto' has moved the state.
    const Rule* init = scenario.Find("Client.OnClientInit", "Client", scenario.startState);
    ASSERT_NE(init, nullptr);
    // Entries are compared as whole name and value pairs, so both the entry name and the form it
    // names must match exactly.
    EXPECT_NE(std::find(init->entries.begin(), init->entries.end(),
                        std::pair<std::string, std::string>("Client._CreateFormModal", "FormApplicant")),
              init->entries.end());
    // The splash is freed once the first form is made, before it shows.
    const auto at = [&](const std::string& name) {
        // Returns the first entry with that name, or end() when there is none. Comparing two
        // results with EXPECT_LT then checks their order within the rule.
        return std::find_if(init->entries.begin(), init->entries.end(),
                            [&](const auto& entry) { return entry.first == name; });
    };
    // Without this, a missing free entry would make at() return end(), and the order checks below
    // would compare against end() instead of a real entry.
    ASSERT_NE(at("FormSplash._Free"), init->entries.end());
    EXPECT_LT(at("Client._CreateFormModal"), at("FormSplash._Free"));
    EXPECT_LT(at("FormSplash._Free"), at("FormApplicant._ShowModal"));
    EXPECT_NE(scenario.Find("Client.OnClientDone", "Client", "done"), nullptr);
    // Every form opened modally by any rule must have its text file under forms/. The value is
    // streamed on failure, so the missing form is named.
    for (const Rule& rule : scenario.rules) {
        for (const auto& [name, value] : rule.entries) {
            if (name == "Client._CreateFormModal") {
                EXPECT_TRUE(std::filesystem::is_regular_file(demo + "/forms/" + value + ".txt")) << value;
            }
        }
    }
    // These two files are checked by fixed name, not derived from the rules.
    EXPECT_TRUE(std::filesystem::is_regular_file(demo + "/forms/logo.png"));
    EXPECT_TRUE(std::filesystem::is_regular_file(demo + "/files/terms.txt"));
}

TEST(DemoScenarioTest, TheApplicationsListServesItsRowsToADataListGrid)
{
    const std::string demo = std::string(E3_TEST_DATA_DIR) + "/../../../tools/sample-engine/demo";
    const Scenario scenario = Scenario::Load(demo + "/scenario.txt");
    // The opening rule is keyed on the button as sender and on the start state.
    const Rule* open = scenario.Find("Main.Applications", "btnApplications", scenario.startState);
    ASSERT_NE(open, nullptr);
    const auto has = [&](const std::string& name, const std::string& value) {
        return std::find(open->entries.begin(), open->entries.end(),
                         std::pair<std::string, std::string>(name, value)) != open->entries.end();
    };
    // The value is compared as one string, with its three fields joined by "<|>".
    EXPECT_TRUE(has("Client._Create", "TDGDataListClient<|>NIL<|>lstApps"));
    EXPECT_TRUE(has("lstApps.OnGetData", "Main.ApplicationRows"));
    EXPECT_TRUE(has("grdApps.DataList", "lstApps"));
    // The rows rule is found under the event that lstApps.OnGetData names, with the list itself as
    // sender.
    const Rule* rows = scenario.Find("Main.ApplicationRows", "lstApps", scenario.startState);
    ASSERT_NE(rows, nullptr);
    ASSERT_EQ(rows->rows.size(), 1u);
    EXPECT_EQ(rows->rows[0].name, "lstApps.TempData");
    // The total is the row count declared on the rule's 'rows' line, not the number of rows in any
    // reply.
    EXPECT_EQ(rows->rows[0].total, 100000);
}
