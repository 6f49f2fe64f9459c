// DemoMarks, DemoSubGroups, DemoGroups, DemoVendors, DemoOffers, DemoKindTexts: the fixed
// tables of the demo catalogue written out, with the engine bores of DemoEngineBore.
#include "mkcatalog/DemoData.h"

#include <cstring>

namespace {

// Builds the table of marks: a mark holds model families, a family holds bodies, and a body gives
// its first and last year, then its engines and gearboxes. Several engines share one string split
// by semicolons, so "2101 1.2;21011 1.3" stands for two. Rows are filled by position, so a new
// field in the middle of a struct shifts each value after it. Both enums are opened in the same
// scope, so an enumerator name present in both would not compile here.
std::vector<TDemoMark> MakeMarks()
{
    using enum EBodyStyle;
    using enum EOemStyle;
    // Engines and gearboxes are those the bodies were sold with on the Russian market.
    return {
        {"VAZ (LADA)",
         "ВАЗ",
         "VAZ",
         1,
         0,
         30,
         Vaz,
         {
             {"2101-2107 Classic",
              {
                  {"2101", Sedan, 1970, 1988, "2101 1.2;21011 1.3", "4-speed manual 2101", "2101"},
                  {"2103", Sedan, 1972, 1984, "2103 1.5", "4-speed manual 2101", "2103"},
                  {"2104", Wagon, 1984, 2012, "2105 1.3;2103 1.5;21067 1.6i",
                   "4-speed manual 2101;5-speed manual 21074", "2104"},
                  {"2105", Sedan, 1980, 2010, "2105 1.3;2104 1.5i",
                   "4-speed manual 2101;5-speed manual 21074", "2105"},
                  {"2106", Sedan, 1976, 2006, "2106 1.6;2103 1.5",
                   "4-speed manual 2101;5-speed manual 21074", "2106"},
                  {"2107", Sedan, 1982, 2012, "2103 1.5;2104 1.5i;21067 1.6i",
                   "4-speed manual 2101;5-speed manual 21074", "2107"},
              }},
             {"2108-21099 Samara",
              {
                  {"2108", Hatchback, 1984, 2003, "2108 1.3;21083 1.5;2111 1.5i",
                   "4-speed manual 2108;5-speed manual 2108", "2108"},
                  {"2109", Hatchback, 1987, 2004, "2108 1.3;21083 1.5;2111 1.5i",
                   "4-speed manual 2108;5-speed manual 2108", "2109"},
                  {"21099", Sedan, 1990, 2004, "21083 1.5;2111 1.5i", "5-speed manual 2108",
                   "21099"},
              }},
             {"2113-2115 Samara 2",
              {
                  {"2113", Hatchback, 2004, 2013, "2111 1.5i;11183 1.6i", "5-speed manual 2108",
                   "2113"},
                  {"2114", Hatchback, 2001, 2013, "2111 1.5i;11183 1.6i", "5-speed manual 2108",
                   "2114"},
                  {"2115", Sedan, 1997, 2012, "2111 1.5i;11183 1.6i", "5-speed manual 2108",
                   "2115"},
              }},
             {"2110-2112",
              {
                  {"2110", Sedan, 1995, 2007, "2110 1.5 8V;2111 1.5i 8V;2112 1.5 16V;21124 1.6 16V",
                   "5-speed manual 2112", "2110"},
                  {"2111", Wagon, 1998, 2009, "2111 1.5i 8V;2112 1.5 16V;21124 1.6 16V",
                   "5-speed manual 2112", "2111"},
                  {"2112", Hatchback, 1999, 2008, "2112 1.5 16V;21124 1.6 16V",
                   "5-speed manual 2112", "2112"},
              }},
             {"Kalina",
              {
                  {"1118", Sedan, 2004, 2013, "11183 1.6 8V;11186 1.6 8V;21126 1.6 16V",
                   "5-speed manual 2180", "1118"},
                  {"1119", Hatchback, 2006, 2013, "11183 1.6 8V;21126 1.6 16V",
                   "5-speed manual 2180", "1119"},
                  {"1117", Wagon, 2007, 2013, "11183 1.6 8V;21126 1.6 16V", "5-speed manual 2180",
                   "1117"},
                  {"2192", Hatchback, 2013, 2018, "11186 1.6 8V;21126 1.6 16V;21127 1.6 16V",
                   "5-speed manual 2181;4-speed automatic Jatco JF414E", "2192"},
                  {"2194", Wagon, 2013, 2018, "11186 1.6 8V;21127 1.6 16V",
                   "5-speed manual 2181;4-speed automatic Jatco JF414E", "2194"},
              },
              "LADA"},
             {"Priora",
              {
                  {"2170", Sedan, 2007, 2018, "21126 1.6 16V;21116 1.6 8V;21127 1.6 16V",
                   "5-speed manual 2180;AMT 2182", "2170"},
                  {"2171", Wagon, 2009, 2015, "21126 1.6 16V;21116 1.6 8V", "5-speed manual 2180",
                   "2171"},
                  {"2172", Hatchback, 2008, 2015, "21126 1.6 16V;21116 1.6 8V",
                   "5-speed manual 2180", "2172"},
              },
              "LADA"},
             {"Granta",
              {
                  {"2190", Sedan, 2011, 0, "11186 1.6 8V;21116 1.6 8V;21126 1.6 16V;21127 1.6 16V",
                   "5-speed manual 2181;4-speed automatic Jatco JF414E;AMT 2182", "2190"},
                  {"2191", Hatchback, 2014, 0, "11186 1.6 8V;21116 1.6 8V;21127 1.6 16V",
                   "5-speed manual 2181;4-speed automatic Jatco JF414E;AMT 2182", "2191"},
                  {"2192", Hatchback, 2018, 0, "21116 1.6 8V;21127 1.6 16V",
                   "5-speed manual 2181;4-speed automatic Jatco JF414E", "2192"},
                  {"2194", Wagon, 2018, 0, "21116 1.6 8V;21127 1.6 16V",
                   "5-speed manual 2181;4-speed automatic Jatco JF414E", "2194"},
              },
              "LADA"},
             {"Vesta",
              {
                  {"2180", Sedan, 2015, 0, "21129 1.6 16V;21179 1.8 16V;H4M 1.6 16V",
                   "5-speed manual 2180;JH3 5-speed manual;AMT 2182;CVT Jatco JF015E", "2180"},
                  {"2181", Wagon, 2017, 0, "21129 1.6 16V;21179 1.8 16V",
                   "5-speed manual 2180;AMT 2182;CVT Jatco JF015E", "2181"},
              },
              "LADA"},
             {"Niva 4x4",
              {
                  {"2121", Offroad, 1977, 1994, "2121 1.6", "4-speed manual 2121", "2121"},
                  {"21213", Offroad, 1994, 2006, "21213 1.7", "5-speed manual 21213", "21213"},
                  {"21214", Offroad, 1995, 0, "21214 1.7i", "5-speed manual 21213", "21214"},
                  {"2131", Offroad, 1993, 0, "21213 1.7;21214 1.7i", "5-speed manual 21213",
                   "2131"},
              },
              "LADA"},
             {"Largus",
              {
                  {"R90", Wagon, 2012, 0, "K7M 1.6 8V;K4M 1.6 16V;21129 1.6 16V",
                   "JH3 5-speed manual", "8450", Renault},
                  {"F90", Van, 2012, 0, "K7M 1.6 8V;K4M 1.6 16V", "JH3 5-speed manual", "8450",
                   Renault},
              },
              "LADA"},
         }},
        {"GAZ",
         "ГАЗ",
         "GAZ",
         1,
         0,
         7,
         Vaz,
         {
             {"Volga 3110",
              {{"3110", Sedan, 1997, 2005, "ZMZ-402 2.4;ZMZ-406 2.3", "5-speed manual 3110",
                "3110"}}},
             {"Volga 31105",
              {{"31105", Sedan, 2004, 2009, "ZMZ-406 2.3;Chrysler 2.4 DOHC", "5-speed manual 3110",
                "31105"}}},
             {"Gazelle",
              {
                  {"3302", Pickup, 1994, 2010, "ZMZ-402 2.4;ZMZ-406 2.3;ZMZ-405 2.5;UMZ-4216 2.9",
                   "5-speed manual 3302", "3302"},
                  {"2705", Van, 1995, 2010, "ZMZ-402 2.4;ZMZ-406 2.3;ZMZ-405 2.5;UMZ-4216 2.9",
                   "5-speed manual 3302", "2705"},
                  {"3221", Bus, 1996, 2010, "ZMZ-406 2.3;ZMZ-405 2.5;UMZ-4216 2.9",
                   "5-speed manual 3302", "3221"},
              }},
             {"Gazelle Business",
              {
                  {"3302 Business", Pickup, 2010, 0, "UMZ-4216 2.9;Cummins ISF 2.8",
                   "5-speed manual 3302", "3302"},
                  {"2705 Business", Van, 2010, 0, "UMZ-4216 2.9;Cummins ISF 2.8",
                   "5-speed manual 3302", "2705"},
              }},
             {"Gazelle Next",
              {
                  {"A21R22", Pickup, 2013, 0, "Cummins ISF 2.8;EvoTech 2.7",
                   "5-speed manual GAZ Next", "A21R22"},
                  {"A65R32", Bus, 2014, 0, "Cummins ISF 2.8;EvoTech 2.7", "5-speed manual GAZ Next",
                   "A65R32"},
              }},
             {"Sobol",
              {
                  {"2217", Bus, 1998, 0, "ZMZ-406 2.3;ZMZ-405 2.5;UMZ-4216 2.9;Cummins ISF 2.8",
                   "5-speed manual 3302", "2217"},
                  {"2752", Van, 1998, 0, "ZMZ-406 2.3;ZMZ-405 2.5;UMZ-4216 2.9;Cummins ISF 2.8",
                   "5-speed manual 3302", "2752"},
              }},
         }},
        {"UAZ",
         "УАЗ",
         "UAZ",
         1,
         0,
         5,
         Vaz,
         {
             {"469 / Hunter",
              {
                  {"469", Offroad, 1972, 1985, "UMZ-451 2.4", "4-speed manual 469", "469"},
                  {"3151", Offroad, 1985, 2003, "UMZ-417 2.4;UMZ-4213 2.9", "4-speed manual 469",
                   "3151"},
                  {"315195", Offroad, 2003, 0, "UMZ-4213 2.9;ZMZ-409 2.7;ZMZ-514 2.2 D",
                   "5-speed manual Dymos", "315195"},
              }},
             {"Patriot",
              {
                  {"3163", Suv, 2005, 0, "ZMZ-409 2.7;UMZ-4213 2.9;ZMZ-514 2.2 D;IVECO F1A 2.3 D",
                   "5-speed manual Dymos;6-speed automatic Punch", "3163"},
                  {"23632 Pickup", Pickup, 2008, 0, "ZMZ-409 2.7;ZMZ-514 2.2 D",
                   "5-speed manual Dymos", "23632"},
              }},
             {"Bukhanka",
              {
                  {"452", Van, 1965, 1985, "UMZ-451 2.4", "4-speed manual 469", "452"},
                  {"3741", Van, 1985, 0, "UMZ-417 2.4;UMZ-4213 2.9;ZMZ-409 2.7",
                   "4-speed manual 469;5-speed manual Dymos", "3741"},
                  {"2206", Bus, 1985, 0, "UMZ-417 2.4;UMZ-4213 2.9;ZMZ-409 2.7",
                   "4-speed manual 469;5-speed manual Dymos", "2206"},
                  {"3303", Pickup, 1985, 0, "UMZ-417 2.4;UMZ-4213 2.9;ZMZ-409 2.7",
                   "4-speed manual 469;5-speed manual Dymos", "3303"},
              }},
         }},
        {"RENAULT",
         "Renault",
         "Renault",
         0,
         0,
         9,
         Renault,
         {
             {"Logan",
              {
                  {"LS0 sedan", Sedan, 2004, 2015, "K7J 1.4 8V;K7M 1.6 8V;K4M 1.6 16V",
                   "JH3 5-speed manual;DP0 4-speed automatic", ""},
                  {"KS0 MCV wagon", Wagon, 2007, 2013, "K7J 1.4 8V;K7M 1.6 8V;K4M 1.6 16V",
                   "JH3 5-speed manual", ""},
              }},
             {"Logan II",
              {{"L8 sedan", Sedan, 2014, 2022, "K7M 1.6 8V;K4M 1.6 16V;H4M 1.6 16V",
                "JH3 5-speed manual;JR5 5-speed manual;DP2 4-speed automatic", ""}}},
             {"Sandero",
              {
                  {"BS0 hatchback", Hatchback, 2009, 2014, "K7M 1.6 8V;K4M 1.6 16V",
                   "JH3 5-speed manual;DP0 4-speed automatic", ""},
                  {"B8 Sandero II", Hatchback, 2014, 2022, "K7M 1.6 8V;K4M 1.6 16V;H4M 1.6 16V",
                   "JH3 5-speed manual;DP2 4-speed automatic;AMT Easy-R", ""},
              }},
             {"Duster",
              {
                  {"HS0", Suv, 2010, 2021, "K4M 1.6 16V;F4R 2.0 16V;K9K 1.5 dCi;H4M 1.6 16V",
                   "JR5 5-speed manual;TL8 6-speed manual;DP8 4-speed automatic", ""},
                  {"HM Duster II", Suv, 2021, 0, "H4M 1.6 16V;F4R 2.0 16V;H5Ht 1.3 TCe",
                   "JR5 5-speed manual;TL8 6-speed manual;CVT Jatco JF015E", ""},
              }},
             {"Megane II",
              {
                  {"BM0 hatchback", Hatchback, 2002, 2009,
                   "K4J 1.4 16V;K4M 1.6 16V;F4R 2.0 16V;K9K 1.5 dCi",
                   "JH3 5-speed manual;DP0 4-speed automatic;ND0 6-speed manual", ""},
                  {"LM0 sedan", Sedan, 2003, 2009, "K4M 1.6 16V;F4R 2.0 16V;K9K 1.5 dCi",
                   "JH3 5-speed manual;DP0 4-speed automatic", ""},
                  {"KM0 wagon", Wagon, 2003, 2009, "K4M 1.6 16V;F4R 2.0 16V;K9K 1.5 dCi",
                   "JH3 5-speed manual;DP0 4-speed automatic", ""},
              }},
             {"Kaptur",
              {{"J5 crossover", Suv, 2016, 2022, "H4M 1.6 16V;F4R 2.0 16V;H5Ht 1.3 TCe",
                "JR5 5-speed manual;TL8 6-speed manual;CVT Jatco JF015E;DP8 4-speed automatic",
                ""}}},
         }},
        {"HYUNDAI",
         "Hyundai",
         "Hyundai",
         0,
         0,
         10,
         Hyundai,
         {
             {"Solaris",
              {
                  {"RB sedan", Sedan, 2010, 2017, "G4FA 1.4;G4FC 1.6",
                   "M5CF1 5-speed manual;A4CF1 4-speed automatic", "4L"},
                  {"RB hatchback", Hatchback, 2011, 2017, "G4FA 1.4;G4FC 1.6",
                   "M5CF1 5-speed manual;A4CF1 4-speed automatic", "4L"},
                  {"HCR sedan", Sedan, 2017, 2022, "G4LC 1.4;G4FG 1.6",
                   "M6CF1 6-speed manual;A6GF1 6-speed automatic", "H5"},
              }},
             {"Accent",
              {{"LC sedan", Sedan, 1999, 2012, "G4EA 1.3;G4EC 1.5;G4ED 1.6",
                "M5AF3 5-speed manual;A4AF3 4-speed automatic", "25"}}},
             {"Elantra",
              {
                  {"XD", Sedan, 2000, 2006, "G4ED 1.6;G4GC 2.0",
                   "M5AF3 5-speed manual;A4AF3 4-speed automatic", "2D"},
                  {"HD", Sedan, 2006, 2011, "G4FC 1.6;G4GC 2.0",
                   "M5CF1 5-speed manual;A4CF1 4-speed automatic", "2H"},
                  {"MD", Sedan, 2010, 2016, "G4FG 1.6;G4NB 1.8",
                   "M6CF1 6-speed manual;A6GF1 6-speed automatic", "3X"},
                  {"AD", Sedan, 2016, 2020, "G4FG 1.6;G4NA 2.0",
                   "M6CF1 6-speed manual;A6GF1 6-speed automatic", "F2"},
              }},
             {"Creta",
              {
                  {"GS", Suv, 2016, 2021, "G4FG 1.6;G4NA 2.0",
                   "M6CF1 6-speed manual;A6GF1 6-speed automatic", "M0"},
                  {"SU2", Suv, 2021, 0, "G4FG 1.6;G4NA 2.0",
                   "M6CF1 6-speed manual;A6GF1 6-speed automatic", "BV"},
              }},
             {"Tucson",
              {
                  {"JM", Suv, 2004, 2010, "G4GC 2.0;D4EA 2.0 CRDi;G6BA 2.7 V6",
                   "M5GF2 5-speed manual;A4CF2 4-speed automatic", "2E"},
                  {"TL", Suv, 2015, 2020, "G4NA 2.0;G4FJ 1.6 T-GDI;D4HA 2.0 CRDi",
                   "M6GF2 6-speed manual;A6MF2 6-speed automatic;D7GF1 7-speed DCT", "D3"},
                  {"NX4", Suv, 2021, 0, "G4NA 2.0;G4KN 2.5",
                   "A6MF2 6-speed automatic;A8LF2 8-speed automatic", "N9"},
              }},
             {"Santa Fe",
              {
                  {"SM Classic", Suv, 2000, 2012, "G4JS 2.4;D4EA 2.0 CRDi;G6BA 2.7 V6",
                   "M5GF2 5-speed manual;A4AF3 4-speed automatic", "26"},
                  {"CM", Suv, 2006, 2012, "G4KE 2.4;D4EB 2.2 CRDi;G6EA 2.7 V6",
                   "M5GF2 5-speed manual;A5SR1 5-speed automatic", "2B"},
                  {"DM", Suv, 2012, 2018, "G4KE 2.4;D4HB 2.2 CRDi;G6DC 3.5 V6",
                   "M6GF2 6-speed manual;A6LF2 6-speed automatic", "2W"},
              }},
         }},
        {"KIA",
         "Kia",
         "Kia",
         0,
         0,
         10,
         Hyundai,
         {
             {"Rio",
              {
                  {"QB sedan", Sedan, 2011, 2017, "G4FA 1.4;G4FC 1.6",
                   "M5CF1 5-speed manual;A4CF1 4-speed automatic", "4Y"},
                  {"QB hatchback", Hatchback, 2011, 2017, "G4FA 1.4;G4FC 1.6",
                   "M5CF1 5-speed manual;A4CF1 4-speed automatic", "4Y"},
                  {"FB sedan", Sedan, 2017, 2022, "G4LC 1.4;G4FG 1.6",
                   "M6CF1 6-speed manual;A6GF1 6-speed automatic", "H0"},
              }},
             {"Cee'd",
              {
                  {"ED", Hatchback, 2006, 2012, "G4FA 1.4;G4FC 1.6;G4GC 2.0",
                   "M5CF1 5-speed manual;A4CF1 4-speed automatic", "1H"},
                  {"JD", Hatchback, 2012, 2018, "G4FA 1.4;G4FG 1.6",
                   "M6CF1 6-speed manual;A6GF1 6-speed automatic", "A2"},
                  {"CD", Hatchback, 2018, 0, "G4FG 1.6;G4FJ 1.6 T-GDI;G4LD 1.4 T-GDI",
                   "M6CF1 6-speed manual;A6GF1 6-speed automatic;D7GF1 7-speed DCT", "J7"},
              }},
             {"Sportage",
              {
                  {"JE/KM", Suv, 2004, 2010, "G4GC 2.0;D4EA 2.0 CRDi;G6BA 2.7 V6",
                   "M5GF2 5-speed manual;A4CF2 4-speed automatic", "1F"},
                  {"SL", Suv, 2010, 2016, "G4KD 2.0;D4HA 2.0 CRDi",
                   "M6GF2 6-speed manual;A6MF2 6-speed automatic", "3W"},
                  {"QL", Suv, 2016, 2022, "G4NA 2.0;G4FJ 1.6 T-GDI;D4HA 2.0 CRDi",
                   "M6GF2 6-speed manual;A6MF2 6-speed automatic;D7GF1 7-speed DCT", "F1"},
              }},
             {"Sorento",
              {
                  {"BL", Suv, 2002, 2009, "G4JS 2.4;D4CB 2.5 CRDi;G6CU 3.5 V6",
                   "M5GF2 5-speed manual;A5SR1 5-speed automatic", "3E"},
                  {"XM", Suv, 2009, 2014, "G4KE 2.4;D4HB 2.2 CRDi",
                   "M6GF2 6-speed manual;A6MF2 6-speed automatic", "2P"},
                  {"UM Prime", Suv, 2015, 2020, "G4KE 2.4;D4HB 2.2 CRDi;G6DC 3.5 V6",
                   "A6LF2 6-speed automatic;A8LF1 8-speed automatic", "C5"},
              }},
             {"Spectra",
              {{"LD sedan", Sedan, 2004, 2011, "S6D 1.6",
                "5-speed manual F5M;4-speed automatic F4A42", "2F"}}},
             {"Cerato",
              {
                  {"LD", Sedan, 2004, 2009, "G4ED 1.6;G4GC 2.0",
                   "M5AF3 5-speed manual;A4CF1 4-speed automatic", "2F"},
                  {"TD", Sedan, 2009, 2013, "G4FC 1.6;G4KD 2.0",
                   "M5CF1 5-speed manual;A4CF1 4-speed automatic", "1M"},
                  {"YD", Sedan, 2013, 2018, "G4FG 1.6;G4NA 2.0",
                   "M6CF1 6-speed manual;A6GF1 6-speed automatic", "A7"},
                  {"BD", Sedan, 2018, 0, "G4FG 1.6;G4NA 2.0",
                   "M6CF1 6-speed manual;A6GF1 6-speed automatic", "M6"},
              }},
         }},
        {"TOYOTA",
         "Toyota",
         "Toyota",
         0,
         0,
         9,
         Toyota,
         {
             {"Corolla",
              {
                  {"E120", Sedan, 2001, 2007, "3ZZ-FE 1.6;4ZZ-FE 1.4;1ZZ-FE 1.8",
                   "C50 5-speed manual;U341E 4-speed automatic", "02"},
                  {"E150", Sedan, 2006, 2013, "1ZR-FE 1.6;2ZR-FE 1.8;4ZZ-FE 1.4",
                   "C50 5-speed manual;U341E 4-speed automatic;MMT C50A", "12"},
                  {"E180", Sedan, 2013, 2019, "1ZR-FE 1.6;2ZR-FE 1.8;1NR-FE 1.33",
                   "C50 5-speed manual;C60 6-speed manual;K313 CVT", "02"},
              }},
             {"Camry",
              {
                  {"XV30", Sedan, 2001, 2006, "2AZ-FE 2.4;1MZ-FE 3.0",
                   "U241E 4-speed automatic;E351 5-speed manual", "33"},
                  {"XV40", Sedan, 2006, 2011, "2AZ-FE 2.4;2GR-FE 3.5",
                   "U250E 5-speed automatic;U660E 6-speed automatic", "33"},
                  {"XV50", Sedan, 2011, 2017, "6AR-FSE 2.0;2AR-FE 2.5;2GR-FE 3.5",
                   "U760E 6-speed automatic;U660E 6-speed automatic", "33"},
                  {"XV70", Sedan, 2017, 0, "6AR-FSE 2.0;A25A-FKS 2.5;2GR-FKS 3.5",
                   "U760E 6-speed automatic;UA80E 8-speed automatic", "06"},
              }},
             {"RAV4",
              {
                  {"XA20", Suv, 2000, 2005, "1AZ-FE 2.0;2AZ-FE 2.4",
                   "C250 5-speed manual;U140F 4-speed automatic", "42"},
                  {"XA30", Suv, 2005, 2012, "3ZR-FAE 2.0;2AZ-FE 2.4;1AZ-FE 2.0",
                   "EC60 6-speed manual;U241E 4-speed automatic;K111 CVT", "42"},
                  {"XA40", Suv, 2012, 2019, "1AR-FE 2.0;3ZR-FAE 2.0;2AR-FE 2.5",
                   "EC60 6-speed manual;K111 CVT;U760F 6-speed automatic", "42"},
                  {"XA50", Suv, 2019, 0, "M20A-FKS 2.0;A25A-FKS 2.5",
                   "K120 CVT;UA80E 8-speed automatic", "42"},
              }},
             {"Land Cruiser Prado",
              {
                  {"J120", Offroad, 2002, 2009, "1GR-FE 4.0;1KD-FTV 3.0 D-4D;2TR-FE 2.7",
                   "R150F 5-speed manual;A340F 4-speed automatic;A750F 5-speed automatic", "60"},
                  {"J150", Offroad, 2009, 0,
                   "1GR-FE 4.0;1KD-FTV 3.0 D-4D;2TR-FE 2.7;1GD-FTV 2.8 D-4D",
                   "A750F 5-speed automatic;AC60F 6-speed automatic", "60"},
              }},
             {"Land Cruiser 200",
              {{"J200", Offroad, 2007, 2021, "1VD-FTV 4.5 D-4D;1UR-FE 4.6;2UZ-FE 4.7",
                "A750F 5-speed automatic;AB60F 6-speed automatic", "60"}}},
         }},
        {"VOLKSWAGEN",
         "Volkswagen",
         "Volkswagen",
         0,
         0,
         8,
         Vag,
         {
             {"Polo",
              {
                  {"9N hatchback", Hatchback, 2001, 2009, "BBY 1.4;BUD 1.4;BTS 1.6",
                   "02T 5-speed manual;09G 6-speed automatic", "6Q0"},
                  {"6R hatchback", Hatchback, 2009, 2017, "CGGB 1.4;CFNA 1.6 MPI;CAXA 1.4 TSI",
                   "02T 5-speed manual;DQ200 7-speed DSG", "6R0"},
                  {"Polo Sedan 612", Sedan, 2010, 2020, "CFNA 1.6 MPI;CWVA 1.6 MPI;CZCA 1.4 TSI",
                   "02T 5-speed manual;09G 6-speed automatic;DQ200 7-speed DSG", "6RU"},
                  {"Polo Liftback CK", Hatchback, 2020, 0, "CWVA 1.6 MPI;CZDA 1.4 TSI",
                   "0AF 5-speed manual;09G 6-speed automatic;DQ200 7-speed DSG", "2G0"},
              }},
             {"Golf",
              {
                  {"1J Mk4", Hatchback, 1997, 2006, "AKL 1.6;APE 1.4;AXR 1.9 TDI",
                   "02J 5-speed manual;01M 4-speed automatic", "1J0"},
                  {"1K Mk5", Hatchback, 2003, 2009, "BCA 1.4;BSE 1.6;BKD 2.0 TDI;CAXA 1.4 TSI",
                   "0A4 5-speed manual;09G 6-speed automatic;DQ250 6-speed DSG", "1K0"},
                  {"5K Mk6", Hatchback, 2008, 2013,
                   "CGGA 1.4;CAXA 1.4 TSI;CBZB 1.2 TSI;CFFB 2.0 TDI",
                   "0A4 5-speed manual;DQ200 7-speed DSG;DQ250 6-speed DSG", "5K0"},
                  {"5G Mk7", Hatchback, 2012, 2020, "CJZA 1.2 TSI;CHPA 1.4 TSI;CRKB 1.6 TDI",
                   "0AF 5-speed manual;DQ200 7-speed DSG", "5Q0"},
              }},
             {"Passat",
              {
                  {"3B B5", Sedan, 1996, 2005, "AWT 1.8 T;ADP 1.6;AVF 1.9 TDI",
                   "01W 5-speed automatic;01E 5-speed manual", "3B0"},
                  {"3C B6", Sedan, 2005, 2010, "BSE 1.6;BLF 1.6 FSI;BKP 2.0 TDI;CAXA 1.4 TSI",
                   "0AJ 6-speed manual;09G 6-speed automatic;DQ250 6-speed DSG", "3C0"},
                  {"B7 362", Sedan, 2010, 2015, "CAXA 1.4 TSI;CDAB 1.8 TSI;CCZA 2.0 TSI",
                   "0AJ 6-speed manual;DQ200 7-speed DSG;DQ250 6-speed DSG", "3AA"},
                  {"B8 3G", Sedan, 2014, 0, "CZEA 1.4 TSI;CHHB 2.0 TSI;DFGA 2.0 TDI",
                   "DQ200 7-speed DSG;DQ381 7-speed DSG", "3G0"},
              }},
             {"Jetta",
              {
                  {"1K Jetta V", Sedan, 2005, 2010, "BSE 1.6;BKD 2.0 TDI;CAXA 1.4 TSI",
                   "0A4 5-speed manual;09G 6-speed automatic;DQ250 6-speed DSG", "1K0"},
                  {"162 Jetta VI", Sedan, 2010, 2018, "CFNA 1.6 MPI;CWVA 1.6 MPI;CAXA 1.4 TSI",
                   "0AF 5-speed manual;09G 6-speed automatic;DQ200 7-speed DSG", "5C6"},
              }},
             {"Tiguan",
              {
                  {"5N", Suv, 2007, 2016, "CAXA 1.4 TSI;CCZA 2.0 TSI;CBAB 2.0 TDI",
                   "02Q 6-speed manual;09M 6-speed automatic;DQ250 6-speed DSG", "5N0"},
                  {"AD1", Suv, 2016, 0, "CZCA 1.4 TSI;CZPA 2.0 TSI;DFGA 2.0 TDI",
                   "0AJ 6-speed manual;DQ250 6-speed DSG;DQ500 7-speed DSG", "5QF"},
              }},
             {"Transporter",
              {
                  {"T4 70", Van, 1990, 2003, "AAB 2.4 D;ACV 2.5 TDI;AAC 2.0",
                   "02B 5-speed manual;098 4-speed automatic", "701"},
                  {"T5 7H", Van, 2003, 2015, "AXB 1.9 TDI;AXD 2.5 TDI;CAAC 2.0 TDI",
                   "0A5 6-speed manual;09K 6-speed automatic;DQ500 7-speed DSG", "7H0"},
                  {"T6 SG", Van, 2015, 0, "CXHA 2.0 TDI;CXEB 2.0 TDI",
                   "0A5 6-speed manual;DQ500 7-speed DSG", "7E0"},
              }},
         }},
        {"FORD",
         "Ford",
         "Ford",
         0,
         0,
         7,
         Ford,
         {
             {"Focus",
              {
                  {"Mk1 DAW", Hatchback, 1998, 2005,
                   "Zetec-SE 1.4;Zetec-SE 1.6;Zetec 1.8;Zetec 2.0",
                   "iB5 5-speed manual;4F27E 4-speed automatic", "98AB"},
                  {"Mk2 CB4", Hatchback, 2004, 2011,
                   "Duratec 1.4;Duratec 1.6 Ti-VCT;Duratec HE 1.8;Duratec HE 2.0",
                   "iB5 5-speed manual;4F27E 4-speed automatic;MTX-75 5-speed manual", "3M51"},
                  {"Mk3 CB8", Hatchback, 2011, 2019,
                   "Duratec 1.6 Ti-VCT;EcoBoost 1.6;Duratec 2.0 GDI",
                   "iB5 5-speed manual;PowerShift DPS6;6F35 6-speed automatic", "BV61"},
              }},
             {"Mondeo",
              {
                  {"Mk3 B5Y", Sedan, 2000, 2007, "Duratec HE 1.8;Duratec HE 2.0;Duratec 2.5 V6",
                   "MTX-75 5-speed manual;CD4E 4-speed automatic", "1S71"},
                  {"Mk4 BA7", Sedan, 2007, 2014,
                   "Duratec 1.6 Ti-VCT;Duratec HE 2.0;Duratec 2.3;Duratorq 2.0 TDCi",
                   "MTX-75 5-speed manual;Aisin AW55-51 5-speed automatic;PowerShift MPS6", "7S71"},
                  {"Mk5 CD391", Sedan, 2014, 2019, "Duratec 2.5 iVCT;EcoBoost 2.0",
                   "6F35 6-speed automatic;MMT6 6-speed manual", "DS73"},
              }},
             {"Fiesta",
              {
                  {"Mk5 JH1", Hatchback, 2001, 2008, "Duratec 1.25;Duratec 1.4;Duratec 1.6",
                   "iB5 5-speed manual;Durashift EST", "2S61"},
                  {"Mk6 CB1", Hatchback, 2008, 2019, "Duratec 1.4;Duratec 1.6 Ti-VCT",
                   "iB5 5-speed manual;4F27E 4-speed automatic;PowerShift DPS6", "8V51"},
              }},
             {"Fusion",
              {{"JU", Hatchback, 2002, 2012, "Duratec 1.4;Duratec 1.6;Duratorq 1.4 TDCi",
                "iB5 5-speed manual;Durashift EST;4F27E 4-speed automatic", "2N11"}}},
             {"Transit",
              {
                  {"V184", Van, 2000, 2006, "Duratorq 2.0 DI;Duratorq 2.4 TDCi",
                   "MT75 5-speed manual", "YC15"},
                  {"V347", Van, 2006, 2014, "Duratorq 2.2 TDCi;Duratorq 2.4 TDCi",
                   "VMT6 6-speed manual", "6C11"},
                  {"V363", Van, 2014, 0, "Duratorq 2.2 TDCi;EcoBlue 2.0",
                   "MT82 6-speed manual;6R80 6-speed automatic", "BK31"},
              }},
             {"Kuga",
              {
                  {"CBV", Suv, 2008, 2012, "Duratec 2.5 T;Duratorq 2.0 TDCi",
                   "MMT6 6-speed manual;Aisin AW55-51 5-speed automatic;PowerShift MPS6", "8V41"},
                  {"DM2", Suv, 2012, 2019, "Duratec 2.5 iVCT;EcoBoost 1.6;Duratorq 2.0 TDCi",
                   "MMT6 6-speed manual;6F35 6-speed automatic;PowerShift MPS6", "CV61"},
              }},
         }},
        {"CHEVROLET",
         "Chevrolet",
         "Chevrolet",
         0,
         0,
         5,
         Gm,
         {
             {"Niva",
              {{"2123", Offroad, 2002, 2020, "VAZ-2123 1.7", "5-speed manual 2123", "2123", Vaz}}},
             {"Lacetti",
              {
                  {"J200 sedan", Sedan, 2004, 2013, "F14D3 1.4;F16D3 1.6;F18D3 1.8",
                   "D16 5-speed manual;ZF 4HP16 4-speed automatic", "96"},
                  {"J200 hatchback", Hatchback, 2004, 2013, "F14D3 1.4;F16D3 1.6;F18D3 1.8",
                   "D16 5-speed manual;ZF 4HP16 4-speed automatic", "96"},
                  {"J200 wagon", Wagon, 2004, 2013, "F16D3 1.6;F18D3 1.8",
                   "D16 5-speed manual;ZF 4HP16 4-speed automatic", "96"},
              }},
             {"Aveo",
              {
                  {"T200", Sedan, 2003, 2008, "B12D1 1.2;F14S3 1.4", "D16 5-speed manual", "96"},
                  {"T250", Sedan, 2005, 2011, "F14D4 1.4;F15S3 1.5",
                   "D16 5-speed manual;Aisin 81-40LE 4-speed automatic", "96"},
                  {"T300", Sedan, 2011, 2015, "F16D4 1.6;A14XER 1.4",
                   "D20 5-speed manual;6T30 6-speed automatic", "95"},
              }},
             {"Cruze",
              {
                  {"J300 sedan", Sedan, 2009, 2015, "F16D3 1.6;F16D4 1.6;F18D4 1.8",
                   "D16 5-speed manual;6T30 6-speed automatic;6T40 6-speed automatic", "13"},
                  {"J305 hatchback", Hatchback, 2011, 2015, "F16D4 1.6;F18D4 1.8;A14NET 1.4 T",
                   "D16 5-speed manual;M32 6-speed manual;6T40 6-speed automatic", "13"},
                  {"J308 wagon", Wagon, 2012, 2015, "F16D4 1.6;F18D4 1.8",
                   "D16 5-speed manual;6T40 6-speed automatic", "13"},
              }},
             {"Lanos",
              {{"T100 sedan", Sedan, 2005, 2009, "A15SMS 1.5;F15S3 1.5", "D16 5-speed manual",
                "96"}}},
             {"Captiva",
              {
                  {"C100", Suv, 2006, 2011, "Z24SED 2.4;Z20S 2.0 D;LU1 3.2 V6",
                   "M45 5-speed manual;Aisin AW55-51 5-speed automatic", "96"},
                  {"C140", Suv, 2011, 2016, "A24XE 2.4;A22DMH 2.2 D;LFW 3.0 V6",
                   "M40 6-speed manual;6T45 6-speed automatic", "95"},
              }},
         }},
        // Engine makers: their rows in the compatibility tell which engine line a part fits,
        // whatever car the engine sits in.
        {"ZMZ",
         "ЗМЗ",
         "ZMZ",
         0,
         1,
         0,
         Vaz,
         {},
         "ZMZ-402 2.4;ZMZ-405 2.5;ZMZ-406 2.3;ZMZ-409 2.7;ZMZ-514 2.2 D"},
        {"UMZ",
         "УМЗ",
         "UMZ",
         0,
         1,
         0,
         Vaz,
         {},
         "UMZ-451 2.4;UMZ-417 2.4;UMZ-4213 2.9;UMZ-4216 2.9"},
    };
}

// Builds the part types that DemoGroups refers to by position. The order of the rows is therefore
// part of the data: a new row is cheapest at the end, while one put in the middle or removed moves
// the later rows away from the indices written in MakeGroups. Each row has an EPartKind that no
// other row uses, and DemoKindTexts has a case for each of them, so a new kind needs a text there
// too.
std::vector<TDemoSubGroup> MakeSubGroups()
{
    using enum EPartKind;
    // The five codes at the end of a row are text, not numbers, because a leading zero ("04465"),
    // a space ("498 099") or a letter ("3A262") belongs to the code. A code does not identify a
    // row: "2215" stands in the six joint, shaft and boot rows, and "90919" in the three ignition
    // rows. Use the position or the kind as a key instead.
    return {
        {"ШРУС наружный", "Outer CV joint", 1, OuterCvJoint, "2215", "49500", "43460", "498 099",
         "3B413"},
        {"ШРУС внутренний", "Inner CV joint", 1, InnerCvJoint, "2215", "49505", "43030", "498 103",
         "3B414"},
        {"Привод в сборе", "Driveshaft assembly", 1, Driveshaft, "2215", "49501", "43410",
         "407 271", "3B436"},
        {"Вал привода промежуточный", "Driveshaft axle", 1, DriveshaftAxle, "2215", "49560",
         "43430", "407 453", "3B437"},
        {"Пыльник ШРУСа наружного", "Outer CV joint boot", -1, OuterCvBoot, "2215", "49509",
         "04427", "498 203", "3A331"},
        {"Пыльник ШРУСа внутреннего", "Inner CV joint boot", -1, InnerCvBoot, "2215", "49535",
         "04428", "498 201", "3A332"},
        {"Сайлентблок переднего рычага", "Front control arm bush", 2, ArmBush, "2904", "54551",
         "48655", "407 182", "3A262"},
        {"Втулка стабилизатора", "Anti-roll bar bush", 2, StabiliserBush, "2906", "54813", "48815",
         "411 303", "5484"},
        {"Сайлентблок задней балки", "Rear axle beam bush", 2, BeamBush, "2914", "55160", "48725",
         "501 541", "5A638"},
        {"Подшипник ступицы", "Wheel hub bearing", 3, WheelBearing, "3103", "51720", "90369",
         "498 625", "1215"},
        {"Подшипник шариковый", "Ball bearing", 3, BallBearing, "1701", "43223", "90363", "311 206",
         "7048"},
        {"Ступица в сборе с подшипником", "Wheel hub assembly", -1, HubAssembly, "3104", "52730",
         "42410", "598 611", "1104"},
        {"Поршень", "Piston", 4, Piston, "1004", "23410", "13101", "107 065", "6108"},
        {"Кольца поршневые", "Piston rings", -1, PistonRings, "1000", "23040", "13011", "198 151",
         "6148"},
        {"Колодки тормозные передние", "Front brake pads", 4, FrontBrakePads, "3501", "58101",
         "04465", "698 151", "2K021"},
        {"Колодки тормозные задние", "Rear brake pads", 4, RearBrakePads, "3502", "58302", "04466",
         "698 451", "2M008"},
        {"Колодки тормозные барабанные", "Drum brake shoes", -1, BrakeShoes, "3502", "58305",
         "04495", "609 525", "2200"},
        {"Фильтр масляный", "Oil filter", -1, OilFilter, "1012", "26300", "90915", "115 561",
         "6714"},
        {"Фильтр воздушный", "Air filter", -1, AirFilter, "1109", "28113", "17801", "129 620",
         "9601"},
        {"Фильтр салона", "Cabin air filter", 0, CabinFilter, "8122", "97133", "87139", "819 653",
         "18D543"},
        {"Фильтр топливный", "Fuel filter", -1, FuelFilter, "1117", "31112", "23300", "127 401",
         "9155"},
        {"Свеча зажигания", "Spark plug", 0, SparkPlug, "3707", "18846", "90919", "905 601",
         "12405"},
        {"Катушка зажигания", "Ignition coil", 0, IgnitionCoil, "3705", "27301", "90919", "905 115",
         "12029"},
        {"Провода высоковольтные, комплект", "Ignition lead set", -1, IgnitionLeads, "3707",
         "27501", "90919", "998 031", "12286"},
    };
}

// Gathers the rows of MakeSubGroups into larger groups by their zero-based positions. Nothing ties
// the two functions together at compile time, so a wrong index still builds; it would put a part
// type in the wrong group or point past the end of the other table. Change both functions
// together.
std::vector<TDemoGroup> MakeGroups()
{
    // The index lists cover 0 to 23, each once, so each subgroup belongs to exactly one group. For
    // example, {12, 13} in "Pistons" picks "Piston" and "Piston rings". Inserting a subgroup
    // before position 12 would mean raising both numbers and each higher index. The number after a
    // group name need not equal that of its subgroups: "Pistons" has 4, its piston rings have -1,
    // so one cannot be taken from the other.
    return {
        {"CV joints", 1, {0, 1, 2, 3}},    {"CV boots", -1, {4, 5}},
        {"Arm bushes", 2, {6, 7, 8}},      {"Bearings", 3, {9, 10, 11}},
        {"Pistons", 4, {12, 13}},          {"Brake pads", 4, {14, 15, 16}},
        {"Filters", -1, {17, 18, 19, 20}}, {"Ignition", 0, {21, 22, 23}},
    };
}

} // namespace

