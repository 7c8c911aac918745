#pragma once

#include "CameraClient.h"
#include "CameraTargets.h"
#include "CardRequestThread.h"
#include "MainWindow.h"
#include "PartFile.h"
#include "SafetyWorker.h"
#include "Settings.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QMetaObject>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStringList>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <functional>

// What the card tests do with a window: find its widgets by object name, run
// its private slots through the meta-object as the form's wiring does, and
// click rows the way a user does.
namespace CardWindow {

using namespace CameraTargets;

inline QTableWidget* table(MainWindow* window)
{
    return window->findChild<QTableWidget*>("tableWidgetFileInfo");
}

inline QPushButton* button(MainWindow* window, const char* name)
{
    return window->findChild<QPushButton*>(name);
}

inline QLineEdit* field(MainWindow* window, const char* name)
{
    return window->findChild<QLineEdit*>(name);
}

inline QProgressBar* bar(MainWindow* window)
{
    return window->findChild<QProgressBar*>("progressBarDownLoad");
}

inline QCheckBox* selectAll(MainWindow* window)
{
    return window->findChild<QCheckBox*>("checkBoxSelectAllFiles");
}

// The link's report, as the control link thread would send it: the card
// operations that need the link can then run without a vehicle.
inline bool setLinked(MainWindow* window, bool linked)
{
    // Legacy name: the window keeps its slot updateLinkedFlag because this reaches it.
    return QMetaObject::invokeMethod(window, "updateLinkedFlag", Qt::DirectConnection,
                                     Q_ARG(bool, linked));
}

// Shows the window and reports the link up, as the card operations that need
// the link want it; false when the window is not exposed or takes no report.
inline bool showLinked(MainWindow* window)
{
    window->show();
    return QTest::qWaitForWindowExposed(window) && setLinked(window, true);
}

// Longest wait for a browse of the test cards.
constexpr int BrowseWaitMs = 20000;

// Whether the folders are being looked at for the marks or a question: the
// answer comes later, by a signal.
inline bool looking(MainWindow* window)
{
    for (const SafetyWorker* worker : window->findChildren<SafetyWorker*>()) {
        if (worker->busy()) {
            return true;
        }
    }
    return false;
}

// Whether a browse, a delete, a delete all or a format is running: its
// request thread lives until the last reply, and its question or the marks
// wait for their look at the folders.
inline bool browsing(MainWindow* window)
{
    return window->findChild<CardRequestThread*>() != nullptr || looking(window);
}

// Waits until the card's requests are over.
inline bool waitForCard(MainWindow* window, int timeoutMs = BrowseWaitMs)
{
    return QTest::qWaitFor([window] { return !browsing(window); }, timeoutMs);
}

// The status bar's whole text, its tooltip: the bar shows it cut to its
// room, ending in "…" (shown()).
// The idle limit of the camera requests the window starts from now on (0:
// the default); false when the window has no camera client to tell.
inline bool setIdleLimit(MainWindow* window, int ms)
{
    CameraClient* client = window->findChild<CameraClient*>();
    if (client == nullptr) {
        return false;
    }
    client->setLimits({HTTPSession::DefaultConnectTimeoutMs, ms});
    return true;
}

inline QString status(MainWindow* window)
{
    return window->findChild<QStatusBar*>("statusBar")->toolTip();
}

// A batch's summary starts with the card's verdict once the look at the
// copies after the batch has come; until then with this.
inline const QString& checkingCopies()
{
    static const QString text = QString::fromUtf8("Checking the copies…");
    return text;
}

// Waits until the summary's verdict has come.
inline bool waitForVerdict(MainWindow* window, int timeoutMs = BrowseWaitMs)
{
    return QTest::qWaitFor([window] { return !status(window).startsWith(checkingCopies()); },
                           timeoutMs);
}

// The summary after its verdict: what the batch did.
inline QString afterVerdict(MainWindow* window)
{
    return status(window).section(QString::fromUtf8(" \u00b7 "), 1);
}

// What the status bar shows of its text.
inline QString shown(MainWindow* window)
{
    return window->findChild<QStatusBar*>("statusBar")->currentMessage();
}

// Clicks Browse and waits until the browse is over.
inline bool browse(MainWindow* window, int timeoutMs = BrowseWaitMs)
{
    button(window, "pushButtonEnterTFcard")->click();
    return QTest::qWaitFor([window] { return !browsing(window); }, timeoutMs);
}

// Fills the table with one row per name, as a browse leaves it (names only).
inline void fillRows(MainWindow* window, const QStringList& names)
{
    QTableWidget* files = table(window);
    files->setRowCount(0);
    for (int row = 0; row < names.size(); ++row) {
        files->insertRow(row);
        files->setItem(row, 0, new QTableWidgetItem(names.at(row)));
    }
}

inline QStringList rowNames(MainWindow* window)
{
    QStringList names;
    QTableWidget* files = table(window);
    for (int row = 0; row < files->rowCount(); ++row) {
        const QTableWidgetItem* item = files->item(row, 0);
        names << (item != nullptr ? item->text() : QString());
    }
    return names;
}

// A click on the row's name cell, with the given keyboard modifier.
inline void clickRow(MainWindow* window, int row, Qt::KeyboardModifiers modifiers)
{
    QTableWidget* files = table(window);
    files->scrollToItem(files->item(row, 0));
    const QRect cell = files->visualItemRect(files->item(row, 0));
    QTest::mouseClick(files->viewport(), Qt::LeftButton, modifiers, cell.center());
}

inline QString dcimFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation) + "/DCIM/";
}

