#pragma once

#include "Settings.h"

#include <QDialog>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

class QCheckBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;

// The settings a pilot changes in the field: the three hosts' addresses and
// ports, the download folder, the backup folders (a row each, added and
// removed here), the wait limit and whether the offload starts by itself. Save checks
// the fields by the INI reader's own rules (Settings::parse), writes them to
// the INI file and closes; a refused field is named and nothing is written.
class SettingsDialog : public QDialog
{
    Q_OBJECT

public:
    SettingsDialog(const Settings& start, QWidget* parent);

    // The fields' texts by INI key.
    Settings::Values values() const;
    // The settings saved, once accepted.
    Settings saved() const { return result; }
    // Checks, writes and accepts; false (and the dialog says why) otherwise.
    bool save();
    void retranslate();
    // The hardware type the link reported, for the template's preview.
    void setVehicle(const QString& type)
    {
        vehicle = type;
        showPreview();
    }

private:
    // A row of the form: its label, its field, and for a folder a
    // "Choose…" button.
    void addRow(const char* key, const QString& value, bool folder);
    // The label of the field of this key, without its colon.
    QString fieldName(const QString& key) const;
    void chooseFolder(const char* key);
    // The backup folders' rows: one at least (empty: no backup).
    void addBackupRow(const QString& folder);
    void removeBackupRow(int index);
    void chooseBackupFolder(int index);
    QStringList backupTexts() const;
    // The name the folder template gives now, or why it is refused.
    void showPreview();
    // The field of a refused value.
    void focusOn(const Settings::Refusal& refusal);

    // One backup folder's row of the form.
    struct BackupRow
    {
        QLabel* label = nullptr;
        QLineEdit* field = nullptr;
        QPushButton* choose = nullptr;
        QPushButton* remove = nullptr;
    };

    Settings start;
    Settings result;
    QMap<QString, QLineEdit*> fields;
    QMap<QString, QLabel*> labels;
    QLabel* problem = nullptr;
    QLabel* preview = nullptr;
    QString vehicle;
    QPushButton* saveButton = nullptr;
    QPushButton* cancelButton = nullptr;
    QList<QPushButton*> chooseButtons;
    QList<BackupRow> backupRows;
    // The form's row of the first backup folder; the Add button's row
    // follows the last.
    int firstBackupRow = 0;
    QPushButton* addBackupButton = nullptr;
    QFormLayout* form = nullptr;
    // download/auto: the batch that starts by itself once the vehicle links.
    QCheckBox* autoBox = nullptr;
};