// Gives access to the marks, cars and engine makers alike. The engine makers at the end have an
// empty family list and keep their engines in a string of their own, so a caller that walks
// families and bodies finds none there and must not count on a first family. A body name is not
// unique within a mark: "2192" is found under both Kalina and Granta, so a lookup needs the family
// as well.
const std::vector<TDemoMark> &DemoMarks()
{
    // The third number of the rows adds up to 100 over the ten car marks (30 + 7 + 5 + 9 + 10 + 10
    // + 9 + 8 + 7 + 5), and it is 0 for the two engine makers. Raising it for one mark or adding a
    // mark takes the total off 100 unless another row gives way.
    static const std::vector<TDemoMark> marks = MakeMarks();
    // A few bodies name an OEM style that differs from their mark's: both Largus bodies carry
    // Renault inside a Vaz mark, and the Chevrolet Niva carries Vaz inside a Gm mark. Code that
    // reads only the mark's style misses these.
    return marks;
}

// Callers use the position in this vector as the number of a subgroup, as the lists in DemoGroups
// do. Sorting or filtering a copy breaks that link, so keep the original index next to any
// reordered entry.
const std::vector<TDemoSubGroup> &DemoSubGroups()
{
    // The table is built on the first call, not at program start, so it can be used from another
    // file's static initialiser without depending on the order in which files are initialised.
    // Should building it throw, the variable stays uninitialised and the next call tries again.
    static const std::vector<TDemoSubGroup> subGroups = MakeSubGroups();
    // The reference stays valid until static objects are destroyed at exit, so callers may keep it
    // or pointers to its elements. The vector is const and never grows, which is why such pointers
    // do not dangle.
    return subGroups;
}

