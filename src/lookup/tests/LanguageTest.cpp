// ChooseLanguage: which translation layer codes give "en", "ru" or a switch to English.
#include "lookup/LookupVersion.h"

#include <gtest/gtest.h>

struct LanguageCase
{
    const char *layerCode;
    const char *code;
    int index;
    bool switched;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// LanguageCase; a failing case is then shown by its layer code.
void PrintTo(const LanguageCase &c, std::ostream *os)
{
    *os << '"' << c.layerCode << '"';
}

class LanguageChoice : public ::testing::TestWithParam<LanguageCase>
{
};

TEST_P(LanguageChoice, SettlesCodeAndIndex)
{
    const LanguageCase c = GetParam();
    const lookup::TLanguageChoice choice = lookup::ChooseLanguage(c.layerCode);
    EXPECT_EQ(choice.code, c.code);
    EXPECT_EQ(choice.index, c.index);
    EXPECT_EQ(choice.switchToEnglish, c.switched);
}

// The last column tells real English from the fallback: "en_GB" is cut at the underscore and needs
// no switch, while "de" gives the same code and index but asks for one.
INSTANTIATE_TEST_SUITE_P(
    Codes, LanguageChoice,
    ::testing::Values(LanguageCase {"ru_RU", "ru", 1, false}, LanguageCase {"ru", "ru", 1, false},
                      LanguageCase {"en_GB", "en", 0, false}, LanguageCase {"en", "en", 0, false},
                      LanguageCase {"de", "en", 0, true},
                      LanguageCase {"RU", "en", 0, true}, // case-sensitive
                      LanguageCase {"C", "en", 0, true}, LanguageCase {"", "en", 0, true}));
