// The unit's Wi-Fi text as the library hands it over, well formed or not.
#include "core/worker/UnitWlanText.h"

#include <gtest/gtest.h>

namespace {

struct WlanCase {
    const char* name;
    const char* text;
    bool parsed;
    int apMode;
    int mainChannel;
    int subChannel;
    int rssi;
};

const WlanCase kCases[] = {
    {"access point", "WLANMODE=AP\n\rMAINCHAN=6\n\rSUBCHAN=2\n\rRSSI=70", true, 1, 6, 2, 70},
    {"station", "WLANMODE=STA\n\rMAINCHAN=11\n\rSUBCHAN=0\n\rRSSI=255", true, 0, 11, 0, 255},
    {"mode in lower case is not AP", "WLANMODE=ap\n\rMAINCHAN=1\n\rSUBCHAN=1\n\rRSSI=1", true, 0, 1, 1, 1},
    {"numbers keep their low 8 bits", "WLANMODE=AP\n\rMAINCHAN=257\n\rSUBCHAN=-1\n\rRSSI=99999999999", true, 1, 1,
     255, 255},
    {"any whitespace between fields", "WLANMODE=AP MAINCHAN= 3\r\nSUBCHAN=\t4 RSSI=5 trailing", true, 1, 3, 4, 5},
    {"no whitespace between fields", "WLANMODE=APMAINCHAN=3", false, 0, 0, 0, 0},
    {"mode filling its field", "WLANMODE=123456789\n\rMAINCHAN=1\n\rSUBCHAN=2\n\rRSSI=3", true, 0, 1, 2, 3},
    {"mode longer than its field", "WLANMODE=1234567890\n\rMAINCHAN=1\n\rSUBCHAN=2\n\rRSSI=3", false, 0, 0, 0, 0},
    {"empty mode", "WLANMODE=\n\rMAINCHAN=1\n\rSUBCHAN=2\n\rRSSI=3", false, 0, 0, 0, 0},
    {"missing RSSI", "WLANMODE=AP\n\rMAINCHAN=1\n\rSUBCHAN=2", false, 0, 0, 0, 0},
    {"number without digits", "WLANMODE=AP\n\rMAINCHAN=x\n\rSUBCHAN=2\n\rRSSI=3", false, 0, 0, 0, 0},
    {"sign without digits", "WLANMODE=AP\n\rMAINCHAN=1\n\rSUBCHAN=2\n\rRSSI=-", false, 0, 0, 0, 0},
    {"leading blank before the pattern", " WLANMODE=AP\n\rMAINCHAN=1\n\rSUBCHAN=2\n\rRSSI=3", false, 0, 0, 0, 0},
    {"empty text", "", false, 0, 0, 0, 0},
};

TEST(UnitWlanText, ReadsThePatternAndChangesNothingWhenAFieldIsBad) {
    for (const WlanCase& c : kCases) {
        SCOPED_TRACE(c.name);
        UnitWlanValues values{7, 7, 7, 7};
        EXPECT_EQ(ParseUnitWlanText(c.text, values), c.parsed);
        if (c.parsed) {
            EXPECT_EQ(values.apMode, c.apMode);
            EXPECT_EQ(values.mainChannel, c.mainChannel);
            EXPECT_EQ(values.subChannel, c.subChannel);
            EXPECT_EQ(values.rssi, c.rssi);
        } else {
            EXPECT_EQ(values.apMode, 7);
            EXPECT_EQ(values.mainChannel, 7);
            EXPECT_EQ(values.subChannel, 7);
            EXPECT_EQ(values.rssi, 7);
        }
    }
}

}  // namespace