// To get from a group to its part types, read an index from the group and use it in DemoSubGroups.
// For the group at position 5, "Brake pads", the indices 14, 15 and 16 give front pads, rear pads
// and drum shoes. The position of a group matters as well, because DemoOffers names groups by it.
const std::vector<TDemoGroup> &DemoGroups()
{
    // C++ guarantees that a static local is initialised once even when several threads make the
    // first call together; the others wait. After that the table is only read, so no lock is
    // needed around it.
    static const std::vector<TDemoGroup> groups = MakeGroups();
    // Handing out the one shared table spares a copy of the names and index lists on each call. A
    // caller that writes "auto" instead of "const auto &" makes that copy after all.
    return groups;
}

// Lists the brands whose parts the demo catalogue offers. The position of a brand is its number in
// DemoOffers, so a new brand belongs at the end and needs rows there to be offered. The short
// string beside the name includes its own separator where it has one: "ST-" and "BK-" end in a
// hyphen and "RV " in a space, while "DR", "KV" and "SN" have none. Trimming that string would
// lose the space.
const std::vector<TDemoVendor> &DemoVendors()
{
    // The maker's own brand first; the others are brands of our own invention.
    static const std::vector<TDemoVendor> vendors = {
        {"Dravok", "DR", 4, 0xB3122B},    {"Kronvel", "KV", 6, 0x1F4E8C},
        {"Severtek", "ST-", 5, 0x2E7D32}, {"Stanor", "SN", 6, 0xE65100},
        {"Brekson", "BK-", 5, 0x5D4037},  {"Rulvek", "RV ", 5, 0x37474F},
    };
    // There are six entries, so valid brand numbers run from 0 to 5. Removing one leaves
    // DemoOffers pointing at the wrong brand or past the end, without any compile error.
    return vendors;
}