// The download folder's own folder of part files.
inline QString partsFolder()
{
    return dcimFolder() + ".partial/";
}

// The camera's date of the bench camera's recording at cardPath: its file's
// modification time, to the second.
inline QDateTime cameraDateOf(const QString& cardPath)
{
    return QDateTime::fromSecsSinceEpoch(QFileInfo(cardPath).lastModified().toSecsSinceEpoch());
}

// The part a transfer of that recording of size bytes keeps.
inline QString partNameOf(const QString& cardPath, qint64 size)
{
    return PartFile::resumableName(QFileInfo(cardPath).fileName(), size, cameraDateOf(cardPath));
}

// Whatever is in it.
inline QStringList partEntries()
{
    return QDir(partsFolder())
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                   QDir::Name);
}

// Every file and folder under dir, relative to it, hidden ones included.
inline QStringList treeOf(const QString& dir)
{
    QStringList entries;
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        entries << QDir(dir).relativeFilePath(it.next());
    }
    entries.sort();
    return entries;
}

inline QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Closes the message box that an action opens, once it is up, with its Ok
// button, and tells what it saw. Start it before the action: the box runs its
// own event loop, in which the closer's timer fires.
class MessageBoxCloser : public QObject
{
public:
    static constexpr int PollMs = 10;

    explicit MessageBoxCloser(std::function<void(QMessageBox*)> seen) : onSeen(std::move(seen))
    {
        connect(&timer, &QTimer::timeout, this, &MessageBoxCloser::check);
        timer.start(PollMs);
    }

    int closed = 0;

private:
    void check()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible()) {
            return;
        }
        onSeen(box);
        ++closed;
        QAbstractButton* ok = box->button(QMessageBox::Ok);
        if (ok != nullptr) {
            ok->click();
        } else {
            box->reject();
        }
    }

    QTimer timer;
    std::function<void(QMessageBox*)> onSeen;
};

// Answers every message box that comes up while it exists: a question (a box
// with a Yes button) with the given answer, any other box with Ok. It keeps
// what each box showed. Start it before the action, as MessageBoxCloser.
class BoxAnswerer : public QObject
{
public:
    enum Answer
    {
        Yes,
        No,
        Escape, // the Escape key, as a user dismisses a box
    };
    struct Seen
    {
        QMessageBox::Icon icon;
        QString title;
        QString text;
        // What the box says under the question (the folders' note).
        QString informative;
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton defaultButton;
        QMessageBox::StandardButton escapeButton;
        QWidget* parent;
        // Texts of the box's buttons, in the order of their standard values.
        QStringList buttonTexts;
        // Table rows when the box was seen.
        int rows;
    };

    BoxAnswerer(MainWindow* window, Answer answer) : window(window), answer(answer)
    {
        connect(&timer, &QTimer::timeout, this, &BoxAnswerer::check);
        timer.start(MessageBoxCloser::PollMs);
    }

    QList<Seen> seen;

    // The boxes that were questions, and the others.
    QList<Seen> questions() const { return filtered(true); }
    QList<Seen> messages() const { return filtered(false); }

private:
    QList<Seen> filtered(bool question) const
    {
        QList<Seen> out;
        for (const Seen& box : seen) {
            if (box.buttons.testFlag(QMessageBox::Yes) == question) {
                out << box;
            }
        }
        return out;
    }

    void check()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible() || box == answered) {
            return;
        }
        answered = box;
        Seen s;
        s.icon = box->icon();
        s.title = box->windowTitle();
        s.text = box->text();
        s.informative = box->informativeText();
        s.buttons = box->standardButtons();
        s.defaultButton = box->defaultButton() != nullptr
                              ? box->standardButton(box->defaultButton())
                              : QMessageBox::NoButton;
        s.escapeButton = box->escapeButton() != nullptr ? box->standardButton(box->escapeButton())
                                                        : QMessageBox::NoButton;
        s.parent = box->parentWidget();
        for (QAbstractButton* button : box->buttons()) {
            s.buttonTexts << button->text();
        }
        s.buttonTexts.sort();
        s.rows = table(window)->rowCount();
        seen << s;
        if (!s.buttons.testFlag(QMessageBox::Yes)) {
            box->button(QMessageBox::Ok)->click();
        } else if (answer == Escape) {
            QTest::keyClick(box, Qt::Key_Escape);
        } else {
            box->button(answer == Yes ? QMessageBox::Yes : QMessageBox::No)->click();
        }
    }

    MainWindow* window;
    Answer answer;
    QPointer<QMessageBox> answered;
    QTimer timer;
};

} // namespace CardWindow
