// Build-time tool: puts the header entry of a PO file back into the MO file msgfmt made of it.
// msgfmt leaves the "POT-Creation-Date" line out of the header it writes; the catalogue carries
// the header as its translators wrote it, in their order.
// Usage: dravok-moheader CATALOGUE.po CATALOGUE.mo
#include <QByteArray>
#include <QFile>
#include <QSaveFile>
#include <QtEndian>
#include <cstdio>

namespace {

// The text of the PO file's header entry (msgstr of msgid ""), its escapes undone.
QByteArray PoHeader(const QByteArray &po)
{
    const qsizetype start = po.indexOf("msgid \"\"\nmsgstr \"\"\n");
    if (start < 0)
        return {};
    QByteArray text;
    qsizetype at = start + qsizetype(sizeof("msgid \"\"\nmsgstr \"\"\n")) - 1;
    while (at < po.size() && po.at(at) == '"') {
        const qsizetype end = po.indexOf('\n', at);
        const QByteArray line = po.mid(at + 1, (end < 0 ? po.size() : end) - at - 2);
        for (qsizetype i = 0; i < line.size(); ++i) {
            char c = line.at(i);
            if (c == '\\' && i + 1 < line.size()) {
                c = line.at(++i);
                c = c == 'n' ? '\n' : c == 't' ? '\t' : c;
            }
            text.append(c);
        }
        if (end < 0)
            break;
        at = end + 1;
    }
    return text;
}

quint32 Word(const QByteArray &mo, qsizetype at)
{
    return qFromLittleEndian<quint32>(mo.constData() + at);
}

void SetWord(QByteArray &mo, qsizetype at, quint32 value)
{
    qToLittleEndian(value, mo.data() + at);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: dravok-moheader CATALOGUE.po CATALOGUE.mo\n");
        return 2;
    }
    QFile poFile(QString::fromLocal8Bit(argv[1]));
    QFile moFile(QString::fromLocal8Bit(argv[2]));
    if (!poFile.open(QIODevice::ReadOnly) || !moFile.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "dravok-moheader: cannot read %s or %s\n", argv[1], argv[2]);
        return 1;
    }
    const QByteArray header = PoHeader(poFile.readAll());
    QByteArray mo = moFile.readAll();
    moFile.close();
    // Little-endian catalogue, revision 0, the header (key "") as its first entry.
    if (header.isEmpty() || mo.size() < 28 || Word(mo, 0) != 0x950412de || Word(mo, 4) != 0) {
        std::fprintf(stderr, "dravok-moheader: no header or no catalogue of the known form\n");
        return 1;
    }
    const quint32 count = Word(mo, 8);
    const quint32 originals = Word(mo, 12);
    const quint32 translations = Word(mo, 16);
    if (count == 0 || qsizetype(translations) + qsizetype(count) * 8 > mo.size()
        || Word(mo, qsizetype(originals)) != 0) {
        std::fprintf(stderr, "dravok-moheader: the catalogue's first entry is no header\n");
        return 1;
    }
    const quint32 length = Word(mo, translations);
    const quint32 offset = Word(mo, translations + 4);
    if (qsizetype(offset) + qsizetype(length) > mo.size()) {
        std::fprintf(stderr, "dravok-moheader: the header lies outside the catalogue\n");
        return 1;
    }
    // The header's text is replaced; every string behind it moves by the difference.
    const qint64 delta = qint64(header.size()) - qint64(length);
    mo.replace(qsizetype(offset), qsizetype(length), header);
    for (quint32 table : {originals, translations})
        for (quint32 i = 0; i < count; ++i) {
            const qsizetype at = qsizetype(table) + qsizetype(i) * 8 + 4;
            if (Word(mo, at) > offset)
                SetWord(mo, at, quint32(qint64(Word(mo, at)) + delta));
        }
    SetWord(mo, translations, quint32(header.size()));

    QSaveFile out(moFile.fileName());
    if (!out.open(QIODevice::WriteOnly) || out.write(mo) != mo.size() || !out.commit()) {
        std::fprintf(stderr, "dravok-moheader: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
