/*
 * Parses each embedded catalog, requires more than one entry in it, and checks that the domains
 * with a German catalog are exactly the four listed, so a missing domain and an unexpected one
 * both fail.
 */
#include "host/i18n/EmbeddedCatalogs.h"

#include <set>
#include <string>

#include <gtest/gtest.h>

#include "host/i18n/MoCatalog.h"

namespace host::i18n {
namespace {

TEST(EmbeddedCatalogsTest, EveryDomainHasAReadableGermanCatalog) {
  std::set<std::string> domains;
  for (const TEmbeddedCatalog& embedded : EmbeddedCatalogs()) {
    SCOPED_TRACE(std::string(embedded.Domain));
    const std::optional<TMoCatalog> catalog = TMoCatalog::Read(embedded.Data);
    ASSERT_TRUE(catalog);
    EXPECT_GT(catalog->Count(), 1u);
    if (embedded.Language == "de") domains.insert(std::string(embedded.Domain));
  }
  EXPECT_EQ(domains, (std::set<std::string>{"default", "dialogs", "units", "runtime"}));
}

}  // namespace
}  // namespace host::i18n
