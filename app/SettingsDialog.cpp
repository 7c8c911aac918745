/*
 * Shows the settings as a form and, on saving, has Settings::parse() judge all the texts before
 * anything is written. The constructor builds the rows in the order of FieldKeys: most fields are
 * then found by key in a map, while the backup folders are a run of rows that grows and shrinks,
 * kept in backupRows. Widgets are made without words, and retranslate() gives them theirs, so it
 * has to run after rows are added. save() lays the shown values over the starting ones, then
 * either lists what was refused and keeps the dialog open, or writes, keeps the result and
 * accepts.
 */
#include "SettingsDialog.h"

#include "FolderTemplate.h"
#include "WindowWords.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const char* const ProblemStyle = "color:red";
// The fields, in the order shown.
const char* const FieldKeys[] = {
    Settings::CameraAddressKey,
    Settings::CameraPortKey,
    Settings::ControlAddressKey,
    Settings::ControlPortKey,
    Settings::GroundAddressKey,
    Settings::GroundPortKey,
    Settings::FolderKey,
    Settings::BackupKey,
    Settings::WaitMinutesKey,
    Settings::AfterCommandKey,
    Settings::AfterCommandLimitKey,
    Settings::FolderTemplateKey,
    Settings::JobKey,
    Settings::AuthorKey,
    Settings::ArchiveRemoteKey,
    Settings::ArchiveRcloneConfigKey,
    Settings::ArchiveBwlimitKey,
};

// Gives the label of a key, also used as the title of the folder choosers. Each text must end in a
// colon, in a translation too, because fieldName() cuts the last character off. A key without a
// case of its own falls through to the label of the waiting time, so a new entry in FieldKeys
// needs a case here.
QString labelText(const QString& key)
{
    if (key == QLatin1String(Settings::CameraAddressKey)) {
        return WindowWords::tr("Camera address:");
    }
    if (key == QLatin1String(Settings::CameraPortKey)) {
        return WindowWords::tr("Camera port:");
    }
    if (key == QLatin1String(Settings::ControlAddressKey)) {
        return WindowWords::tr("Control host address:");
    }
    if (key == QLatin1String(Settings::ControlPortKey)) {
        return WindowWords::tr("Control host port:");
    }
    if (key == QLatin1String(Settings::GroundAddressKey)) {
        return WindowWords::tr("Ground host address:");
    }
    if (key == QLatin1String(Settings::GroundPortKey)) {
        return WindowWords::tr("Ground host port:");
    }
    if (key == QLatin1String(Settings::FolderKey)) {
        return WindowWords::tr("Download folder:");
    }
    if (key == QLatin1String(Settings::BackupKey)) {
        return WindowWords::tr("Backup folder (empty: none):");
    }
    if (key == QLatin1String(Settings::AfterCommandKey)) {
        return WindowWords::tr("Command after a safe offload (empty: none):");
    }
    if (key == QLatin1String(Settings::AfterCommandLimitKey)) {
        return WindowWords::tr("Time limit of that command (minutes):");
    }
    if (key == QLatin1String(Settings::FolderTemplateKey)) {
        return WindowWords::tr("Dive folder template (empty: none):");
    }
    if (key == QLatin1String(Settings::JobKey)) {
        return WindowWords::tr("Job code used without asking (empty: ask):");
    }
    if (key == QLatin1String(Settings::AuthorKey)) {
        return WindowWords::tr("Pilot's name (empty: none):");
    }
    if (key == QLatin1String(Settings::ArchiveRemoteKey)) {
        return WindowWords::tr("Archive to, an rclone remote and path (empty: none):");
    }
    if (key == QLatin1String(Settings::ArchiveRcloneConfigKey)) {
        return WindowWords::tr("rclone config file (empty: rclone's own):");
    }
    if (key == QLatin1String(Settings::ArchiveBwlimitKey)) {
        return WindowWords::tr("Archive rate limit, as rclone's --bwlimit (empty: none):");
    }
    return WindowWords::tr("Wait for a silent camera (minutes):");
}