// Says which brand offers which group. In each row the first number fits a position in DemoVendors
// (0 to 5) and the second a position in DemoGroups (0 to 7); the third separates car tables from
// text links. {0, 0, 1, 14} is thus Dravok with CV joints by car tables, and {1, 0, 0, 5} is
// Kronvel with the same group by text links. No pair of brand and group occurs twice, so a pair
// has one way of linking and one final number.
const std::vector<TDemoOffer> &DemoOffers()
{
    // CV joints are offered by car tables (> 0) and by text links (0); the arm bush, bearing,
    // piston and brake pad groups by text links only, where their sizes are searched.
    static const std::vector<TDemoOffer> offers = {
        {0, 0, 1, 14}, {0, 1, 1, 5}, {0, 2, 0, 8}, {0, 3, 0, 6}, {0, 5, 0, 8}, {0, 6, 0, 6},
        {1, 0, 0, 5},  {1, 2, 0, 4}, {1, 3, 0, 5}, {1, 4, 0, 3}, {1, 7, 1, 4}, {2, 4, 0, 3},
        {2, 5, 0, 4},  {2, 6, 1, 5}, {2, 7, 0, 3}, {3, 6, 1, 4}, {3, 5, 0, 3}, {3, 3, 0, 3},
        {4, 5, 0, 4},  {4, 2, 0, 3}, {4, 1, 0, 2}, {5, 3, 0, 3}, {5, 0, 1, 3}, {5, 4, 0, 2},
    };
    // Two properties hold over the 24 rows and are worth keeping when they change: each group is
    // offered by at least two brands, and each brand offers at least three groups. The last
    // numbers add up to 110, not 100, so code that treats them as shares has to divide by the
    // actual sum.
    return offers;
}

