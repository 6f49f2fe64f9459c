// ParsePictureName, LoadNamedPicture and TImageBox tests: picture names, every resource picture
// at its size, files decoded by extension, ShowPictureInImage and fitting in the box.
#include "widgets/PictureLoader.h"
#include "testsupport/PromptRecorder.h"
#include "widgets/ImageBox.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QWidget>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// Follows a picture from its name to the screen. ParsePictureName sorts a name into an embedded
// resource or a file of a kind given by its extension, LoadNamedPicture fills a QImage from it,
// and ShowPictureInImage puts the result in a box and makes the box visible. The two sources fail
// differently: a missing resource gives a white picture without an error, while a bad file raises
// EPictureError and leaves the caller's picture as it was. The file tests write their own samples
// to a temporary folder.
struct NameCase
{
    const char *name;
    TPictureKind kind;
    const char *resource;
    // GoogleTest finds this by its name and prints the picture name for a failed case instead of
    // the raw bytes of the struct.
    friend void PrintTo(const NameCase &c, std::ostream *os) { *os << '"' << c.name << '"'; }
};

class PictureNames : public ::testing::TestWithParam<NameCase>
{
};

TEST_P(PictureNames, ResourceOrFileByPrefixAndExtension)
{
    const NameCase c = GetParam();
    const TPictureName parsed = ParsePictureName(QString::fromUtf8(c.name));
    EXPECT_EQ(parsed.kind, c.kind);
    // A resource loses its prefix and keeps its letter case; any other name is kept whole as the
    // path.
    if (c.kind == TPictureKind::Resource) {
        EXPECT_EQ(parsed.resource, QString::fromUtf8(c.resource));
    } else {
        EXPECT_EQ(parsed.path, QString::fromUtf8(c.name));
    }
}

// The prefix needs both slashes, so "res:/SPLASHIMG.jpg" is a JPEG file. The extension counts only
// in the last part of a path, so "images.jpg/12" has none.
INSTANTIATE_TEST_SUITE_P(
    Table, PictureNames,
    ::testing::Values(NameCase {"res://SPLASHIMG", TPictureKind::Resource, "SPLASHIMG"},
                      NameCase {"RES://NoDravokImg", TPictureKind::Resource, "NoDravokImg"},
                      NameCase {"Res://", TPictureKind::Resource, ""},
                      NameCase {"/images/12/a.JPG", TPictureKind::Jpeg, ""},
                      NameCase {"photo.jpeg", TPictureKind::Jpeg, ""},
                      NameCase {"scheme.Bmp", TPictureKind::Bitmap, ""},
                      NameCase {"model.PNG", TPictureKind::Png, ""},
                      NameCase {"anim.gif", TPictureKind::Unsupported, ""},
                      NameCase {"images/12/", TPictureKind::Unsupported, ""},
                      NameCase {"images.jpg/12", TPictureKind::Unsupported, ""},
                      NameCase {"res:/SPLASHIMG.jpg", TPictureKind::Jpeg, ""}));

struct ResourceCase
{
    const char *name;
    int width;
    int height;
};

// A drawing has lines that stand out from its paper.
bool HasInkAndPaper(const QImage &picture)
{
    // One byte per pixel, so line[x] below is the brightness of column x. Rows may be padded,
    // hence a fresh scan line for each.
    const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    // Both start at the opposite end, so the first pixel sets them; a null picture gives 0 - 255
    // and counts as blank.
    int darkest = 255, lightest = 0;
    for (int y = 0; y < grey.height(); ++y) {
        const uchar *line = grey.constScanLine(y);
        for (int x = 0; x < grey.width(); ++x) {
            darkest = std::min<int>(darkest, line[x]);
            lightest = std::max<int>(lightest, line[x]);
        }
    }
    // An evenly filled picture gives 0, and a faint tint stays below the 100 as well.
    return lightest - darkest > 100;
}

