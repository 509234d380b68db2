/*
 * Pins down how PhoneHost::DesktopAddress turns a store details address into the store's web page
 * and leaves other addresses unchanged. It compares strings only and needs no fixture.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host/PhoneHost.h"

namespace fc {
namespace {

TEST(StoreAddress, StoreDetailsOpenTheStoresWebPage) {
    const std::string page = "https://play.google.com/store/apps/details?id=";
    struct Case {
        std::string given;
        std::string opened;
    };
    // The identifier ends at "&" or "#", so "a b/c?d#" yields "a b/c?d", encoded as
    // "a%20b%2Fc%3Fd". A percent sign that already starts an escape is kept, while the lone one in
    // "100%" becomes "%25". The id parameter may stand behind others but must match by its full
    // name: "ids" does not count.
    const std::vector<Case> cases = {
        {"market://details?id=com.frostclimb.other", page + "com.frostclimb.other"},
        {"MARKET://Details?id=com.a_b-c~d", page + "com.a_b-c~d"},
        {"market://details?id=com.x&referrer=utm_source%3Dgame", page + "com.x"},
        {"market://details?referrer=a&id=com.y", page + "com.y"},
        {"market://details?id=com.z#top", page + "com.z"},
        // Anything else in the identifier is encoded, never passed through as address syntax.
        {"market://details?id=a b/c?d#", page + "a%20b%2Fc%3Fd"},
        {"market://details?id=\xC3\xA9t\xC3\xA9", page + "%C3%A9t%C3%A9"},
        {"market://details?id=a%20b", page + "a%20b"},  // already encoded: not twice
        {"market://details?id=100%", page + "100%25"},
        // No identifier to map: handed on as given.
        {"market://details?id=", "market://details?id="},
        {"market://details?ids=com.x", "market://details?ids=com.x"},
        {"market://search?q=frostclimb", "market://search?q=frostclimb"},
        {"https://frostclimb.example/market://details?id=x", "https://frostclimb.example/market://details?id=x"},
        {"http://frostclimb.example/a", "http://frostclimb.example/a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        EXPECT_EQ(PhoneHost::DesktopAddress(c.given), c.opened);
    }
}

}  // namespace
}  // namespace fc