// Finds the cylinder bore for one engine by comparing the start of its name with a table of codes.
// It takes a single name such as "G4FC 1.6", not a whole engine list from a body: given "2101
// 1.2;21011 1.3" it would see only the first engine and return 76. The name must be a
// null-terminated string and not a null pointer, as it goes straight to strncmp. The comparison is
// case-sensitive and skips no leading spaces.
double DemoEngineBore(const char *engineName)
{
    // The type is local because only the table below uses it. It holds just a pointer to a literal
    // and a number, so the table needs no allocation and no cleanup, however often the function is
    // called.
    struct TBore
    {
        // The start of an engine name, nearly always with the space that ends the engine code.
        // That space keeps short codes from matching longer ones: without it "21011 1.3" would
        // match "2101" first and get 76 instead of 79. "Duratec 1.6" has no final space because
        // the size is what picks the engine, and a name may end there or go on, as in "Duratec 1.6
        // Ti-VCT".
        const char *code;
        // The bore in millimetres. Some values, such as 82.7, have no exact binary form, so
        // compare or group bores with a tolerance or after rounding rather than with ==.
        double bore;
    };
    // Bores of the petrol engines that cylinder pistons are sold for.
    static const TBore bores[] = {
        {"2101 ", 76.0},    {"21011 ", 79.0},   {"2103 ", 76.0},      {"2104 ", 76.0},
        {"2105 ", 79.0},    {"2106 ", 79.0},    {"21067 ", 79.0},     {"2108 ", 76.0},
        {"21083 ", 82.0},   {"2110 ", 82.0},    {"2111 ", 82.0},      {"2112 ", 82.0},
        {"21124 ", 82.0},   {"11183 ", 82.0},   {"11186 ", 82.0},     {"21116 ", 82.0},
        {"21126 ", 82.0},   {"21127 ", 82.0},   {"21129 ", 82.0},     {"21179 ", 82.5},
        {"2121 ", 79.0},    {"21213 ", 82.0},   {"21214 ", 82.0},     {"VAZ-2123 ", 82.0},
        {"ZMZ-402 ", 92.0}, {"ZMZ-405 ", 95.5}, {"ZMZ-406 ", 92.0},   {"ZMZ-409 ", 95.5},
        {"UMZ-451 ", 92.0}, {"UMZ-417 ", 92.0}, {"UMZ-4213 ", 100.0}, {"UMZ-4216 ", 100.0},
        {"K7J ", 79.5},     {"K7M ", 79.5},     {"K4M ", 79.5},       {"K4J ", 79.5},
        {"F4R ", 82.7},     {"H4M ", 78.0},     {"G4FA ", 77.0},      {"G4FC ", 77.0},
        {"G4FG ", 77.0},    {"G4LC ", 71.0},    {"G4EC ", 75.5},      {"G4ED ", 76.5},
        {"G4GC ", 82.0},    {"G4NA ", 81.0},    {"G4KD ", 86.0},      {"G4KE ", 88.0},
        {"1ZZ-FE ", 79.0},  {"3ZZ-FE ", 79.0},  {"4ZZ-FE ", 79.0},    {"1ZR-FE ", 80.5},
        {"2ZR-FE ", 80.5},  {"1AZ-FE ", 86.0},  {"2AZ-FE ", 88.5},    {"2AR-FE ", 90.0},
        {"CFNA ", 76.5},    {"CWVA ", 76.5},    {"BSE ", 81.0},       {"Duratec 1.6", 79.0},
    };
    // The search stops at the first match, but the order of rows does not matter at present, since
    // no code in the table is the start of another. An added code without its final space could
    // break that, and then the earlier row would win. The table is short and a plain scan is
    // enough.
    for (const TBore &b : bores) {
        // Only as many characters as the code has are compared, so whatever follows it in the name
        // is ignored. For "21213 1.7", the code "2121 " fails at its fifth character, a space
        // against "3", and the later row "21213 " gives 82. A name shorter than the code simply
        // fails to match, because strncmp stops at its terminator. For the same reason a bare
        // "K7M" without a following space is not found.
        if (std::strncmp(engineName, b.code, std::strlen(b.code)) == 0)
            return b.bore;
    }
    // Zero means that no bore is listed, not a size, so callers have to test for it before working
    // out dimensions. It is the normal result for diesels such as "K9K 1.5 dCi", for petrol
    // engines that have no row, such as "CAXA 1.4 TSI", and for an empty name.
    return 0;
}

