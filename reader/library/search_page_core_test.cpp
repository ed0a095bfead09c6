#include "reader/library/search_page_core.h"

#include "reader/platform/files.h"
#include "reader/platform/test_support.h"

#include <gtest/gtest.h>

namespace tavorin::test {

// Off for a new user, remembered once chosen, and a file that is not the page's own gives the default
// (and is kept aside for a look).
TEST(SearchPageChoices, OffAtFirstRememberedAndDefaultOnDamage) {
    ScratchDir dir;
    EXPECT_FALSE(loadSearchPageChoices(dir.path()).asYouType);
    ASSERT_TRUE(saveSearchPageChoices(dir.path(), {true}));
    EXPECT_TRUE(loadSearchPageChoices(dir.path()).asYouType);
    ASSERT_TRUE(saveSearchPageChoices(dir.path(), {false}));
    EXPECT_FALSE(loadSearchPageChoices(dir.path()).asYouType);
    ASSERT_TRUE(writeWholeFile(dir.path() / "search.cfg", "as-you-type=yes please\n"));
    EXPECT_FALSE(loadSearchPageChoices(dir.path()).asYouType);
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "search.cfg.damaged"));
}

} // namespace tavorin::test