// Why a folder template is refused, in the window's words.
QString templateRule(const QString& value, const QString& name)
{
    // Parsed again to learn which rule the text broke, since the caller passes only the text
    // itself.
    const FolderTemplate refused(value);
    // One literal each, as the translation table finds them.
    // clang-format off
    if (refused.problem() == FolderTemplate::Problem::UnknownToken) {
        // Both texts go in with one arg() call, which fills the places in a single pass: a %1 or
        // %2 typed in the template is then shown as it is and not taken for a place to fill.
        return WindowWords::tr("%1 may use only {date}, {time}, {job}, {dive} and {vehicle}: %2 is none of them.").arg(name, refused.problemText());
    }
    return WindowWords::tr("%1 must name a folder inside the download folder: no / at the start, no part that is empty, starts with a dot or is named ascmhl, no control character, at most %2 characters.").arg(name).arg(FolderTemplate::MaxTemplateLength);
    // clang-format on
}

// Why the reader refuses a key's value, in the window's words.
QString ruleText(const QString& key, const QString& name)
{
    if (key.endsWith(QLatin1String("/address"))) {
        return WindowWords::tr("%1 must be an IPv4 address: four numbers from 0 to 255.").arg(name);
    }
    // Matched by the ending, so port keys of different sections share this text: "camera/port"
    // comes here whatever stands before the slash.
    if (key.endsWith(QLatin1String("/port"))) {
        return WindowWords::tr("%1 must be a port from %2 to %3.")
            .arg(name)
            .arg(Settings::MinPort)
            .arg(Settings::MaxPort);
    }
    if (key == QLatin1String(Settings::WaitMinutesKey)) {
        return WindowWords::tr("%1 must be a whole number from %2 to %3.")
            .arg(name)
            .arg(Settings::MinWaitMinutes)
            .arg(Settings::MaxWaitMinutes);
    }
    if (key == QLatin1String(Settings::AfterCommandLimitKey)) {
        return WindowWords::tr("%1 must be a whole number from %2 to %3.")
            .arg(name)
            .arg(Settings::MinAfterCommandMinutes)
            .arg(Settings::MaxAfterCommandMinutes);
    }
    if (key == QLatin1String(Settings::AfterCommandKey)) {
        // One literal, as the translation table finds it.
        // clang-format off
        return WindowWords::tr("%1 must be a program and its arguments: every quote closed, and none of | & ; < > ( ) $ ` outside quotes.").arg(name);
        // clang-format on
    }
    return WindowWords::tr("%1 must be a full path, starting with / or ~/.").arg(name);
}
} // namespace

