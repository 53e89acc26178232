#include "net/BasicAuth.h"

#include <gtest/gtest.h>

TEST(BasicCredentials, AreTheSchemeAndTheBase64OfUserColonPassword)
{
    const struct {
        const char* user;
        const char* password;
        const char* expected;
    } cases[] = {
        {"Aladdin", "open sesame", "Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ=="},
        // Only the first colon separates: one in the password stays its own.
        {"alice", "s3:cret", "Basic YWxpY2U6czM6Y3JldA=="},
        {"", "", "Basic Og=="},
        // The bytes as given, UTF-8 here, without any conversion.
        {"j\xc3\xb6rg", "x", "Basic asO2cmc6eA=="},
    };
    for (const auto& c : cases)
        EXPECT_EQ(e3net::BasicCredentials(c.user, c.password), c.expected) << c.user;
}
