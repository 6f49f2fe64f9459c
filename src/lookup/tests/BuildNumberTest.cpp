// BuildNumberFromKeywords: the day count from the epoch to the newest date keyword.
#include "lookup/LookupVersion.h"

#include <gtest/gtest.h>

TEST(BuildNumber, DaysFromTheEpochToTheNewestDate)
{
    // Seven filler characters take the place of "$Date: ", so the year starts at character 8,
    // where the keyword reader looks for it.
    const std::string epoch = "_______2006-11-29";
    struct Case
    {
        std::vector<std::string> keywords;
        std::string expected;
    };
    // From 29 November 2006 to 29 November 2012 is 2192 days, and 159 more reach 7 May 2013, hence
    // 2351. An entry that forms no date is passed over when another one does.
    const Case cases[] = {
        {{"$Date: 2013-05-07 14:50:09 +0400 (Tue, 07 May 2013) $"}, "2351"},
        {{"$Date: 2010-01-01 10:00:00 +0000 $", "$Date: 2013-05-07 14:50:09 +0400 $",
          "$Date: garbage $"},
         "2351"},
        {{"$Date: 2006-11-29 00:00:00 $"}, "0"},
        {{"$Date: 2005-01-01 00:00:00 $"}, ""}, // epoch later
        {{"$Date: 2013-02-30 00:00:00 $"}, ""}, // no such day
        {{"$Date$"}, ""},
        {{}, ""},
    };
    for (const Case &c : cases) {
        std::string joined;
        for (const std::string &keyword : c.keywords)
            joined += keyword + '|';
        EXPECT_EQ(lookup::BuildNumberFromKeywords(epoch, c.keywords), c.expected) << joined;
    }
}