// start stays as given: it fills the fields and carries the keys without a field through save().
// result equals it until a save succeeds, so a cancelled dialog changes nothing.
SettingsDialog::SettingsDialog(const Settings& values, QWidget* parent)
    : QDialog(parent), start(values), result(values)
{
    setObjectName(QStringLiteral("settingsDialog"));
    auto* layout = new QVBoxLayout(this);
    form = new QFormLayout;
    layout->addLayout(form);
    const Settings::Values texts = start.values();
    for (const char* key : FieldKeys) {
        if (QLatin1String(key) == QLatin1String(Settings::BackupKey)) {
            // The number of rows so far is the index the first backup row will get: the seven
            // fields before it take rows 0 to 6, so this is 7. addBackupRow() and
            // removeBackupRow() count from it, so no row above may be added or removed later.
            firstBackupRow = form->rowCount();
            const QStringList backups = Settings::listOf(texts.value(QLatin1String(key)));
            // With no backup set there is still one row, an empty one. backupRows is therefore
            // never empty after this loop, and removeBackupRow() keeps it so.
            for (const QString& folder : backups.isEmpty() ? QStringList{QString()} : backups) {
                addBackupRow(folder);
            }
            addBackupButton = new QPushButton(this);
            addBackupButton->setObjectName(QStringLiteral("pushButtonAddBackup"));
            // Later backup rows are inserted at a computed index above this one, so the button
            // stays below them.
            form->addRow(QString(), addBackupButton);
            connect(addBackupButton, &QPushButton::clicked, this, [this] {
                addBackupRow(QString());
                // The new row's label and buttons have no words until this runs.
                retranslate();
                backupRows.last().field->setFocus();
            });
            // The backup key gets no entry in labels or fields. Code that goes through those maps
            // has to treat it apart, as values(), focusOn() and retranslate() do.
            continue;
        }
        addRow(key, texts.value(QLatin1String(key)),
               QLatin1String(key) == QLatin1String(Settings::FolderKey));
        if (QLatin1String(key) == QLatin1String(Settings::FolderTemplateKey)) {
            // The name the template gives, as it is typed.
            preview = new QLabel(this);
            preview->setObjectName(QStringLiteral("labelFolderTemplatePreview"));
            preview->setWordWrap(true);
            form->addRow(QString(), preview);
            // addRow() has just filed the field, so the map has it. Its text was set before this
            // connection, so showPreview() first runs from retranslate() at the end of the
            // constructor, when the job field that it reads exists too.
            connect(fields.value(QLatin1String(key)), &QLineEdit::textChanged, this,
                    &SettingsDialog::showPreview);
        }
    }
    autoBox = new QCheckBox(this);
    autoBox->setObjectName(
        QString::fromLatin1(Settings::AutoKey).replace(QLatin1Char('/'), QLatin1Char('_')));
    autoBox->setChecked(start.autoOffload);
    form->addRow(QString(), autoBox);
    problem = new QLabel(this);
    problem->setObjectName(QStringLiteral("labelSettingsProblem"));
    problem->setStyleSheet(ProblemStyle);
    problem->setWordWrap(true);
    problem->hide();
    layout->addWidget(problem);
    auto* buttons = new QDialogButtonBox(this);
    saveButton = buttons->addButton(QString(), QDialogButtonBox::AcceptRole);
    saveButton->setObjectName(QStringLiteral("pushButtonSaveSettings"));
    saveButton->setDefault(true);
    cancelButton = buttons->addButton(QString(), QDialogButtonBox::RejectRole);
    cancelButton->setObjectName(QStringLiteral("pushButtonCancelSettings"));
    layout->addWidget(buttons);
    connect(saveButton, &QPushButton::clicked, this, &SettingsDialog::save);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // Has to come last: it writes to the labels and buttons made above, and showPreview() reads
    // two of the fields.
    retranslate();
}

// Adds one labelled field and files both widgets under the key, where retranslate(), values() and
// focusOn() find them. With folder set, the field shares its row with a button that opens a folder
// chooser.
void SettingsDialog::addRow(const char* key, const QString& value, bool folder)
{
    auto* label = new QLabel(this);
    auto* field = new QLineEdit(value, this);
    // Named after the key ("camera/port": "camera_port"), for the tests.
    field->setObjectName(QString::fromLatin1(key).replace(QLatin1Char('/'), QLatin1Char('_')));
    label->setBuddy(field);
    labels.insert(QLatin1String(key), label);
    fields.insert(QLatin1String(key), field);
    if (!folder) {
        form->addRow(label, field);
        return;
    }
    auto* row = new QHBoxLayout;
    row->addWidget(field);
    auto* choose = new QPushButton(this);
    chooseButtons << choose;
    row->addWidget(choose);
    form->addRow(label, row);
    // The lambda keeps the pointer, not a copy of the text, so key must live as long as the
    // dialog. The entries of FieldKeys do, being constants.
    connect(choose, &QPushButton::clicked, this, [this, key] { chooseFolder(key); });
}

void SettingsDialog::addBackupRow(const QString& folder)
{
    const int index = int(backupRows.size());
    BackupRow row;
    row.label = new QLabel(this);
    row.field = new QLineEdit(folder, this);
    // The first as named after its key, the next ones numbered from 2.
    const QString name = QStringLiteral("download_backup");
    row.field->setObjectName(index == 0 ? name : name + QStringLiteral("_%1").arg(index + 1));
    row.label->setBuddy(row.field);
    row.choose = new QPushButton(this);
    row.remove = new QPushButton(this);
    row.remove->setObjectName(index == 0
                                  ? QStringLiteral("pushButtonRemoveBackup")
                                  : QStringLiteral("pushButtonRemoveBackup_%1").arg(index + 1));
    auto* line = new QHBoxLayout;
    line->addWidget(row.field);
    line->addWidget(row.choose);
    line->addWidget(row.remove);
    // The new row goes right after the backup rows there are, which keeps a row's place in
    // backupRows equal to its distance from firstBackupRow. With two backups from form row 7 on,
    // the third has index 2 and goes to row 9.
    form->insertRow(firstBackupRow + index, row.label, line);
    // Both buttons remember the index and not the widgets. It stays right because rows are added
    // and taken off only at the end; removing one from the middle moves texts, not rows.
    connect(row.choose, &QPushButton::clicked, this, [this, index] { chooseBackupFolder(index); });
    connect(row.remove, &QPushButton::clicked, this, [this, index] { removeBackupRow(index); });
    backupRows << row;
}

