// Fuzz target of the session hand-over reader: the start mode and the four strings read from the
// pipe, and the received folder's check.
#include "fuzz/FuzzTarget.h"

#include "platform/Folders.h"
#include "update/SessionHandOver.h"
#include "update/WorkFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <fcntl.h>
#include <unistd.h>

namespace {

// What the reader takes at most: the start mode and four strings of the largest accepted size.
// A larger count is refused before its bytes are read, so bytes past this are never read.
constexpr size_t kMostRead = 4 + 4 * (4 + size_t(kHandOverMaxString));

// The bytes as the receiver gets them: a pipe holding all of them, its write end closed.
// Returns the read end, or -1 when the pipe cannot hold them (not the reader's fault).
int PipeOf(const uint8_t *data, size_t size)
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return -1;
    // A pipe holds 64 KiB unless it is made larger (up to 1 MiB for any user by default).
    if (size > 65536 && ::fcntl(ends[1], F_SETPIPE_SZ, int(size)) < 0) {
        ::close(ends[0]);
        ::close(ends[1]);
        return -1;
    }
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(ends[1], data + done, size - done);
        if (n <= 0) {
            ::close(ends[0]);
            ::close(ends[1]);
            return -1;
        }
        done += size_t(n);
    }
    ::close(ends[1]);
    return ends[0];
}

uint32_t LoadLittleEndian(const uint8_t *in)
{
    return uint32_t(in[0]) | uint32_t(in[1]) << 8 | uint32_t(in[2]) << 16 | uint32_t(in[3]) << 24;
}

// The wire format read again from the buffer, independently of the reader: the next string at
// `offset`, or false where the reader must fail (too few bytes, a count above the limit).
bool ExpectedString(const uint8_t *data, size_t size, size_t &offset, QByteArray &bytes)
{
    bytes.clear();
    if (size - offset < 4)
        return false;
    const uint32_t count = LoadLittleEndian(data + offset);
    offset += 4;
    if (count > kHandOverMaxString || size - offset < count)
        return false;
    const auto *begin = data + offset;
    const auto *zero = std::find(begin, begin + count, uint8_t(0));
    bytes = QByteArray(reinterpret_cast<const char *>(begin), qsizetype(zero - begin));
    offset += count;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    size = std::min(size, kMostRead);
    const int fd = PipeOf(data, size);
    if (fd < 0)
        return 0;

    // The order ReadHandOver reads in; every item is read whatever the start mode, so that the
    // strings are reached by every input.
    int32_t mode = 0;
    const bool modeRead = ReadPipeInt(fd, mode);
    DRAVOK_FUZZ_CHECK(modeRead == (size >= 4));
    size_t offset = 0;
    if (modeRead) {
        DRAVOK_FUZZ_CHECK(uint32_t(mode) == LoadLittleEndian(data));
        offset = 4;
        QByteArray strings[4];
        for (QByteArray &received : strings) {
            QByteArray expected;
            const bool expectedRead = ExpectedString(data, size, offset, expected);
            const bool read = ReadPipeString(fd, received);
            DRAVOK_FUZZ_CHECK(read == expectedRead);
            DRAVOK_FUZZ_CHECK(received == expected);
            DRAVOK_FUZZ_CHECK(received.size() <= qsizetype(kHandOverMaxString));
            DRAVOK_FUZZ_CHECK(!received.contains('\0'));
            if (!read)
                break;
        }
        // What the receiver makes of the login and the folder.
        QString::fromUtf8(strings[0]);
        const QString folder = QFile::decodeName(strings[3]);
        if (IsUpdateWorkFolder(folder)) {
            const QString clean = QDir::cleanPath(folder);
            DRAVOK_FUZZ_CHECK(!clean.split(QLatin1Char('/')).contains(QStringLiteral("..")));
            DRAVOK_FUZZ_CHECK(QDir::cleanPath(QFileInfo(clean).path())
                              == QDir::cleanPath(TempFolder()));
        }
    }
    ::close(fd);
    return 0;
}
