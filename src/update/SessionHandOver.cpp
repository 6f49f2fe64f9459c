// KvorPipe: the session hand-over through an inherited pipe, an eventfd and the starter's pidfd;
// the wire items and both sides.
#include "update/SessionHandOver.h"

#include "accounts/PasswordKeeper.h"
#include "core/AppContext.h"
#include "core/TextUtil.h"
#include "platform/Folders.h"
#include "platform/HandOverPrimitives.h"
#include "server/FormFields.h"
#include "update/WorkFolders.h"

#include <QFile>
#include <QFileInfo>

#include <array>
#include <unistd.h>

namespace {

// The hand-over descriptors this process holds: its own handle, the ready event and the pipe's
// read end (the receiver's inherited ones, or the starter's), and the starter's write end.
struct THeldHandles
{
    TFileDescriptor process;
    TFileDescriptor event;
    TFileDescriptor pipeRead;
    TFileDescriptor pipeWrite;
};

THeldHandles &Held()
{
    static THeldHandles handles;
    return handles;
}

void StoreLittleEndian(uint32_t value, unsigned char *out)
{
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<unsigned char>(value >> (8 * i));
}

uint32_t LoadLittleEndian(const unsigned char *in)
{
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= uint32_t(in[i]) << (8 * i);
    return value;
}

// A decimal number that is a whole command-line argument, nothing else.
bool ParseDescriptor(const QString &text, int &fd)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    if (!ok || value < 0 || text.trimmed() != text || text.startsWith(QLatin1Char('+')))
        return false;
    fd = value;
    return true;
}

[[noreturn]] void EndProcessNow()
{
    CloseHandOverHandles();
    ::_exit(1);
}

} // namespace

bool WritePipeInt(int fd, int32_t value)
{
    std::array<unsigned char, 4> bytes {};
    StoreLittleEndian(uint32_t(value), bytes.data());
    return WriteAllBounded(fd, bytes.data(), bytes.size(), kHandOverTimeoutMs);
}

bool ReadPipeInt(int fd, int32_t &value)
{
    std::array<unsigned char, 4> bytes {};
    if (!ReadAllBounded(fd, bytes.data(), bytes.size(), kHandOverTimeoutMs))
        return false;
    value = int32_t(LoadLittleEndian(bytes.data()));
    return true;
}

bool WritePipeString(int fd, const QByteArray &bytes)
{
    if (!WritePipeInt(fd, int32_t(bytes.size())))
        return false;
    return bytes.isEmpty()
        || WriteAllBounded(fd, bytes.constData(), size_t(bytes.size()), kHandOverTimeoutMs);
}

bool ReadPipeString(int fd, QByteArray &bytes)
{
    bytes.clear();
    int32_t count = 0;
    if (!ReadPipeInt(fd, count))
        return false;
    if (uint32_t(count) > kHandOverMaxString)
        return false;
    if (count == 0)
        return true;
    QByteArray received(count, '\0');
    if (!ReadAllBounded(fd, received.data(), size_t(count), kHandOverTimeoutMs)) {
        WipeBytes(received);
        return false;
    }
    const qsizetype zero = received.indexOf('\0');
    bytes = zero >= 0 ? received.left(zero) : received;
    WipeBytes(received);
    return true;
}

int LaunchHandOver(const QString &executable)
{
    THeldHandles &held = Held();
    CloseHandOverHandles();
    auto fail = [] {
        CloseHandOverHandles();
        return -1;
    };
    // 1-3: each created close-on-exec; only the three the child needs are passed to it.
    held.process = OpenOwnProcess();
    TPipeEnds pipe = CreateHandOverPipe();
    held.pipeRead = std::move(pipe.readEnd);
    held.pipeWrite = std::move(pipe.writeEnd);
    held.event = CreateReadyEvent();
    if (!held.process.valid() || !held.pipeRead.valid() || !held.pipeWrite.valid()
        || !held.event.valid())
        return fail();

    // 4: the path as it is (no shell), then the three descriptors in decimal.
    const QStringList arguments {executable, QString::number(held.process.get()),
                                 QString::number(held.event.get()),
                                 QString::number(held.pipeRead.get())};
    if (!StartProgram(executable, arguments,
                      {held.process.get(), held.event.get(), held.pipeRead.get()}))
        return fail();

    // 5
    if (!WaitForEvent(held.event.get(), kHandOverTimeoutMs))
        return fail();
    return held.pipeWrite.get();
}

bool WriteHandOver(int writeFd, uint8_t startMode, const THandOverData &data)
{
    return WritePipeInt(writeFd, startMode) && WritePipeString(writeFd, data.login.toUtf8())
        && WritePipeString(writeFd, data.password) && WritePipeString(writeFd, data.sessionId)
        && WritePipeString(writeFd, QFile::encodeName(data.folder));
}

bool StartHandOver(const QString &executable, TStartMode startMode)
{
    if (startMode != TStartMode::InstallCopy && startMode != TStartMode::AfterCopy
        && startMode != TStartMode::AfterFailedCopy)
        return false;
    const int writeFd = LaunchHandOver(executable);
    if (writeFd < 0)
        return false;
    const TAppContext &app = AppContext();
    THandOverData data;
    data.login = app.CurrentLogin;
    if (TPasswordKeeper *keeper = PasswordKeeper())
        data.password = keeper->GetPassword();
    data.sessionId = app.SessionId;
    data.folder = ExecutableFolder();
    const bool written = WriteHandOver(writeFd, uint8_t(startMode), data);
    WipeBytes(data.password);
    // A failed write leaves the handles to the process end.
    return written;
}

