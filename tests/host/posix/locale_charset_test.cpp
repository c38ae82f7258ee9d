/*
 * Runs localeCharset() against a table of environments, writing each row into the process's real
 * environment just before the call. The fixture saves the variables before the test body and
 * restores them afterwards, so the rows leave no trace for later tests in the same process.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "host/posix/locale_charset.h"

namespace tolmar::host {
namespace {

// The three variables as setlocale reads them; the test's own are put back.
class LocaleVariables : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : names) {
            const char* value = std::getenv(name);
            // Copied into a string, since a later setenv may invalidate the pointer from getenv;
            // nullopt records a variable that was not set at all.
            saved_.push_back(value != nullptr ? std::optional<std::string>(value) : std::nullopt);
        }
    }
    void TearDown() override {
        // Relies on SetUp having pushed one value per name, in the order of names.
        for (std::size_t i = 0; i < std::size(names); ++i) set(names[i], saved_[i]);
    }
    static void set(const char* name, const std::optional<std::string>& value) {
        // An empty string still sets the variable; only nullopt removes it.
        if (value) {
            ::setenv(name, value->c_str(), 1);
        } else {
            ::unsetenv(name);
        }
    }
    static constexpr const char* names[] = {"LC_ALL", "LC_CTYPE", "LANG"};
    std::vector<std::optional<std::string>> saved_;
};

TEST_F(LocaleVariables, CharsetIsTheOneTheDecidingNameCarries) {
    struct Case {
        std::optional<std::string> all, ctype, lang;
        TerminalCharset charset;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, "de_DE.UTF-8", TerminalCharset::utf8},
        {std::nullopt, std::nullopt, "C.utf8", TerminalCharset::utf8},
        {std::nullopt, std::nullopt, "de_DE.ISO-8859-1", TerminalCharset::latin1},
        {std::nullopt, std::nullopt, "de_DE.ISO-8859-15@euro", TerminalCharset::latin9},
        {std::nullopt, std::nullopt, "de_DE", TerminalCharset::ascii},  // no set named
        {std::nullopt, std::nullopt, "C", TerminalCharset::ascii},
        {std::nullopt, std::nullopt, std::nullopt, TerminalCharset::ascii},
        // LC_ALL before LC_CTYPE before LANG; an empty one does not count.
        {"C", "de_DE.UTF-8", "de_DE.UTF-8", TerminalCharset::ascii},
        {std::nullopt, "de_DE.ISO-8859-1", "C.UTF-8", TerminalCharset::latin1},
        {"", "", "de_DE.UTF-8", TerminalCharset::utf8},
    };
    // Each row sets or unsets all three, so nothing carries over: the "C" left in LC_ALL by one
    // row would otherwise turn the next row's latin1 into ascii.
    for (const Case& c : cases) {
        set("LC_ALL", c.all);
        set("LC_CTYPE", c.ctype);
        set("LANG", c.lang);
        EXPECT_EQ(localeCharset(), c.charset)
            << c.all.value_or("-") << " " << c.ctype.value_or("-") << " " << c.lang.value_or("-");
    }
}

}  // namespace
}  // namespace tolmar::host
