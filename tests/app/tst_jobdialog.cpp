/*
 * Drives the job question and the settings dialog through their widgets, found by object name or
 * type, and checks both what the dialogs show and what ends up in the settings. Each test starts
 * from settings written anew and applied in init(). JobDialog::jobFor() does not return while its
 * question is open, so a test must queue its answer with answerWhenAsked() before the call. The
 * settings file is read back after Settings::waitForWrites() where a job code was given, as the
 * write may still be under way when jobFor() returns.
 */
#include "JobDialog.h"
#include "SettingsDialog.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <functional>

// The job code asked before a batch whose dive folder is named by it, and
// the folder template's preview in the Settings dialog.
class tst_JobDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void rememberedCodesOffered();
    void rememberThisChoiceSkipsTheQuestion();
    void withoutRememberAskedAgain();
    void templatePreview_data();
    void templatePreview();

private:
    // Runs answer on the job question once it is up; asked tells whether it came.
    void answerWhenAsked(const std::function<void(JobDialog*)>& answer);

    // Set by the queued answer alone; a test that asks twice must set it back to false in between,
    // or the first question would count for the second.
    bool asked = false;
};

void tst_JobDialog::initTestCase()
{
    QVERIFY2(TestEnvironment::isIsolated(), "tests must run under tests/isolate.sh");
}

void tst_JobDialog::init()
{
    // The order matters: the file is written first, then read and applied, so that the settings in
    // force match it and no job code from an earlier test is left.
    TestEnvironment::writeLoopbackSettings({9, 9, 9});
    Settings::apply(Settings::read());
    asked = false;
}

void tst_JobDialog::answerWhenAsked(const std::function<void(JobDialog*)>& answer)
{
    // A question that never comes must not be waited for: the timer ends
    // with the test's own checks failing.
    QTimer::singleShot(0, this, [this, answer] {
        // A zero timer fires when events are next processed. If jobFor() asks, that happens inside
        // the dialog's own event loop, with the dialog as the active modal widget.
        auto* dialog = qobject_cast<JobDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr) {
            return;
        }
        asked = true;
        answer(dialog);
    });
}

void tst_JobDialog::rememberedCodesOffered()
{
    // A changed copy handed straight to the dialog: these two codes are not applied to the
    // settings in force.
    Settings settings = Settings::current();
    settings.jobs = QStringList{"NORTH", "REEF"};
    const JobDialog dialog(settings, nullptr);
    auto* codes = dialog.findChild<QComboBox*>("comboBoxJob");
    QVERIFY(codes != nullptr && codes->isEditable());
    QCOMPARE(codes->count(), 2);
    QCOMPARE(codes->itemText(0), QStringLiteral("NORTH"));
    QCOMPARE(codes->itemText(1), QStringLiteral("REEF"));
    // Looked up by type alone, so this is the first push button found in the dialog; the test
    // relies on it being the one that accepts.
    auto* ok = dialog.findChild<QPushButton*>();
    QVERIFY(ok != nullptr);
    // Spaces alone count as no code and turn the button off; spaces around a code are cut, so "
    // WRECK " gives "WRECK".
    codes->setEditText("  ");
    QVERIFY2(!ok->isEnabled(), "an empty job code can be given");
    codes->setEditText(" WRECK ");
    QVERIFY(ok->isEnabled());
    QCOMPARE(dialog.job(), QStringLiteral("WRECK"));
    // The code used goes first, once.
    codes->setEditText("REEF");
    QCOMPARE(dialog.keptIn(settings).jobs, (QStringList{"REEF", "NORTH"}));
    // The remember box was not ticked, so the code joins the list of offers but is not kept as the
    // standing answer.
    QCOMPARE(dialog.keptIn(settings).job, QString());
}

