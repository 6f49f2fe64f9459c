// RequestUrl, the reply readers, TFormFields wiping, TServerConnector::EncodeForm.
#include "server/ServerReplies.h"
#include "server/FormFields.h"
#include "server/ServerConnector.h"
#include "server/ServerRequests.h"

#include <gtest/gtest.h>

namespace {

// Exactly 26 characters, the length SessionIdFromQuery() takes, so one letter less makes an
// identifier that is refused.
const QByteArray kSid = "abcdefghijklmnopqrstuvwxyz";

struct UrlCase
{
    TServerRequest request;
    QByteArray sessionId;
    QByteArray extra;
    QByteArray expected;
};

TEST(RequestUrlTest, EveryRequestIsBuiltInOrderWithoutEncoding)
{
    const QByteArray base = "http://h.example/cat/x.php";
    // The order is base, action, session, extra. An empty session leaves its parameter out.
    // Feedback is the exception in naming: it passes the session as "sid", not "PHPSESSID". The
    // extra text brings its own leading "&".
    const std::vector<UrlCase> cases = {
        {TServerRequest::SessionCheck, "", "", base + "?r=rovaro/rovaro/index"},
        {TServerRequest::SessionCheck, kSid, "", base + "?r=rovaro/rovaro/index&PHPSESSID=" + kSid},
        {TServerRequest::Login, kSid, "", base + "?r=rovaro/rovaro/login&PHPSESSID=" + kSid},
        {TServerRequest::Logout, kSid, "", base + "?r=rovaro/rovaro/logout&PHPSESSID=" + kSid},
        {TServerRequest::ExeParams, kSid, "",
         base + "?r=rovaro/rovaro/getmainexeparams&PHPSESSID=" + kSid},
        {TServerRequest::ExeDownload, kSid, "",
         base + "?r=rovaro/rovaro/getmainexe&PHPSESSID=" + kSid},
        {TServerRequest::LibParams, kSid, "",
         base + "?r=rovaro/rovaro/getlibsqliteparams&PHPSESSID=" + kSid},
        {TServerRequest::LibDownload, kSid, "",
         base + "?r=rovaro/rovaro/getlibsqlite&PHPSESSID=" + kSid},
        {TServerRequest::DatabaseParams, kSid, "",
         base + "?r=rovaro/rovaro/getdatabaseparams&PHPSESSID=" + kSid},
        {TServerRequest::DatabaseDownload, kSid, "",
         base + "?r=rovaro/rovaro/getdatabase&PHPSESSID=" + kSid},
        {TServerRequest::PictureList, kSid, "",
         base + "?r=rovaro/rovaro/getimages&PHPSESSID=" + kSid},
        // Inserted values stay as they are: no percent-encoding of "%", blanks or non-ASCII.
        {TServerRequest::PictureDownload, kSid, "&dir=12&name=a b%20\xc3\xa9.jpg",
         base + "?r=rovaro/rovaro/getimage&PHPSESSID=" + kSid + "&dir=12&name=a b%20\xc3\xa9.jpg"},
        {TServerRequest::Feedback, kSid, "", base + "?r=rovaro/rovaro/detfeedback&sid=" + kSid},
    };
    // The number of the request is printed with a failure because the rows have no names.
    for (const UrlCase &c : cases)
        EXPECT_EQ(RequestUrl(c.request, base, c.sessionId, c.extra), c.expected) << int(c.request);
    // The two page addresses take no session and can be built before a login.
    EXPECT_EQ(RegisterPageUrl(base), base + "?r=site/register");
    EXPECT_EQ(RememberPageUrl(base), base + "?r=site/remember");
}

TEST(ReplyLinesTest, AllThreeLineEndsSplit)
{
    // "\r\n" must count as one line end; taken as two it would put an empty line between "a" and
    // "b".
    EXPECT_EQ(SplitReplyLines(QByteArray("a\r\nb\nc\rd")), QByteArrayList({"a", "b", "c", "d"}));
    // An empty line in the middle is kept, so line positions stay true, but the line end that
    // closes the text adds no empty last line.
    EXPECT_EQ(SplitReplyLines(QByteArray("a\r\n\r\nb\r\n")), QByteArrayList({"a", "", "b"}));
    // An empty reply gives no lines at all, not one empty line, so code that wants the first line
    // has to allow for an empty list.
    EXPECT_TRUE(SplitReplyLines(QByteArray()).isEmpty());
    EXPECT_EQ(SplitReplyLines(QByteArray("no line end")), QByteArrayList({"no line end"}));
}

TEST(SessionReplyTest, OkMustStandFirstAndIdentifierNeeds26Characters)
{
    EXPECT_TRUE(SessionCheckReplyOk("OK"));
    // What follows on later lines does not matter, whereas a leading blank or lower case in the
    // first word is refused.
    EXPECT_TRUE(SessionCheckReplyOk("OK\r\nanything"));
    EXPECT_FALSE(SessionCheckReplyOk(" OK"));
    EXPECT_FALSE(SessionCheckReplyOk("ok"));
    EXPECT_FALSE(SessionCheckReplyOk(""));

    EXPECT_EQ(SessionIdFromQuery("r=rovaro/rovaro/index&PHPSESSID=" + kSid), kSid);
    // The identifier is cut after 26 characters, so "tail" is dropped and does not make the query
    // invalid.
    EXPECT_EQ(SessionIdFromQuery("PHPSESSID=" + kSid + "tail&x=1"), kSid);
    // The first occurrence counts.
    EXPECT_EQ(SessionIdFromQuery("PHPSESSID=" + kSid + "&PHPSESSID=zz"), kSid);
    EXPECT_FALSE(SessionIdFromQuery("r=x&PHPSESSID=abcdefghijklmnopqrstuvwxy")); // 25
    EXPECT_FALSE(SessionIdFromQuery("r=rovaro/rovaro/index"));
    EXPECT_FALSE(SessionIdFromQuery(""));
    // A short identifier followed by another parameter is not taken with the "&".
    EXPECT_FALSE(SessionIdFromQuery("PHPSESSID=abcdefghijklmnopqrstuvwxy&x=1"));
}

TEST(ReplyErrorMessageTest, FirstLineFromTheSeventhCharacter)
{
    // "ERROR:" has six characters, so the message starts at index 6 and ends before the first line
    // end; "more" is left out.
    EXPECT_EQ(ReplyErrorMessage("ERROR:Wrong data format.\r\nmore"), "Wrong data format.");
    // With nothing after the prefix, or no reply at all, the result is an empty message.
    EXPECT_EQ(ReplyErrorMessage("ERROR:"), "");
    EXPECT_EQ(ReplyErrorMessage(""), "");
}

// The name becomes the last part of the test's name, so it must be unique and made of letters and
// digits. Size and hash count for FileInfo rows; in the others they are fillers.
struct FileParamsCase
{
    const char *name;
    QByteArray reply;
    TFileParams::Outcome outcome;
    int32_t size;
    const char *hash;
};

class FileParamsTest : public ::testing::TestWithParam<FileParamsCase>
{
};

TEST_P(FileParamsTest, Parses)
{
    const FileParamsCase &c = GetParam();
    const TFileParams params = ParseFileParamsReply(c.reply);
    EXPECT_EQ(params.outcome, c.outcome);
    // Without a FileInfo outcome the size and hash are not compared, so the tests promise nothing
    // about their values after a failure.
    if (c.outcome == TFileParams::FileInfo) {
        EXPECT_EQ(params.size, c.size);
        EXPECT_EQ(params.hash, QString::fromLatin1(c.hash));
    }
}

// 32 lower-case hexadecimal digits, the form a hash must have; the rows with upper case or 16
// digits fail.
const char *const kHash = "0123456789abcdef0123456789abcdef";

// The first line decides: FILEINFO is looked for before DISABLED, and either may stand anywhere in
// it. Then the first "size=" and first "hash=" count, in any order. With size=1 followed by size=2
// the result is 1, and a bad first hash fails even if a good one follows. A size is digits alone
// from 0 to 2147483647; 2147483648 no longer fits the 32-bit field and fails.
INSTANTIATE_TEST_SUITE_P(
    Replies, FileParamsTest,
    ::testing::Values(
        FileParamsCase {"Plain", QByteArray("FILEINFO\r\nsize=12\r\nhash=") + kHash + "\r\n",
                        TFileParams::FileInfo, 12, kHash},
        FileParamsCase {"HashBeforeSize", QByteArray("FILEINFO\nhash=") + kHash + "\nsize=7",
                        TFileParams::FileInfo, 7, kHash},
        FileParamsCase {"FirstOccurrenceWins",
                        QByteArray("FILEINFO\rsize=1\rhash=") + kHash + "\rsize=2\rhash=x",
                        TFileParams::FileInfo, 1, kHash},
        FileParamsCase {"FileInfoBeatsDisabled",
                        QByteArray("DISABLED FILEINFO\r\nsize=3\r\nhash=") + kHash,
                        TFileParams::FileInfo, 3, kHash},
        FileParamsCase {"Disabled", "DISABLED", TFileParams::Disabled, 0, ""},
        FileParamsCase {"DisabledAnywhereInFirstLine", "server: DISABLED for you\r\n",
                        TFileParams::Disabled, 0, ""},
        FileParamsCase {"WordOnlyInSecondLine", "hello\r\nFILEINFO\r\nsize=1\r\nhash=x",
                        TFileParams::Failed, 0, ""},
        FileParamsCase {"Empty", "", TFileParams::Failed, 0, ""},
        FileParamsCase {"LetterInSize", QByteArray("FILEINFO\r\nsize=12a\r\nhash=") + kHash,
                        TFileParams::Failed, 0, ""},
        FileParamsCase {"NegativeSize", QByteArray("FILEINFO\r\nsize=-5\r\nhash=") + kHash,
                        TFileParams::Failed, 0, ""},
        FileParamsCase {"SizeBeyond32Bits",
                        QByteArray("FILEINFO\r\nsize=2147483648\r\nhash=") + kHash,
                        TFileParams::Failed, 0, ""},
        FileParamsCase {"Largest32BitSize",
                        QByteArray("FILEINFO\r\nsize=2147483647\r\nhash=") + kHash,
                        TFileParams::FileInfo, 2147483647, kHash},
        FileParamsCase {"MissingSize", QByteArray("FILEINFO\r\nhash=") + kHash, TFileParams::Failed,
                        0, ""},
        FileParamsCase {"MissingHash", "FILEINFO\r\nsize=5", TFileParams::Failed, 0, ""},
        FileParamsCase {"Binary", QByteArray("\0\xff\xfe\x01FILE", 8), TFileParams::Failed, 0, ""},
        FileParamsCase {"ErrorReply", "ERROR:Server response time-out", TFileParams::Failed, 0, ""},
        // The lines are the name, "=" and the value, nothing else.
        FileParamsCase {"BlanksAroundTheName",
                        QByteArray("FILEINFO\r\n size = 12\r\nhash=") + kHash, TFileParams::Failed,
                        0, ""},
        FileParamsCase {"BlankAfterTheSize", QByteArray("FILEINFO\r\nsize=12 \r\nhash=") + kHash,
                        TFileParams::Failed, 0, ""},
        FileParamsCase {"NameInOtherCase", QByteArray("FILEINFO\r\nSize=12\r\nhash=") + kHash,
                        TFileParams::Failed, 0, ""},
        FileParamsCase {"PlusSign", QByteArray("FILEINFO\r\nsize=+12\r\nhash=") + kHash,
                        TFileParams::Failed, 0, ""},
        FileParamsCase {"EmptySize", QByteArray("FILEINFO\r\nsize=\r\nhash=") + kHash,
                        TFileParams::Failed, 0, ""},
        FileParamsCase {"LeadingZeros", QByteArray("FILEINFO\r\nsize=007\r\nhash=") + kHash,
                        TFileParams::FileInfo, 7, kHash},
        FileParamsCase {"UpperCaseHash",
                        "FILEINFO\r\nsize=1\r\nhash=0123456789ABCDEF0123456789ABCDEF",
                        TFileParams::Failed, 0, ""},
        FileParamsCase {"ShortHash", "FILEINFO\r\nsize=1\r\nhash=0123456789abcdef",
                        TFileParams::Failed, 0, ""},
        FileParamsCase {"FirstHashCountsEvenWhenBad",
                        QByteArray("FILEINFO\r\nsize=1\r\nhash=zz\r\nhash=") + kHash,
                        TFileParams::Failed, 0, ""},
        FileParamsCase {"ZeroSize", QByteArray("FILEINFO\r\nsize=0\r\nhash=") + kHash,
                        TFileParams::FileInfo, 0, kHash}),
    [](const auto &info) { return std::string(info.param.name); });

// For lines that are not usable the parser returns no entry, so folder, name and size are fillers
// there.
struct PictureLineCase
{
    QByteArray line;
    bool usable;
    QByteArray folder;
    QByteArray name;
    qint64 size;
};

TEST(PictureListTest, LinesAsTable)
{
    // Blanks at the ends and around "/" are dropped, and the name runs to the next blank or tab.
    // In "12/ 3" the blank after "/" is skipped, so "3" becomes the name and no size is left. A
    // size that is missing or not a plain number gives -2, and the entry still counts. Names such
    // as ".." or with a further separator are refused because they could lead out of the folder.
    const std::vector<PictureLineCase> cases = {
        {"12/a.jpg 345", true, "12", "a.jpg", 345},
        {"  12 / a.jpg   345  ", true, "12", "a.jpg", 345},
        {"7/b.png\t10", true, "7", "b.png", 10},
        {"7/b.png", true, "7", "b.png", -2}, // no size
        {"7/b.png 1k", true, "7", "b.png", -2}, // not a number
        {"7/b.png 1 2", true, "7", "b.png", -2}, // rest is "1 2"
        {"   ", false, "", "", 0}, // blanks only: skipped
        {"", false, "", "", 0},
        {"a.jpg 3", false, "", "", 0}, // no folder separator
        {"model/a.jpg 3", false, "", "", 0}, // not a managed folder
        {"12/.. 3", false, "", "", 0}, // not a plain name
        {"12/../../etc/passwd 3", false, "", "", 0},
        {"12/a\\b.jpg 3", false, "", "", 0},
        {QByteArray("12/a\0b 3", 8), false, "", "", 0},
        {"/a.jpg 3", false, "", "", 0}, // empty folder
        {"12/ 3", true, "12", "3", -2}, // the name is what follows the "/"
    };
    for (const PictureLineCase &c : cases) {
        const auto entry = ParsePictureListLine(c.line);
        // The check is fatal because the entry is read below, which an empty optional does not
        // allow.
        ASSERT_EQ(entry.has_value(), c.usable) << c.line.constData();
        if (!c.usable)
            continue;
        EXPECT_EQ(entry->folder, c.folder) << c.line.constData();
        EXPECT_EQ(entry->name, c.name) << c.line.constData();
        EXPECT_EQ(entry->size, c.size) << c.line.constData();
    }
}

TEST(PictureListTest, FirstLineDecidesErrorAndDisabled)
{
    // A usable picture line follows in the text, yet the first line alone settles the outcome.
    EXPECT_EQ(ParsePictureList("ERROR:Register to receive updates.\r\n12/a.jpg 1").outcome,
              TPictureList::Error);
    EXPECT_EQ(ParsePictureList("x DISABLED\r\n12/a.jpg 1").outcome, TPictureList::Disabled);

    // This splits into "12/a.jpg 345", an empty line, a blank line, "17/b.jpg 9" and "junk". The
    // three unusable lines are dropped without failing the list, and the other two keep their
    // order.
    const TPictureList list = ParsePictureList("12/a.jpg 345\r\n\r\n  \n17/b.jpg 9\rjunk\r\n");
    EXPECT_EQ(list.outcome, TPictureList::List);
    ASSERT_EQ(list.entries.size(), 2u);
    EXPECT_EQ(list.entries[0], (TPictureEntry {"12", "a.jpg", 345}));
    EXPECT_EQ(list.entries[1], (TPictureEntry {"17", "b.jpg", 9}));

    const TPictureList one = ParsePictureList("5/x.jpg 1"); // one line, no line end
    ASSERT_EQ(one.entries.size(), 1u);
    // An empty reply leaves no entries to fetch.
    EXPECT_TRUE(ParsePictureList("").entries.empty());
}

TEST(FormFieldsTest, WipeOverwritesEveryCharacterWithHash)
{
    TFormFields fields;
    AddLoginFields(fields, "mech", "s3cr\xc3\xa9t");
    ASSERT_EQ(fields.Count(), 2u);
    EXPECT_EQ(fields.Line(1), "LoginForm[password]=s3cr\xc3\xa9t");
    // The lengths are taken before the wipe, which overwrites in place and keeps them. They count
    // bytes: the password line has 20 for "LoginForm[password]=" and 7 for the value, as its
    // accented letter takes two, so 27 "#" are expected.
    const size_t lengths[2] = {fields.Line(0).size(), fields.Line(1).size()};
    fields.Wipe();
    EXPECT_TRUE(fields.IsWiped());
    for (size_t i = 0; i < 2; ++i)
        EXPECT_EQ(fields.Line(i), std::string(lengths[i], '#'));
    EXPECT_FALSE(fields.Contains("s3cr"));

    // The same object can take the server's reply after the wipe. The new text replaces the old
    // lines, and the object no longer counts as wiped.
    fields.SetText("LOGGEDIN\r\nwelcome");
    EXPECT_EQ(fields.Count(), 2u);
    EXPECT_TRUE(fields.Contains("LOGGEDIN"));
    EXPECT_FALSE(fields.IsWiped());

    QByteArray secret("hunter2");
    // Unlike Wipe(), which keeps the lengths, WipeBytes() leaves the array empty.
    WipeBytes(secret);
    EXPECT_TRUE(secret.isEmpty());
}

TEST(FormEncodingTest, ValuesArePercentEncodedAndLinesJoined)
{
    struct Case
    {
        std::vector<std::string> lines;
        std::string body;
    };
    // The first "=" of a line separates name and value. The name goes out unchanged, brackets
    // included, and a later "=" becomes %3D. A blank becomes %20, not "+". Bytes are encoded one
    // by one, so a two-byte letter gives two escapes, and a line end inside a value survives as
    // %0D%0A. A line without "=" passes as it is, and no fields give an empty body.
    const std::vector<Case> cases = {
        {{"LoginForm[username]=o'brien", "LoginForm[password]=a b&c=d+e%"},
         "LoginForm[username]=o%27brien&LoginForm[password]=a%20b%26c%3Dd%2Be%25"},
        {{"desc="}, "desc="},
        {{"name=\xd0\x9a\xd0\xbb"}, "name=%D0%9A%D0%BB"},
        {{"desc=line1\r\nline2"}, "desc=line1%0D%0Aline2"},
        {{"plain", "safe=AZaz09-._~"}, "plain&safe=AZaz09-._~"},
        {{}, ""},
    };
    for (const Case &c : cases) {
        TFormFields fields;
        for (const std::string &line : c.lines)
            fields.Add(line);
        // The encoder needs no connector object and therefore no server.
        EXPECT_EQ(TServerConnector::EncodeForm(fields), c.body);
    }
}

} // namespace