// Every picture the windows ask for is carried, under its name, at the size its place expects.
TEST(ResourcePictures, EveryPictureOfTheTableAtItsSize)
{
    const std::vector<ResourceCase> table = {
        {"SPLASHIMG", 600, 439}, {"ABOUTIMG", 413, 77},  {"NODRAVOKIMG", 1338, 1431},
        {"PISTON", 268, 217},    {"BREAKPAD", 268, 203}, {"CJVTYPE_0", 268, 275},
        {"CJVTYPE_1", 268, 146}, {"CJVTYPE_2", 268, 83}, {"CJVTYPE_3", 268, 95},
        {"CJVTYPE_4", 268, 156}, {"STYPE_0", 268, 178},  {"STYPE_1", 268, 178},
        {"STYPE_2", 268, 178},   {"STYPE_3", 268, 178},  {"STYPE_4", 268, 178},
        {"STYPE_5", 268, 178},   {"STYPE_6", 268, 178},  {"STYPE_7", 268, 178},
        {"BTYPE_0", 268, 160},   {"BTYPE_1", 268, 160},
    };
    for (const ResourceCase &c : table) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromLatin1(c.name);
        // Asked first, because loading a missing resource raises no error that would point to the
        // cause.
        ASSERT_TRUE(HasResourcePicture(name));
        QImage picture;
        LoadResourcePicture(name, picture);
        EXPECT_EQ(picture.size(), QSize(c.width, c.height));
        // A drawing, not a blank: it has both ink and paper.
        EXPECT_TRUE(HasInkAndPaper(picture));
    }
}

TEST(ResourcePictures, PrefixAndNameInAnyLetterCase)
{
    QImage upper, lower;
    ASSERT_EQ(LoadNamedPicture(QStringLiteral("RES://ABOUTIMG"), upper), QSize(413, 77));
    ASSERT_EQ(LoadNamedPicture(QStringLiteral("res://aboutimg"), lower), QSize(413, 77));
    EXPECT_EQ(upper, lower);
}

TEST(ResourcePictures, MissingResourceGivesWhitePictureAndNoMessage)
{
    TPromptRecorder prompts;
    QImage picture(40, 30, QImage::Format_ARGB32);
    // Red beforehand, so white pixels prove that the picture was painted over.
    picture.fill(Qt::red);
    // With no resource to give a size, the picture keeps its own 40 by 30.
    EXPECT_EQ(LoadNamedPicture(QStringLiteral("res://NOACMEIMG"), picture), QSize(40, 30));
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            ASSERT_EQ(picture.pixel(x, y), qRgb(255, 255, 255)) << x << "," << y;

    QImage empty;
    // A null picture has no area to whiten, so it stays null.
    LoadResourcePicture(QStringLiteral("NOACMEIMG"), empty);
    EXPECT_TRUE(empty.isNull());
    // A name is never a path into the other embedded files.
    EXPECT_FALSE(HasResourcePicture(QStringLiteral("../locale/ru/LC_MESSAGES/default")));
    EXPECT_EQ(prompts.count(), 0);
}

class PictureFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QImage sample(64, 48, QImage::Format_RGB32);
        sample.fill(QColor(20, 120, 200));
        // The format is given explicitly, so what is written does not depend on the file name.
        ASSERT_TRUE(sample.save(path("a.JPG"), "JPG"));
        ASSERT_TRUE(sample.save(path("s.bmp"), "BMP"));
        ASSERT_TRUE(sample.save(path("p.png"), "PNG"));
        // A PNG under a JPEG name: the extension decides, so this one must not load.
        ASSERT_TRUE(sample.save(path("png-inside.jpg"), "PNG"));
        // The content does not matter here: this name is refused for its extension.
        ASSERT_TRUE(sample.save(path("anim.gif"), "PNG"));
        // Closed and flushed when it goes out of scope at the end of SetUp, before a test reads
        // it.
        QFile broken(path("broken.jpeg"));
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        // Begins like a JPEG and goes on as plain text, so decoding starts and then fails.
        broken.write("\xff\xd8\xff\xe0 this is not the rest of a JPEG file");
    }
    QString path(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }

    QTemporaryDir dir;
};