void SettingsDialog::removeBackupRow(int index)
{
    if (index < 0 || index >= backupRows.size()) {
        return;
    }
    // The folders below move up a row; the last row goes, the first stays
    // (emptied: no backup).
    for (int i = index; i + 1 < backupRows.size(); ++i) {
        // With folders A, B and C and index 0, the fields become B, C and C, and the last row is
        // then dropped.
        backupRows.at(i).field->setText(backupRows.at(i + 1).field->text());
    }
    // The only row is emptied and kept, so there is still a field to type a folder in.
    if (backupRows.size() == 1) {
        backupRows.first().field->clear();
        return;
    }
    // The list is shortened first, so its new size is the index of the row that goes: of three
    // rows from form row 7 on, size 2 gives row 9. removeRow() deletes the row's widgets, so
    // backupRows must no longer hold pointers to them.
    backupRows.removeLast();
    form->removeRow(firstBackupRow + int(backupRows.size()));
}

void SettingsDialog::chooseBackupFolder(int index)
{
    QLineEdit* field = backupRows.at(index).field;
    QString from = field->text().trimmed();
    // The tilde is replaced by hand to give the chooser a real path to start from: mid(1) drops
    // only the tilde, so "~/dives" becomes the home folder followed by "/dives".
    if (from.startsWith(QLatin1String("~/"))) {
        from = QDir::homePath() + from.mid(1);
    }
    const QString chosen = QFileDialog::getExistingDirectory(
        this, labelText(QLatin1String(Settings::BackupKey)), from);
    // Empty when the user cancelled: the field then keeps its text.
    if (!chosen.isEmpty()) {
        field->setText(chosen);
    }
}

QStringList SettingsDialog::backupTexts() const
{
    QStringList texts;
    for (const BackupRow& row : backupRows) {
        texts << row.field->text();
    }
    return texts;
}

// Sets the words of the labels and buttons, and the preview, anew. What was typed is not touched,
// and a problem already shown keeps its words until the next failed save.
void SettingsDialog::retranslate()
{
    setWindowTitle(WindowWords::tr("Settings"));
    for (auto it = labels.begin(); it != labels.end(); ++it) {
        it.value()->setText(labelText(it.key()));
    }
    for (QPushButton* choose : chooseButtons) {
        choose->setText(WindowWords::tr("Choose…"));
    }
    for (int i = 0; i < backupRows.size(); ++i) {
        const BackupRow& row = backupRows.at(i);
        // The words go by position: the first row has the key's own label, the further ones a
        // common text.
        row.label->setText(i == 0 ? labelText(QLatin1String(Settings::BackupKey))
                                  : WindowWords::tr("Another backup folder:"));
        row.choose->setText(WindowWords::tr("Choose…"));
        row.remove->setText(WindowWords::tr("Remove"));
    }
    addBackupButton->setText(WindowWords::tr("Add backup folder"));
    autoBox->setText(WindowWords::tr("Offload by itself when the vehicle links"));
    showPreview();
    saveButton->setText(WindowWords::tr("Save"));
    cancelButton->setText(WindowWords::tr("Cancel"));
}

// Shows one of three things: what an empty template means, why the template is refused, or the
// folder name it gives. It runs at each change of the template's text and from retranslate().
void SettingsDialog::showPreview()
{
    const QString text = fields.value(QLatin1String(Settings::FolderTemplateKey))->text();
    const FolderTemplate given(text);
    if (given.isEmpty()) {
        preview->setText(WindowWords::tr("Empty: each download goes into the folders themselves."));
        return;
    }
    if (!given.valid()) {
        preview->setText(templateRule(text, fieldName(QLatin1String(Settings::FolderTemplateKey))));
        return;
    }
    // Now, the first dive of the day, the job remembered or the last used,
    // the vehicle that is linked: no disk is read here.
    const QDateTime now = QDateTime::currentDateTime();
    // The job typed in this dialog comes first, then the first of the remembered ones, then the
    // word JOB, so that the preview has something to put for it. With a blank field and REEF and
    // PIER remembered, REEF is used.
    QString job = fields.value(QLatin1String(Settings::JobKey))->text().trimmed();
    if (job.isEmpty() && !start.jobs.isEmpty()) {
        job = start.jobs.first();
    }
    if (job.isEmpty()) {
        job = QStringLiteral("JOB");
    }
    const QString name = given.expand({now.date(), now.time(), job, vehicle}, 1);
    preview->setText(WindowWords::tr("Gives: %1").arg(name));
}