// Returns the texts that parts of one kind share: a list of name endings and a list of
// descriptions, each entry in Russian and then English. Both lists have at least one entry for
// each kind, so picking one needs no check for an empty list, but their lengths differ and must be
// read from the list. The first call sets up all the tables, whatever kind is asked for, because
// the declarations come before the switch. The result refers to static data and may be kept.
const TDemoKindTexts &DemoKindTexts(EPartKind kind)
{
    // %1.. are filled by the generator with the part's dimensions (see DemoCatalog.cpp).
    static const TDemoKindTexts cvJoint
        = {{{"", ""}, {" с кольцом ABS", " with ABS ring"}, {" (комплект)", " (kit)"}},
           {{"Комплект: ШРУС, пыльник, хомуты, смазка 90 г.\nШлицы внутр./наруж.: %1/%3, "
             "диаметр под сальник %2 мм.",
             "Kit: CV joint, boot, clamps, 90 g of grease.\nSplines inner/outer: %1/%3, seal "
             "diameter %2 mm."},
            {"Шлицы: %1/%3. Диаметр посадки пыльника %2 мм. Гарантия 2 года или 50 000 км.",
             "Splines: %1/%3. Boot seat diameter %2 mm. Warranty 2 years or 50,000 km."}}};
    // Neither language has a placeholder here, nor in the hub, ring, shoe, filter, plug, coil and
    // lead texts. The generator must therefore cope with descriptions that take no dimensions,
    // even where the part has some.
    static const TDemoKindTexts boot
        = {{{"", ""}, {" (комплект с хомутами)", " (kit with clamps)"}},
           {{"Термостойкий хлоропрен, хомуты из нержавеющей стали. Смазка в комплекте.",
             "Heat-resistant chloroprene, stainless steel clamps. Grease included."}}};
    // Both descriptions give inner diameter, outer diameter and length as %1, %2 and %3, so one
    // set of values fits whichever is picked. A new description has to keep that meaning. Where a
    // text has a line break, both languages have it, so text shown from here may take two lines.
    static const TDemoKindTexts bush
        = {{{"", ""}, {" усиленный", " reinforced"}, {" (полиуретан)", " (polyurethane)"}},
           {{"Внутренний диаметр %1 мм, наружный %2 мм, длина %3 мм.",
             "Inner diameter %1 mm, outer %2 mm, length %3 mm."},
            {"Резинометаллический шарнир. Размеры: %1 x %2 x %3 мм.\nУстанавливать под нагрузкой.",
             "Rubber-metal joint. Size: %1 x %2 x %3 mm.\nTighten with the car on its wheels."}}};
    // The three numbers follow the usual order for bearing sizes: bore, outer diameter, width. A
    // set of values in another order would still fill the text but describe a different bearing.
    static const TDemoKindTexts bearing = {{{"", ""}, {" (комплект с гайкой)", " (kit with nut)"}},
                                           {{"Размер %1 x %2 x %3 мм. Смазка на весь срок службы.",
                                             "Size %1 x %2 x %3 mm. Lubricated for life."}}};
    // Hub assemblies have texts of their own instead of sharing those for bearings, because the
    // bearing description needs three dimensions and this one names none.
    static const TDemoKindTexts hub = {{{"", ""}, {" с датчиком ABS", " with ABS sensor"}},
                                       {{"Ступица в сборе с подшипником, болты в комплекте.",
                                         "Hub assembly with bearing, bolts included."}}};
    // Here %1 is the piston diameter, %2 the pin and %3 the compression height, so the same
    // placeholders mean something else than in the bush or bearing texts. The values passed in
    // have to be chosen by kind. The set of 4 pieces is fixed text and does not follow the number
    // of cylinders of the engine.
    static const TDemoKindTexts piston
        = {{{"", ""}, {" (ремонтный размер)", " (oversize)"}},
           {{"Диаметр %1 мм, палец %2 мм, компрессионная высота %3 мм. Комплект на двигатель: 4 "
             "шт.",
             "Diameter %1 mm, pin %2 mm, compression height %3 mm. Engine set: 4 pieces."}}};
    // Rings share the oversize ending with pistons but not the description, since theirs covers a
    // set for the whole engine and has no sizes to fill in.
    static const TDemoKindTexts rings
        = {{{"", ""}, {" (ремонтный размер)", " (oversize)"}},
           {{"Комплект на двигатель: компрессионные и маслосъёмные кольца.",
             "Engine set: compression and oil control rings."}}};
    // The two descriptions use the same three sizes but place them differently: one opens with
    // them, the other puts them after the compound. Filling therefore has to go by placeholder
    // number, not by where the number stands in the sentence. Front and rear pads both use this
    // table, so nothing in it may name an axle.
    static const TDemoKindTexts pads
        = {{{"", ""}, {" с датчиком износа", " with wear sensor"}, {" (керамика)", " (ceramic)"}},
           {{"Размер %1 x %2 x %3 мм. Комплект на ось: 4 шт.",
             "Size %1 x %2 x %3 mm. Axle set: 4 pieces."},
            {"Низкометаллическая смесь, без асбеста. Размер %1 x %2 x %3 мм.\nПротивоскрипные "
             "пластины в комплекте.",
             "Low-metallic compound, asbestos-free. Size %1 x %2 x %3 mm.\nAnti-squeal shims "
             "included."}}};
    // Both lists have a single entry, so a random or cyclic pick gives the same text for each drum
    // shoe. Code that picks must accept a list of length one, where the only valid index is 0.
    static const TDemoKindTexts shoes
        = {{{"", ""}}, {{"Комплект на ось: 4 колодки.", "Axle set: 4 shoes."}}};
    // Oil, air and fuel filters share these texts, and the function also falls back on them for a
    // kind without a case. Wording added here should suit all three filter types and make sense on
    // its own.
    static const TDemoKindTexts filter
        = {{{"", ""}, {" (картридж)", " (cartridge)"}},
           {{"Замена каждые 15 000 км или раз в год.", "Replace every 15,000 km or once a year."},
            {"Многослойная фильтрующая бумага, противодренажный клапан.",
             "Multi-layer filter paper, anti-drain valve."}}};
    // The cabin filter is kept apart from the other filters because its carbon ending and its dust
    // and odour text would make no sense for an oil or fuel filter.
    static const TDemoKindTexts cabin
        = {{{"", ""}, {" угольный", " activated carbon"}},
           {{"Задерживает пыль и пыльцу; угольный слой поглощает запахи.",
             "Traps dust and pollen; the carbon layer absorbs odours."}}};
    // The sizes are written out, so they are the same for each plug. Each language keeps its own
    // number format, a decimal comma in Russian ("1,0") and a point in English ("1.0"), so one
    // text cannot be made from the other by translating words alone.
    static const TDemoKindTexts plug
        = {{{"", ""}, {" иридиевая", " iridium"}, {" платиновая", " platinum"}},
           {{"Зазор 1,0 мм, резьба M14x1,25, ключ 16 мм.",
             "Gap 1.0 mm, thread M14x1.25, 16 mm wrench."}}};
    // As with drum shoes, there is one ending and one description, so coils of the same brand and
    // subgroup differ by other data than these texts.
    static const TDemoKindTexts coil = {{{"", ""}},
                                        {{"Модуль зажигания, разъём под оригинальную колодку.",
                                          "Ignition module, fits the original connector."}}};
    // The endings are Russian adjectives in the plural to agree with the noun in the subgroup
    // name, "Провода". An ending moved here from another kind, for instance the feminine one for
    // spark plugs, would have to be put into the plural first.
    static const TDemoKindTexts leads = {{{"", ""}, {" силиконовые", " silicone"}},
                                         {{"Распределённое сопротивление, силиконовая изоляция.",
                                           "Distributed resistance, silicone insulation."}}};

    // There is no default label on purpose of checking: compilers that warn about unhandled
    // enumerators can then point out a kind added to EPartKind but not here. The 24 cases match
    // the 24 rows of MakeSubGroups one to one. Since each branch returns, no case runs on into the
    // next table; labels stacked without a statement simply share one.
    switch (kind) {
    // Joints, complete shafts and intermediate axles all get the joint texts. An edit to cvJoint
    // therefore reaches four subgroups at once, and dimensions for a shaft must be supplied in the
    // same order as for a joint: %1 and %3 for the splines, %2 for the diameter.
    case EPartKind::OuterCvJoint:
    case EPartKind::InnerCvJoint:
    case EPartKind::Driveshaft:
    case EPartKind::DriveshaftAxle:
        return cvJoint;
    case EPartKind::OuterCvBoot:
    case EPartKind::InnerCvBoot:
        return boot;
    // Control arm, stabiliser and rear beam bushes share one table, so the three subgroups of the
    // "Arm bushes" group read alike and differ only in their names and sizes.
    case EPartKind::ArmBush:
    case EPartKind::StabiliserBush:
    case EPartKind::BeamBush:
        return bush;
    case EPartKind::WheelBearing:
    case EPartKind::BallBearing:
        return bearing;
    case EPartKind::HubAssembly:
        return hub;
    case EPartKind::Piston:
        return piston;
    case EPartKind::PistonRings:
        return rings;
    // Drum shoes are left out of this pair although they belong to the same group: the pad texts
    // need three sizes and speak of wear sensors and ceramic compounds, neither of which suits a
    // shoe.
    case EPartKind::FrontBrakePads:
    case EPartKind::RearBrakePads:
        return pads;
    case EPartKind::BrakeShoes:
        return shoes;
    // The cabin filter has its own case below, so the "Filters" group draws on two tables. A
    // change meant for all filters has to be made in both.
    case EPartKind::OilFilter:
    case EPartKind::AirFilter:
    case EPartKind::FuelFilter:
        return filter;
    case EPartKind::CabinFilter:
        return cabin;
    case EPartKind::SparkPlug:
        return plug;
    case EPartKind::IgnitionCoil:
        return coil;
    case EPartKind::IgnitionLeads:
        return leads;
    }
    // Reached only when the value matches none of the cases, such as a newly added enumerator or
    // an integer cast to EPartKind. It gives the function a valid reference to return, as running
    // off the end would be undefined behaviour. The fallback hides the omission at run time: the
    // part simply shows filter texts, so rely on the compiler warning, not on a failure, to notice
    // a missing case.
    return filter;
}

