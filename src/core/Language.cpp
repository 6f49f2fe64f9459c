// ChooseLanguage: "en" or "ru" from the translation layer's code, English for anything else.
#include "core/Language.h"

TLanguageChoice ChooseLanguage(const QString &translationLayerCode)
{
    TLanguageChoice choice;
    choice.code = translationLayerCode;
    if (const qsizetype cut = choice.code.indexOf(QLatin1Char('_')); cut >= 0)
        choice.code.truncate(cut);
    if (choice.code == QLatin1String("en")) {
        choice.index = 0;
    } else if (choice.code == QLatin1String("ru")) {
        choice.index = 1;
    } else {
        choice.code = QStringLiteral("en");
        choice.index = 0;
        choice.switchToEnglish = true;
    }
    return choice;
}
