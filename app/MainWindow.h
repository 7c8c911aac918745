#pragma once

#include <QMainWindow>

class QLineEdit;
class QTranslator;
class Ui_MainWindow;

// The program's only window and its hub: it owns the form and the translator,
// and every user action arrives at one of its slots. The slot bodies live in
// one source file per subsystem beside this one.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

private slots:
    // Number formatter for the file table (MainWindow.cpp).
    void itoa(int value, char* string, int radix);

    // Language (Language.cpp).
    void translateLanguage();
    void comboxLanguageChanged();

    // Panel set-up (PanelInit.cpp).
    void LineEditsInit();
    void LineEditInit(QLineEdit* Information);
    void TableWidgetItemInit();

    // Link panel (LinkPanel.cpp).
    void on_pushButtonLinkKELPY_clicked();

    // Link panel: the reachability probe and the control link's reports
    // (LinkPanel.cpp).
    bool IPLive(QString ip, int port, int timeout = 1000);
    void VersionInfo(char hardType, int hardVer, int softVer, int ProtocolVer, int BootVer);
    void updateLinkedFlag(bool flag);

private:
    // Application-wide translator, reloaded on every language change.
    QTranslator* translator;
    // The vehicle link is considered up.
    bool linkedFlag;

    Ui_MainWindow* ui;
};