// Supplies ready-made application texts that cover a whole range of cars instead of one body. They
// are plain sentences with no link to DemoMarks: the engine and model names in them are typed by
// hand, so renaming an engine in MakeMarks leaves them as they were. Unlike the texts of
// DemoKindTexts they exist in Russian only.
const std::vector<const char *> &DemoGenericTextLinks()
{
    // The vector holds bare pointers to string literals, which live as long as the program, so
    // nobody frees them. The bytes are those the compiler stored, so the reader must decode them
    // with the same encoding or the Cyrillic is garbled. Two entries contain a line break, and
    // code that takes one line per link would split them.
    static const std::vector<const char *> links = {
        "Универсальное применение",
        "Все переднеприводные ВАЗ\n(2108-2115, 2110-2112, Kalina, Priora, Granta)",
        "ГАЗ, УАЗ с двигателями ЗМЗ-406, ЗМЗ-409, УМЗ-4216",
        "Hyundai / Kia с двигателями 1.4-1.6 Gamma\n(G4FA, G4FC, G4FG)",
        "Renault / LADA с двигателями K7M, K4M",
        "Большинство бензиновых двигателей 1.4-2.0",
    };
    // The list is never empty, so an index taken modulo its size is valid. Adding or moving
    // entries can change which text a given seed picks, and with it the catalogue made from that
    // seed.
    return links;
}
