// TLanguageChoice, ChooseLanguage: the interface language settled from the translation layer.
#pragma once

#include <QString>

// The interface language as the main window settles it from the translation layer's code:
// the part before the first "_", then "en" (index 0) or "ru" (index 1); anything else falls
// back to English and asks the translation layer to switch.
struct TLanguageChoice
{
    QString code;
    int index = 0;
    bool switchToEnglish = false;
};

TLanguageChoice ChooseLanguage(const QString &translationLayerCode);
