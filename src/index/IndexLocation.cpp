// The catalogue's identity, the cache folder and the index file's name.
#include "index/IndexLocation.h"

#include "lookup/LookupCatalog.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace partindex {

namespace {

// Tells which catalogue an index belongs to and where that index is kept. ReadCatalogIdentity
// joins a file's stat data with a digest of its two ends, and Text turns the result into one line
// that can be stored and compared. The index's file name comes from the catalogue's path alone, so
// a replaced catalogue keeps the name while its identity differs. One hash serves both jobs.
constexpr uint64_t kFnvOffset = 14695981039346656037ull;
constexpr uint64_t kFnvPrime = 1099511628211ull;

// Takes the running hash and returns it, so passing one call's result to the next digests two
// blocks as if joined; zero bytes leave it unchanged. File names and stored digests both rest on
// it: another result would orphan existing indexes.
uint64_t Fnv1a(uint64_t hash, const unsigned char *data, size_t size)
{
    for (size_t i = 0; i < size; ++i) {
        hash ^= data[i];
        hash *= kFnvPrime;
    }
    return hash;
}

std::string Hex(uint64_t value)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string text(16, '0');
    // Filled from the right, four bits a turn, so leading zeros stay: 31 gives 000000000000001f.
    for (int i = 15; i >= 0; --i) {
        text[size_t(i)] = kDigits[value & 0xF];
        value >>= 4;
    }
    return text;
}

class TFileDescriptor
{
public:
    explicit TFileDescriptor(int fd)
        : m_fd(fd)
    {
    }
    ~TFileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // A copy would close the same descriptor twice.
    TFileDescriptor(const TFileDescriptor &) = delete;
    TFileDescriptor &operator=(const TFileDescriptor &) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

// Reads up to `size` bytes at `offset`; false on a read error.
bool ReadAt(int fd, int64_t offset, std::vector<unsigned char> &buffer, size_t size)
{
    buffer.resize(size);
    size_t done = 0;
    while (done < size) {
        const ssize_t n
            = ::pread(fd, buffer.data() + done, size - done, off_t(offset) + off_t(done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // End of file is no error: the buffer shrinks to the bytes read.
        if (n == 0)
            break;
        done += size_t(n);
    }
    buffer.resize(done);
    return true;
}

} // namespace

std::string TCatalogIdentity::Text() const
{
    // Open compares this line as a whole, so a change of order or format makes existing indexes
    // count as another catalogue's.
    return std::to_string(Size) + ' ' + std::to_string(ModifiedNs) + ' ' + std::to_string(Device)
        + ' ' + std::to_string(Inode) + ' ' + Hex(Digest);
}

std::optional<TCatalogIdentity> ReadCatalogIdentity(const std::string &catalogFile)
{
    const TFileDescriptor file(::open(catalogFile.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat info
    {
    };
    if (file.get() < 0 || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    TCatalogIdentity identity;
    identity.Size = int64_t(info.st_size);
    identity.ModifiedNs = int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    identity.Device = uint64_t(info.st_dev);
    identity.Inode = uint64_t(info.st_ino);
    constexpr size_t kSpan = size_t(64) * 1024;
    std::vector<unsigned char> buffer;
    uint64_t digest = kFnvOffset;
    if (!ReadAt(file.get(), 0, buffer, kSpan))
        return std::nullopt;
    digest = Fnv1a(digest, buffer.data(), buffer.size());
    // The tail never overlaps the head: with 100000 bytes it starts at 65536, not 34464, and with
    // 200000 at 134464. Up to 65536 bytes the head is the whole file.
    if (identity.Size > int64_t(kSpan)) {
        const int64_t tail = std::max<int64_t>(int64_t(kSpan), identity.Size - int64_t(kSpan));
        if (!ReadAt(file.get(), tail, buffer, kSpan))
            return std::nullopt;
        digest = Fnv1a(digest, buffer.data(), buffer.size());
    }
    identity.Digest = digest;
    return identity;
}

std::string SearchIndexCacheFolder()
{
    const char *cache = std::getenv("XDG_CACHE_HOME");
    std::string base;
    if (cache && cache[0] == '/') {
        base = cache;
    } else {
        const char *home = std::getenv("HOME");
        base = std::string(home && home[0] ? home : "/") + "/.cache";
    }
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    return (base == "/" ? std::string() : base) + "/Dravok";
}

std::string SearchIndexFileFor(const std::string &cacheFolder, const std::string &catalogFile)
{
    // Made absolute first, so that a relative and a full spelling of one path give the same key.
    const std::string path = lookup::AbsolutePath(catalogFile);
    const uint64_t key
        = Fnv1a(kFnvOffset, reinterpret_cast<const unsigned char *>(path.data()), path.size());
    std::string folder = cacheFolder;
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder + "search-index-" + Hex(key) + ".db";
}

bool MakeCacheFolder(const std::string &folder, std::string &error)
{
    const std::string path = lookup::AbsolutePath(folder);
    // Starts past the leading slash, so /a/b is made as /a, then /a/b.
    size_t from = 1;
    for (;;) {
        const size_t cut = path.find('/', from);
        const std::string step = path.substr(0, cut);
        // EEXIST also covers a plain file of that name, hence the directory test after the loop.
        if (::mkdir(step.c_str(), 0700) != 0 && errno != EEXIST) {
            error = step + ": " + std::strerror(errno);
            return false;
        }
        if (cut == std::string::npos)
            break;
        from = cut + 1;
    }
    struct stat info
    {
    };
    if (::stat(path.c_str(), &info) != 0) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        error = path + ": " + std::strerror(ENOTDIR);
        return false;
    }
    if (::access(path.c_str(), W_OK | X_OK) != 0) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

} // namespace partindex
