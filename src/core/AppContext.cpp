#include "AppContext.h"

namespace {
const char *const kLanguageColumnPrefix[3] = {"Eng", "", "Deu"};
}

QString TAppContext::LanguageColumnPrefix() const
{
    const int index = (LanguageIndex >= 0 && LanguageIndex < 3) ? LanguageIndex : 0;
    return QString::fromLatin1(kLanguageColumnPrefix[index]);
}

TAppContext &AppContext()
{
    static TAppContext context;
    return context;
}