TEST_F(PictureFiles, DecoderChosenByExtension)
{
    for (const char *name : {"a.JPG", "s.bmp", "p.png"}) {
        SCOPED_TRACE(name);
        QImage picture;
        EXPECT_EQ(LoadNamedPicture(path(name), picture), QSize(64, 48));
        EXPECT_FALSE(picture.isNull());
    }
}

TEST_F(PictureFiles, UndecodableOrMissingFileRaisesError)
{
    TPromptRecorder prompts;
    // One file that is damaged, one whose content does not match its extension, and one that does
    // not exist.
    for (const char *name : {"broken.jpeg", "png-inside.jpg", "missing.png"}) {
        SCOPED_TRACE(name);
        QImage picture(5, 5, QImage::Format_RGB32);
        picture.fill(Qt::green);
        // QImage shares its pixels until one side is changed, so this copy keeps the green state
        // even if loading writes to the picture.
        const QImage before = picture;
        EXPECT_THROW(LoadNamedPicture(path(name), picture), EPictureError);
        EXPECT_EQ(picture, before);
    }
    EXPECT_EQ(prompts.count(), 0); // the caller decides how to report it
}

TEST_F(PictureFiles, ShowPictureInImageShowsBoxSpacerAndPanel)
{
    QWidget window;
    auto *panel = new QWidget(&window);
    auto *box = new TImageBox(panel);
    auto *spacer = new QWidget(&window);
    // Children hidden explicitly stay hidden when the window is shown, so what is visible later
    // was shown by the call under test.
    panel->hide();
    box->hide();
    spacer->hide();
    window.show();

    // Another extension loads and shows nothing.
    EXPECT_FALSE(ShowPictureInImage(box, path("anim.gif"), spacer).has_value());
    EXPECT_TRUE(box->picture().isNull());
    EXPECT_FALSE(panel->isVisible());

    // Returns the picture's size and shows the box, its parent panel and the spacer; on an
    // unsupported name the result is empty.
    EXPECT_EQ(ShowPictureInImage(box, path("p.png"), spacer), QSize(64, 48));
    EXPECT_TRUE(box->isVisible());
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(spacer->isVisible());

    const QImage shown = box->picture();
    // The spacer may be left out. After the error the box must still hold the picture from before.
    EXPECT_THROW(ShowPictureInImage(box, path("broken.jpeg")), EPictureError);
    EXPECT_EQ(box->picture(), shown);
}

struct FitCase
{
    QSize picture;
    QSize box;
    QRect expected;
};

TEST(ImageBox, ScalesToFitKeepingProportionsCentred)
{
    // The smaller of the two scales wins and the spare room is halved. 200x100 in 100x100 is
    // halved to 100x50, leaving 25 above. For 1338x1431 in 268x200 the height decides: 1338 * 200
    // / 1431 is 187, and (268 - 187) / 2 gives 40 in whole pixels.
    const std::vector<FitCase> table = {
        {{200, 100}, {100, 100}, {0, 25, 100, 50}}, // down, wide
        {{10, 20}, {100, 100}, {25, 0, 50, 100}}, // up, tall
        {{600, 439}, {600, 439}, {0, 0, 600, 439}}, // exact: drawn as it is
        {{1338, 1431}, {268, 200}, {40, 0, 187, 200}}, // the no-picture picture in a photo box
    };
    for (const FitCase &c : table) {
        TImageBox box;
        box.resize(c.box);
        QImage picture(c.picture, QImage::Format_RGB32);
        picture.fill(Qt::black);
        box.setPicture(picture);
        EXPECT_EQ(box.pictureRect(), c.expected) << c.picture.width() << "x" << c.picture.height();
    }
    TImageBox empty;
    empty.resize(50, 50);
    // Without a picture there are no proportions to keep, and the rectangle is empty whatever the
    // size of the box.
    EXPECT_TRUE(empty.pictureRect().isEmpty());
}

} // namespace