void tst_JobDialog::rememberThisChoiceSkipsTheQuestion()
{
    answerWhenAsked([](JobDialog* dialog) {
        dialog->findChild<QComboBox*>("comboBoxJob")->setEditText("NORTH");
        dialog->findChild<QCheckBox*>("checkBoxRememberJob")->setChecked(true);
        dialog->accept();
    });
    QCOMPARE(JobDialog::jobFor(nullptr), std::optional<QString>("NORTH"));
    QVERIFY2(asked, "the job code was not asked");
    Settings::waitForWrites();
    const Settings written = Settings::read();
    QCOMPARE(written.job, QStringLiteral("NORTH"));
    QCOMPARE(written.jobs, QStringList{"NORTH"});

    // The next batch takes it without a question.
    asked = false;
    // Should the question come after all, reject() closes it, so the test fails on the comparison
    // below instead of hanging.
    answerWhenAsked([](JobDialog* dialog) { dialog->reject(); });
    QCOMPARE(JobDialog::jobFor(nullptr), std::optional<QString>("NORTH"));
    // The answer's timer runs now, finding no question, and is spent.
    QCoreApplication::processEvents();
    QVERIFY2(!asked, "a remembered job code was asked again");
}

void tst_JobDialog::withoutRememberAskedAgain()
{
    answerWhenAsked([](JobDialog* dialog) {
        dialog->findChild<QComboBox*>("comboBoxJob")->setEditText("REEF");
        dialog->accept();
    });
    QCOMPARE(JobDialog::jobFor(nullptr), std::optional<QString>("REEF"));
    Settings::waitForWrites();
    QCOMPARE(Settings::read().jobs, QStringList{"REEF"});
    QCOMPARE(Settings::read().job, QString());

    asked = false;
    answerWhenAsked([](JobDialog* dialog) {
        // Offered again, first.
        QCOMPARE(dialog->findChild<QComboBox*>("comboBoxJob")->itemText(0), QString("REEF"));
        dialog->reject();
    });
    // A rejected question gives an optional without a value, which differs from one holding an
    // empty code.
    QCOMPARE(JobDialog::jobFor(nullptr), std::optional<QString>());
    QVERIFY2(asked, "a job code not remembered was not asked again");
}

void tst_JobDialog::templatePreview_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("saved");
    const QString today = QDate::currentDate().toString("yyyy-MM-dd");
    QTest::newRow("empty") << ""
                           << "Empty: each download goes into the folders themselves." << true;
    // The job shown is the first remembered one, NORTH. The vehicle is set to "ROV/2" in the test
    // and shown as "ROV-2", so its slash does not open another folder level.
    QTest::newRow("tokens") << "{date}_{job}/{vehicle}_{dive}"
                            << "Gives: " + today + "_NORTH/ROV-2_01" << true;
    QTest::newRow("unknown token")
        << "{date}_{site}"
        << "Dive folder template (empty: none) may use only {date}, {time}, {job}, {dive} and "
           "{vehicle}: {site} is none of them."
        << false;
    QTest::newRow("leaves the folder")
        << "../{date}"
        << "Dive folder template (empty: none) must name a folder inside the download folder: no "
           "/ at the start, no part that is empty, starts with a dot or is named ascmhl, no "
           "control character, at most 200 characters."
        << false;
}

void tst_JobDialog::templatePreview()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QFETCH(bool, saved);
    Settings start = Settings::current();
    start.jobs = QStringList{"NORTH"};
    SettingsDialog dialog(start, nullptr);
    dialog.setVehicle("ROV/2");
    auto* field = dialog.findChild<QLineEdit*>("download_folder_template");
    auto* preview = dialog.findChild<QLabel*>("labelFolderTemplatePreview");
    QVERIFY(field != nullptr && preview != nullptr);
    field->setText(text);
    QCOMPARE(preview->text(), shown);
    // save() must agree with the preview: it returns false for exactly the rows whose preview
    // explains a refusal.
    QCOMPARE(dialog.save(), saved);
    // A refused template is never written.
    QCOMPARE(Settings::read().folderTemplate, saved ? text : QString());
}

QTEST_MAIN(tst_JobDialog)
#include "tst_jobdialog.moc"
