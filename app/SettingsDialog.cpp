#include "SettingsDialog.h"

#include "WindowWords.h"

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
    Settings::CameraAddressKey, Settings::CameraPortKey,    Settings::ControlAddressKey,
    Settings::ControlPortKey,   Settings::GroundAddressKey, Settings::GroundPortKey,
    Settings::FolderKey,        Settings::BackupKey,        Settings::WaitMinutesKey,
};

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
    return WindowWords::tr("Wait for a silent camera (minutes):");
}

// Why the reader refuses a key's value, in the window's words.
QString ruleText(const QString& key, const QString& name)
{
    if (key.endsWith(QLatin1String("/address"))) {
        return WindowWords::tr("%1 must be an IPv4 address: four numbers from 0 to 255.").arg(name);
    }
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
    return WindowWords::tr("%1 must be a full path, starting with / or ~/.").arg(name);
}
} // namespace

SettingsDialog::SettingsDialog(const Settings& values, QWidget* parent)
    : QDialog(parent), start(values), result(values)
{
    setObjectName(QStringLiteral("settingsDialog"));
    auto* layout = new QVBoxLayout(this);
    form = new QFormLayout;
    layout->addLayout(form);
    const Settings::Values texts = start.values();
    for (const char* key : FieldKeys) {
        const bool folder = QLatin1String(key) == QLatin1String(Settings::FolderKey) ||
                            QLatin1String(key) == QLatin1String(Settings::BackupKey);
        addRow(key, texts.value(QLatin1String(key)), folder);
    }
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
    retranslate();
}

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
    connect(choose, &QPushButton::clicked, this, [this, key] { chooseFolder(key); });
}

void SettingsDialog::retranslate()
{
    setWindowTitle(WindowWords::tr("Settings"));
    for (auto it = labels.begin(); it != labels.end(); ++it) {
        it.value()->setText(labelText(it.key()));
    }
    for (QPushButton* choose : chooseButtons) {
        choose->setText(WindowWords::tr("Choose…"));
    }
    saveButton->setText(WindowWords::tr("Save"));
    cancelButton->setText(WindowWords::tr("Cancel"));
}

QString SettingsDialog::fieldName(const QString& key) const
{
    QString name = labelText(key);
    name.chop(1); // the colon, in either language
    return name;
}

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

Settings::Values SettingsDialog::values() const
{
    Settings::Values texts;
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        texts.insert(it.key(), it.value()->text());
    }
    return texts;
}

bool SettingsDialog::save()
{
    // The keys the dialog does not show keep their values.
    Settings::Values texts = start.values();
    const Settings::Values shown = values();
    for (auto it = shown.begin(); it != shown.end(); ++it) {
        texts.insert(it.key(), it.value());
    }
    QVector<Settings::Refusal> refused;
    const Settings parsed = Settings::parse(texts, &refused);
    QStringList lines;
    for (const Settings::Refusal& refusal : refused) {
        lines << ruleText(refusal.key, fieldName(refusal.key));
    }
    if (lines.isEmpty() && !Settings::write(parsed.values())) {
        lines << WindowWords::tr("The settings could not be written to %1.")
                     .arg(Settings::filePath());
    }
    if (!lines.isEmpty()) {
        problem->setText(lines.join(QLatin1Char('\n')));
        problem->show();
        if (!refused.isEmpty()) {
            fields.value(refused.first().key)->setFocus();
        }
        return false;
    }
    result = parsed;
    accept();
    return true;
}
