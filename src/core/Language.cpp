// ChooseLanguage: the look-up layer's language rule for QString callers.
#include "core/Language.h"

#include "lookup/LookupVersion.h"

TLanguageChoice ChooseLanguage(const QString &translationLayerCode)
{
    const lookup::TLanguageChoice choice
        = lookup::ChooseLanguage(translationLayerCode.toStdString());
    return {QString::fromStdString(choice.code), choice.index, choice.switchToEnglish};
}