QString SettingsDialog::fieldName(const QString& key) const
{
    // The name serves as the subject of a message: "Camera port:" becomes "Camera port". A remark
    // in brackets stays, as only the last character goes.
    QString name = labelText(key);
    name.chop(1); // the colon, in either language
    return name;
}

// Does for a field found by its key what chooseBackupFolder() does for a numbered row, with the
// same treatment of "~/" and of a cancelled choice.
void SettingsDialog::chooseFolder(const char* key)
{
    QLineEdit* field = fields.value(QLatin1String(key));
    QString from = field->text().trimmed();
    if (from.startsWith(QLatin1String("~/"))) {
        from = QDir::homePath() + from.mid(1);
    }
    const QString chosen = QFileDialog::getExistingDirectory(this, labelText(key), from);
    if (!chosen.isEmpty()) {
        field->setText(chosen);
    }
}

void SettingsDialog::focusOn(const Settings::Refusal& refusal)
{
    if (refusal.key != QLatin1String(Settings::BackupKey)) {
        fields.value(refusal.key)->setFocus();
        return;
    }
    // The backup row of the entry refused.
    for (const BackupRow& row : backupRows) {
        // The refusal tells the entry's text and not its row, so the rows are compared. Of two
        // rows with the same text the first gets the focus; with no match the focus stays where it
        // is.
        if (row.field->text() == refusal.value) {
            row.field->setFocus();
            return;
        }
    }
}

Settings::Values SettingsDialog::values() const
{
    Settings::Values texts;
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        texts.insert(it.key(), it.value()->text());
    }
    // The backup rows become one text under one key, the form that Settings::listOf() takes apart
    // in the constructor.
    texts.insert(QLatin1String(Settings::BackupKey), Settings::listText(backupTexts()));
    // Settings::parse() is given texts only, so the check box goes in as a word.
    texts.insert(QLatin1String(Settings::AutoKey),
                 autoBox->isChecked() ? QStringLiteral("true") : QStringLiteral("false"));
    return texts;
}

bool SettingsDialog::save()
{
    // The keys the dialog does not show keep their values.
    Settings::Values texts = start.values();
    const Settings::Values shown = values();
    for (auto it = shown.begin(); it != shown.end(); ++it) {
        // insert() replaces the value a key already has, so what the dialog shows wins over what
        // it started with.
        texts.insert(it.key(), it.value());
    }
    QVector<Settings::Refusal> refused;
    // All the texts are judged in one go, so each refusal gets its line and the user sees them
    // together.
    const Settings parsed = Settings::parse(texts, &refused);
    QStringList lines;
    for (const Settings::Refusal& refusal : refused) {
        lines << (refusal.key == QLatin1String(Settings::FolderTemplateKey)
                      ? templateRule(refusal.value, fieldName(refusal.key))
                      : ruleText(refusal.key, fieldName(refusal.key)));
    }
    // Nothing is written while a value is refused: the && skips the write then. What is written
    // are the values as parsed, not the texts as typed.
    if (lines.isEmpty() && !Settings::write(parsed.values())) {
        lines << WindowWords::tr("The settings could not be written to %1.")
                     .arg(Settings::filePath());
    }
    if (!lines.isEmpty()) {
        problem->setText(lines.join(QLatin1Char('\n')));
        problem->show();
        // A failed write refuses no field, so there is none to go to.
        if (!refused.isEmpty()) {
            focusOn(refused.first());
        }
        return false;
    }
    // Set before accept(), whose signals may already lead a listener to read it.
    result = parsed;
    accept();
    return true;
}
