// Fuzz target of TMoTranslator::loadData: message catalogue files as the program reads them.
#include "fuzz/FuzzTarget.h"

#include "core/Translation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static TMoTranslator translator;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    if (!translator.loadData(bytes)) {
        DRAVOK_FUZZ_CHECK(translator.isEmpty());
        return 0;
    }
    // Whatever loaded can be asked for anything.
    translator.header();
    translator.lookup(QByteArray("Guest"));
    translator.translate("TMainForm", "Dravok Catalog");
    if (size > 8)
        translator.lookup(bytes.left(8));
    return 0;
}