namespace {

// Start mode 1 runs from the work folder, so its own settings cannot say where the program is
// installed (without "Application.Path" they name the work folder itself): the starter's folder
// does. Only an existing folder that is neither an update's work folder nor the folder this
// executable runs from is taken; otherwise none is known and nothing is copied.
void TakeInstallationFolder(const QString &received)
{
    TAppContext &app = AppContext();
    const QString folder = received.isEmpty() ? QString() : IncludeTrailingPathDelimiter(received);
    const QFileInfo info(folder);
    const bool usable = !folder.isEmpty() && info.isAbsolute() && info.isDir()
        && !IsUpdateWorkFolder(folder)
        && info.canonicalFilePath() != QFileInfo(ExecutableFolder()).canonicalFilePath();
    app.InstallFolder = usable ? folder : QString();
    app.ProgramFolder = app.InstallFolder;
}

} // namespace

void ReadHandOver(const QStringList &arguments)
{
    TAppContext &app = AppContext();
    // 1
    if (app.OfflineMode || app.StartMode == TStartMode::NoUpdates || arguments.size() != 3)
        return;

    // 2: three numbers naming descriptors of this process, each of the kind it must be. The
    // numbers come from outside: a descriptor of another kind (a file, a socket) is not touched.
    int fds[3] = {-1, -1, -1};
    for (int i = 0; i < 3; ++i)
        if (!ParseDescriptor(arguments.at(i), fds[i]))
            return;
    const TDescriptorKind kinds[3]
        = {TDescriptorKind::Process, TDescriptorKind::Event, TDescriptorKind::PipeReadEnd};
    bool usable[3];
    for (int i = 0; i < 3; ++i)
        usable[i] = DescriptorOfKind(fds[i], kinds[i]);
    if (!usable[0])
        return;
    if (!usable[1] || !usable[2]) {
        // The hand-over descriptors already taken are closed; others are left alone. (The kinds
        // exclude each other, so no descriptor is closed twice.)
        for (int i = 0; i < 3; ++i)
            if (usable[i])
                ::close(fds[i]);
        return;
    }

    // 3: held, and closed on exec again, so that a process this one starts does not get them.
    THeldHandles &held = Held();
    CloseHandOverHandles();
    held.process.reset(fds[0]);
    held.event.reset(fds[1]);
    held.pipeRead.reset(fds[2]);
    for (int fd : fds)
        SetInheritable(fd, false);
    if (!SignalEvent(held.event.get()))
        EndProcessNow();

    // 4
    const int pipe = held.pipeRead.get();
    int32_t mode = 0;
    if (!ReadPipeInt(pipe, mode) || mode < 1 || mode > 3)
        EndProcessNow();
    app.StartMode = TStartMode(mode);
    if (mode == 2)
        app.OnlineSession = true;

    // 5
    QByteArray login, password, sessionId, folder;
    const bool loginRead = ReadPipeString(pipe, login);
    if (loginRead)
        app.CurrentLogin = QString::fromUtf8(login);
    bool passwordSet = false;
    bool allRead = false;
    if (loginRead && ReadPipeString(pipe, password)) {
        TPasswordKeeper *keeper = PasswordKeeper();
        if (!keeper)
            keeper = &CreatePasswordKeeper();
        keeper->SetPassword(QByteArrayView(password));
        WipeBytes(password);
        passwordSet = true;
        if (ReadPipeString(pipe, sessionId)) {
            app.SessionId = sessionId;
            allRead = ReadPipeString(pipe, folder);
        }
    }

    if (allRead) {
        // 6: the received folder is kept only when an update may delete it as its work folder.
        const QString received = QFile::decodeName(folder);
        app.UpdateWorkFolder
            = IsUpdateWorkFolder(received) ? IncludeTrailingPathDelimiter(received) : QString();
        if (app.StartMode == TStartMode::InstallCopy)
            TakeInstallationFolder(received);
        app.OnlineSession = true;
        // The starter's files are not touched before it has ended.
        WaitForProcessEnd(held.process.get(), -1);
    } else {
        // 7: the received start mode stays, without a session (mode 2 had set OnlineSession).
        if (app.StartMode == TStartMode::InstallCopy)
            TakeInstallationFolder(QString());
        app.OnlineSession = false;
        app.SessionId.clear();
        if (loginRead)
            app.CurrentLogin.clear();
        if (passwordSet)
            if (TPasswordKeeper *keeper = PasswordKeeper())
                keeper->SetPassword(QByteArrayView());
        // A starter that died on the way is seen ended at once; one that lives on (its write
        // failed) goes on by itself, so it is given only the pipe's time limit.
        WaitForProcessEnd(held.process.get(), kHandOverTimeoutMs);
    }
    // 8
    CloseHandOverHandles();
}

void CloseHandOverHandles()
{
    THeldHandles &held = Held();
    held.process.reset();
    held.event.reset();
    held.pipeRead.reset();
    held.pipeWrite.reset();
}
