// Fuzz target of the server's replies: lines, session check, session identifier, error texts,
// file parameters and the picture list.
#include "fuzz/FuzzTarget.h"

#include "server/ServerReplies.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray reply(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString text = QString::fromUtf8(reply);
    SplitReplyLines(reply);
    SplitReplyLines(text);
    SessionCheckReplyOk(reply);
    if (const std::optional<QByteArray> id = SessionIdFromQuery(reply))
        DRAVOK_FUZZ_CHECK(id->size() == kSessionIdLength);
    ReplyErrorMessage(text);

    ParseFileParamsReply(reply);

    // Nothing outside images/<digits>/ may ever be named by the list.
    const TPictureList list = ParsePictureList(reply);
    for (const TPictureEntry &entry : list.entries) {
        DRAVOK_FUZZ_CHECK(IsManagedPictureFolder(entry.folder));
        DRAVOK_FUZZ_CHECK(IsPlainFileName(entry.name));
        DRAVOK_FUZZ_CHECK(!entry.name.contains('/') && !entry.name.contains('\\'));
        DRAVOK_FUZZ_CHECK(entry.name != "." && entry.name != "..");
    }
    if (list.outcome != TPictureList::List)
        DRAVOK_FUZZ_CHECK(list.entries.empty());
    return 0;
}
