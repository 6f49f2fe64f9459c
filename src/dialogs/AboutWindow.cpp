// TAboutWindow: laying out the banner, the program's name and build, the notice and the library
// versions.
#include "dialogs/AboutWindow.h"

#include "core/BuildNumber.h"
#include "core/HashClasses.h"
#include "core/Translation.h"
#include "platform/SecureMemory.h"
#include "server/ServerConnector.h"
#include "widgets/ImageBox.h"
#include "widgets/PictureLoader.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

TAboutWindow::TAboutWindow(const QString &title, const QString &sqliteVersion, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutForm"));
    setFixedSize(413, 378);
    setWindowTitle(_("About") + QStringLiteral(" \"") + title + QLatin1Char('"'));

    auto *image = new QLabel(this);
    image->setObjectName(QStringLiteral("AboutImage"));
    image->setGeometry(0, 0, 413, 77);
    image->setScaledContents(true);
    QImage banner;
    LoadResourcePicture(QStringLiteral("ABOUTIMG"), banner); // a missing one is a white strip
    image->setPixmap(QPixmap::fromImage(banner));

    auto *icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("IconImage"));
    icon->setGeometry(16, 88, 32, 32);
    QIcon appIcon = QApplication::windowIcon();
    if (appIcon.isNull())
        appIcon = style()->standardIcon(QStyle::SP_ComputerIcon);
    icon->setPixmap(appIcon.pixmap(32, 32));

    auto label = [this](const char *name, int x, int y, const QString &text) {
        auto *l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        l->move(x, y);
        l->adjustSize();
        return l;
    };
    QFont bold = font();
    bold.setBold(true);
    QLabel *name = label("NameLabel", 56, 88, title);
    name->setFont(bold);
    name->adjustSize();
    const QString build = ProgramBuildNumberQt();
    label("BuildLabel", 56, 104,
          _("Build:") + QLatin1Char(' ') + (build.isEmpty() ? _("n/a") : build));
    label("NoticeLabel", 56, 120, _("© Dravok. All rights reserved."));

    auto *license = new QLabel(this);
    license->setObjectName(QStringLiteral("License"));
    license->setGeometry(56, 140, 340, 118);
    license->setWordWrap(true);
    license->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    license->setText(
        _("This catalogue is provided to help find spare parts that fit a car. Part data, "
          "dimensions and cross references are given with care but without warranty of any kind: "
          "check a part against the car and its documentation before fitting it. Dravok is not "
          "liable for any loss arising from the use of this program or its data. Copying or "
          "distributing the catalogue data without the written permission of Dravok is "
          "prohibited."));

    // The paragraph takes the height its words need (more in Russian and with larger fonts),
    // and what follows moves down with it.
    license->setFixedHeight(std::max(118, license->heightForWidth(340)));
    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setGeometry(56, license->geometry().bottom() + 4, 341, 2);

    // One line per library, each "Part of this software uses" with the name and the version it
    // reports at run time; the SQLite one is that of the open catalogue connection.
    const struct
    {
        const char *name;
        const char *text;
        QString version;
    } libraries[] = {
        {"QtLabel", QT_TRANSLATE_NOOP("", "Part of this software uses Qt"),
         QString::fromLatin1(qVersion())},
        {"SQLiteLabel", QT_TRANSLATE_NOOP("", "Part of this software uses sqlite"), sqliteVersion},
        {"CurlLabel", QT_TRANSLATE_NOOP("", "Part of this software uses libcurl"), CurlVersion()},
        {"OpenSSLLabel", QT_TRANSLATE_NOOP("", "Part of this software uses OpenSSL"),
         OpenSslVersion()},
        {"SodiumLabel", QT_TRANSLATE_NOOP("", "Part of this software uses libsodium"),
         QString::fromLatin1(SodiumVersion())},
    };
    int y = line->geometry().bottom() + 2;
    for (const auto &library : libraries) {
        QLabel *l
            = label(library.name, 56, y, _(library.text) + QLatin1Char(' ') + library.version);
        l->setFixedWidth(413 - 56 - 8); // never clipped by a narrow first size
        y += l->sizeHint().height();
    }

    auto *ok = new QPushButton(_("OK"), this);
    ok->setObjectName(QStringLiteral("Button1"));
    // Below the last library line: five lines take more room than the three of old.
    const int okTop = std::max(345, y + 6);
    ok->setGeometry(330, okTop, 75, 25);
    setFixedSize(413, okTop + 25 + 8);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}
